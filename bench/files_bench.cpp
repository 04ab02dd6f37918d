// A million integer fields, ten to a line, written to a named file and to
// standard output (sent to /dev/null while timed) in each buffering mode: by a
// channel, and as the same bytes by fprintf, fmt::print and std::ofstream
// (which has no line buffering). Each iteration is the whole million,
// opening and closing (or flushing) included; `per_field` is the time of one
// field. Before any timing, each writer's bytes are compared with the
// expected ones, written to a file. Last, the time of one Close among many
// open channels.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/core.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <string>
#include <vector>
#include <vesk/textio.hpp>

namespace {

namespace t = vesk::textio;

constexpr int Fields = 1'000'000;
constexpr int Fields_Per_Line = 10;
// The same size for every stdio stream, as the channel's own buffers.
constexpr std::size_t Buffer_Size = 8192;

// Values of 1 to 6 digits, the same for every writer.
std::int32_t Value(int i) {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(i) * 7919) % 1000003);
}

std::string Expected_Bytes() {
  std::string bytes;
  char field[16];
  for (int i = 0; i < Fields; ++i) {
    bytes.append(field, static_cast<std::size_t>(std::snprintf(field, sizeof field, "%11d",
                                                               static_cast<int>(Value(i)))));
    if (i % Fields_Per_Line == Fields_Per_Line - 1) bytes += '\n';
  }
  return bytes;
}

std::string Read_File(const std::string& path) {
  std::string all;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    char block[65536];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) != 0;) all.append(block, n);
    std::fclose(file);
  }
  return all;
}

enum class Target { NAMED_FILE, STANDARD_OUTPUT };

// Where a named file goes, and the folder of the check's files.
std::string Folder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}
const std::string Named_Path = Folder() + "/vesk_files_bench_" + std::to_string(getpid());

int Stdio_Mode(t::Buffering mode) {
  return mode == t::Buffering::NONE ? _IONBF : mode == t::Buffering::LINE ? _IOLBF : _IOFBF;
}

const char* Form_Of(t::Buffering mode) {
  return mode == t::Buffering::NONE   ? "buffering=none"
         : mode == t::Buffering::LINE ? "buffering=line"
                                      : "buffering=full";
}

// A buffer for standard output as the stdio writers see it.
char Stdout_Buffer[Buffer_Size];

void Set_Stdout_Buffering(t::Buffering mode) {
  std::setvbuf(stdout, mode == t::Buffering::NONE ? nullptr : Stdout_Buffer, Stdio_Mode(mode),
               mode == t::Buffering::NONE ? 0 : Buffer_Size);
}

// The writers: each writes the million fields to `path`, or to standard
// output when `path` is empty, and closes or flushes.
using Writer = void (*)(const std::string& path, t::Buffering mode);

void With_Channel(const std::string& path, t::Buffering mode) {
  t::File_Type file;
  if (path.empty()) {
    file = t::Standard_Output();
    t::Set_Buffering(file, mode);
  } else {
    t::Create(file, t::File_Mode::OUT_FILE, path, Form_Of(mode));
  }
  for (int i = 0; i < Fields; ++i) {
    t::Put(file, Value(i));
    if (i % Fields_Per_Line == Fields_Per_Line - 1) t::New_Line(file);
  }
  if (path.empty()) {
    t::Flush(file);
  } else {
    t::Close(file);
  }
}

std::FILE* Open_Stdio(const std::string& path, t::Buffering mode, char* buffer) {
  if (path.empty()) {
    Set_Stdout_Buffering(mode);
    return stdout;
  }
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) std::abort();
  std::setvbuf(file, mode == t::Buffering::NONE ? nullptr : buffer, Stdio_Mode(mode),
               mode == t::Buffering::NONE ? 0 : Buffer_Size);
  return file;
}

void Close_Stdio(std::FILE* file) {
  if (file == stdout) {
    std::fflush(file);
  } else {
    std::fclose(file);
  }
}

void With_Fprintf(const std::string& path, t::Buffering mode) {
  char buffer[Buffer_Size];
  std::FILE* file = Open_Stdio(path, mode, buffer);
  for (int i = 0; i < Fields; ++i) {
    std::fprintf(file, "%11d", static_cast<int>(Value(i)));
    if (i % Fields_Per_Line == Fields_Per_Line - 1) std::fputc('\n', file);
  }
  Close_Stdio(file);
}

void With_Fmt(const std::string& path, t::Buffering mode) {
  char buffer[Buffer_Size];
  std::FILE* file = Open_Stdio(path, mode, buffer);
  for (int i = 0; i < Fields; ++i) {
    fmt::print(file, "{:11}", Value(i));
    if (i % Fields_Per_Line == Fields_Per_Line - 1) std::fputc('\n', file);
  }
  Close_Stdio(file);
}

void With_Ofstream(const std::string& path, t::Buffering mode) {
  char buffer[Buffer_Size];
  std::ofstream out;
  // Set before opening: unbuffered, or a buffer of the same size as the others'.
  if (mode == t::Buffering::NONE) {
    out.rdbuf()->pubsetbuf(nullptr, 0);
  } else {
    out.rdbuf()->pubsetbuf(buffer, Buffer_Size);
  }
  if (path.empty()) std::fflush(stdout);
  out.open(path.empty() ? "/dev/stdout" : path, std::ios::binary);
  for (int i = 0; i < Fields; ++i) {
    out << std::setw(11) << Value(i);
    if (i % Fields_Per_Line == Fields_Per_Line - 1) out << '\n';
  }
  out.close();
}

// Runs `body` with descriptor 1 on the file of this name (/dev/null while
// timed), the benchmark's own output kept apart.
template <class Body>
void With_Stdout_On(const char* path, Body body) {
  std::fflush(stdout);
  int saved = dup(1);
  int target = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  dup2(target, 1);
  close(target);
  body();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  Set_Stdout_Buffering(t::Buffering::FULL);
}

// Empty when the writer's bytes are the expected ones.
std::string Mismatch(Writer writer, Target target, t::Buffering mode) {
  static const std::string expected = Expected_Bytes();
  const std::string check = Folder() + "/vesk_files_bench_check_" + std::to_string(getpid());
  if (target == Target::NAMED_FILE) {
    writer(check, mode);
  } else {
    With_Stdout_On(check.c_str(), [&] { writer({}, mode); });
  }
  std::string written = Read_File(check);
  std::remove(check.c_str());
  return written == expected ? std::string() : "other bytes than expected";
}

void Write_Fields(benchmark::State& state, Writer writer, Target target, t::Buffering mode) {
  if (std::string mismatch = Mismatch(writer, target, mode); !mismatch.empty()) {
    state.SkipWithError(mismatch.c_str());
    return;
  }
  if (target == Target::NAMED_FILE) {
    for (auto _ : state) writer(Named_Path, mode);
    std::remove(Named_Path.c_str());
  } else {
    With_Stdout_On("/dev/null", [&] {
      for (auto _ : state) writer({}, mode);
    });
  }
  state.counters["per_field"] = benchmark::Counter(
      Fields, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Closing many open channels, newest first as the shutdown does: the time of
// one Close, each on a stream of its own, should not grow with their number.
void Close_All(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::vector<t::File_Type> files(count);
  for (auto _ : state) {
    state.PauseTiming();
    for (t::File_Type& file : files) {
      file = t::Open_Stream_Channel(std::fopen("/dev/null", "w"), t::File_Mode::APPEND_FILE);
    }
    state.ResumeTiming();
    for (auto file = files.rbegin(); file != files.rend(); ++file) t::Close(*file);
  }
  state.counters["per_close"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
  // The benchmark opens files before it writes to standard output.
  t::Create_Standard_Channels();
  const std::pair<const char*, Writer> writers[] = {{"vesk", With_Channel},
                                                    {"fprintf", With_Fprintf},
                                                    {"fmt_print", With_Fmt},
                                                    {"ofstream", With_Ofstream}};
  const std::pair<const char*, Target> targets[] = {{"file", Target::NAMED_FILE},
                                                    {"stdout", Target::STANDARD_OUTPUT}};
  const std::pair<const char*, t::Buffering> modes[] = {
      {"full", t::Buffering::FULL}, {"line", t::Buffering::LINE}, {"none", t::Buffering::NONE}};
  for (const auto& [target_name, target] : targets) {
    for (const auto& [mode_name, mode] : modes) {
      for (const auto& [writer_name, writer] : writers) {
        if (writer == With_Ofstream && mode == t::Buffering::LINE) continue;
        std::string name = std::string(target_name) + "/" + mode_name + "/" + writer_name;
        benchmark::RegisterBenchmark(name.c_str(), [writer = writer, target = target,
                                                    mode = mode](benchmark::State& state) {
          Write_Fields(state, writer, target, mode);
        })->Unit(benchmark::kMillisecond);
      }
    }
  }
  benchmark::RegisterBenchmark("close_all", Close_All)->Arg(100)->Arg(1000)->Arg(4000);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
