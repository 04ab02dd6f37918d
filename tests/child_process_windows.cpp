// The Windows child runner: CreateProcess with the standard handles on pipes
// (or on what the options ask for), read to their ends by two threads.
// Dev_Full is the null device opened for reading only, so that every write
// fails. Every end is an exit: a fault that the child leaves unhandled gives
// its exception code as the status. A file-size limit, a signal and a
// supervisor have no Windows form.
#include <windows.h>

#include <cctype>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/child_process.hpp"
#include "tests/program_expectations.hpp"

namespace vesk::test {
namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": error " + std::to_string(GetLastError()));
}

// Closes the handle when it goes out of scope.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) { Reset(h); }
  Handle(Handle&& other) noexcept : h_(other.h_) { other.h_ = nullptr; }
  Handle& operator=(Handle&&) = delete;
  ~Handle() { Close(); }

  HANDLE Get() const { return h_; }  // null when there is none
  HANDLE* Out() {
    Close();
    return &h_;
  }
  void Reset(HANDLE h) {
    Close();
    h_ = h == INVALID_HANDLE_VALUE ? nullptr : h;
  }
  void Close() {
    if (h_ != nullptr) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

SECURITY_ATTRIBUTES Inherited() {
  return SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
}

// A pipe whose write end the child inherits.
void Make_Pipe(Handle& read_end, Handle& write_end) {
  SECURITY_ATTRIBUTES inherit = Inherited();
  if (!CreatePipe(read_end.Out(), write_end.Out(), &inherit, 0)) Fail("CreatePipe");
  if (!SetHandleInformation(read_end.Get(), HANDLE_FLAG_INHERIT, 0)) Fail("SetHandleInformation");
}

// The null device, inherited: for reading, so that every write to it fails,
// or for writing.
Handle Null_Device(DWORD access) {
  SECURITY_ATTRIBUTES inherit = Inherited();
  Handle device(CreateFileA("NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            OPEN_EXISTING, 0, nullptr));
  if (device.Get() == nullptr) Fail("CreateFile NUL");
  return device;
}

// A new temporary file holding `text`, open for reading and inherited; its
// name goes to `path`, for deleting it once the child has ended.
Handle Input_File(const std::string& text, std::string& path) {
  char directory[MAX_PATH], name[MAX_PATH];
  if (GetTempPathA(MAX_PATH, directory) == 0 || GetTempFileNameA(directory, "vsi", 0, name) == 0)
    Fail("GetTempFileName");
  path = name;
  {
    Handle writing(CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (writing.Get() == nullptr ||
        (!text.empty() && !WriteFile(writing.Get(), text.data(), static_cast<DWORD>(text.size()),
                                     &written, nullptr)))
      Fail("write " + path);
  }
  SECURITY_ATTRIBUTES inherit = Inherited();
  Handle file(CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.Get() == nullptr) Fail("CreateFile " + path);
  return file;
}

// The command line that the child's C runtime splits back into `arguments`.
std::string Command_Line(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
      line += argument;
      continue;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (char c : argument) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      // Backslashes are doubled only before a quote, which gets one of its own.
      line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
      backslashes = 0;
      line += c;
    }
    line.append(2 * backslashes, '\\');
    line += '"';
  }
  return line;
}

bool Same_Name(const std::string& entry, const std::string& name) {
  if (entry.size() <= name.size() || entry[name.size()] != '=') return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(entry[i])) !=
        std::toupper(static_cast<unsigned char>(name[i])))
      return false;
  }
  return true;
}

// The inherited environment with the options' changes, as a block of
// NUL-ended entries closed by an empty one. Names differ by more than case.
std::string Environment_Block(const Child_Options& options) {
  std::string block;
  char* inherited = GetEnvironmentStringsA();
  for (const char* e = inherited; *e != '\0'; e += std::char_traits<char>::length(e) + 1) {
    std::string entry = e;
    bool replaced = false;
    for (const auto& [name, value] : options.Environment) {
      replaced = replaced || Same_Name(entry, name);
    }
    if (!replaced) block += entry + '\0';
  }
  FreeEnvironmentStringsA(inherited);
  for (const auto& [name, value] : options.Environment) {
    if (value) block += name + "=" + *value + '\0';
  }
  return block + '\0';
}

std::string Read_To_End(HANDLE pipe) {
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  return text;
}

std::string Read_File(const std::string& path) {
  Handle file(
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (file.Get() == nullptr) Fail("CreateFile " + path);
  return Read_To_End(file.Get());
}

}  // namespace

bool Runs_Under_Wine() {
  // wine's own system library tells its version; Windows's has no such call.
  HMODULE system = GetModuleHandleA("ntdll.dll");
  return system != nullptr && GetProcAddress(system, "wine_get_version") != nullptr;
}

Child_Result Run_Child(const std::string& path, const Child_Options& options) {
  if (options.File_Size_Limit || options.Signal_When_Blocked != 0) {
    throw std::invalid_argument("a file-size limit or a signal has no Windows form");
  }
  // A fault that nothing handles ends the child with its code, without a
  // debugger's report on standard error. Children inherit the mode.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);

  Handle out_read, out_write, err_read, err_write, file;
  std::string input_path;
  Handle input = options.Stdin ? Input_File(*options.Stdin, input_path) : Null_Device(GENERIC_READ);
  Handle refusing = Null_Device(GENERIC_READ);
  Make_Pipe(err_read, err_write);
  bool capture_out = options.Stdout == Output_Target::Pipe || options.Stderr_To_Stdout;
  if (capture_out || options.Stdout == Output_Target::Broken_Pipe) Make_Pipe(out_read, out_write);
  // No reader from the start, so the child's first write fails for certain.
  if (options.Stdout == Output_Target::Broken_Pipe) out_read.Close();

  std::string file_path;
  if (options.Stdout == Output_Target::Regular_File) {
    char directory[MAX_PATH], name[MAX_PATH];
    if (GetTempPathA(MAX_PATH, directory) == 0 || GetTempFileNameA(directory, "vsk", 0, name) == 0)
      Fail("GetTempFileName");
    file_path = name;
    SECURITY_ATTRIBUTES inherit = Inherited();
    file.Reset(CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == nullptr) Fail("CreateFile " + file_path);
  }

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.Get();
  switch (options.Stdout) {
    case Output_Target::Pipe:
    case Output_Target::Broken_Pipe:
      startup.hStdOutput = out_write.Get();
      break;
    case Output_Target::Dev_Full:
      startup.hStdOutput = refusing.Get();
      break;
    case Output_Target::Closed:
      startup.hStdOutput = INVALID_HANDLE_VALUE;
      break;
    case Output_Target::Regular_File:
      startup.hStdOutput = file.Get();
      break;
  }
  startup.hStdError = options.Stderr_To_Dev_Full ? refusing.Get()
                      : options.Stderr_To_Stdout ? out_write.Get()
                                                 : err_write.Get();

  std::vector<std::string> arguments{path};
  arguments.insert(arguments.end(), options.Arguments.begin(), options.Arguments.end());
  std::string command = Command_Line(arguments);
  std::string environment = Environment_Block(options);
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(path.c_str(), command.data(), nullptr, nullptr, TRUE, 0, environment.data(),
                      nullptr, &startup, &process)) {
    Fail("CreateProcess " + path);
  }
  Handle child(process.hProcess);
  CloseHandle(process.hThread);
  // Only the child holds the write ends now, so the pipes end with it.
  out_write.Close();
  err_write.Close();
  file.Close();

  Child_Result result;
  std::thread err_reader([&] { result.Err = Read_To_End(err_read.Get()); });
  if (capture_out) result.Out = Read_To_End(out_read.Get());
  err_reader.join();
  WaitForSingleObject(child.Get(), INFINITE);
  DWORD code = 0;
  if (!GetExitCodeProcess(child.Get(), &code)) Fail("GetExitCodeProcess");
  result.Exited = true;
  result.Status = static_cast<int>(code);
  if (!file_path.empty()) {
    result.Out = Read_File(file_path);
    DeleteFileA(file_path.c_str());
  }
  input.Close();
  if (!input_path.empty()) DeleteFileA(input_path.c_str());
  return result;
}

}  // namespace vesk::test
