// A million integer fields, ten to a line, written to a named file and to
// standard output (sent to /dev/null while timed) in each buffering mode: by a
// channel, and as the same bytes by fprintf, fmt::print and std::ofstream
// (which has no line buffering). Each iteration is the whole million,
// opening and closing (or flushing) included; `per_field` is the time of one
// field. Before any timing, each writer's bytes are compared with the
// expected ones, written to a file. Then opening and closing one file while
// 10 to 10,000 others are held open, against fopen and fclose; closing many,
// newest or oldest first; and the heap an open channel holds.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/core.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// ------------------------------------------------ opening among many open

// The descriptors the process may hold: the soft limit raised to the hard one.
rlim_t Descriptor_Limit() {
  static const rlim_t limit = [] {
    rlimit l{};
    if (getrlimit(RLIMIT_NOFILE, &l) != 0) return rlim_t{0};
    if (l.rlim_cur < l.rlim_max) {
      l.rlim_cur = l.rlim_max;
      setrlimit(RLIMIT_NOFILE, &l);
      getrlimit(RLIMIT_NOFILE, &l);
    }
    return l.rlim_cur;
  }();
  return limit;
}

// Descriptors kept free for the benchmark's own files besides the open ones.
constexpr rlim_t Spare_Descriptors = 64;

// A folder of its own with a file for each channel that is held open.
const std::string Open_Folder = Folder() + "/vesk_files_bench_open_" + std::to_string(getpid());

std::string Open_Path(std::size_t i) {
  return Open_Folder + "/file_" + std::to_string(i) + ".txt";
}

// The target of the timed opens, not among those held open.
const std::string Target_Path = Open_Folder + "/target.txt";

void Make_Open_Folder(std::size_t files) {
  static std::size_t made = 0;
  if (made == 0) {
    std::filesystem::create_directory(Open_Folder);
    std::FILE* target = std::fopen(Target_Path.c_str(), "w");
    if (target == nullptr) std::abort();
    std::fputs("target\n", target);
    std::fclose(target);
  }
  for (; made < files; ++made) {
    std::FILE* file = std::fopen(Open_Path(made).c_str(), "w");
    if (file == nullptr) std::abort();
    std::fclose(file);
  }
}

// What is held open while an open is timed: channels by name (read), or
// stdio streams, on the files of the folder. Each benchmark sets the number
// of its own kind; where both would not fit in the descriptors, the other
// kind is closed first.
struct Held_Open {
  std::vector<t::File_Type> channels;
  std::vector<std::FILE*> streams;

  void Channels(std::size_t count) {
    if (streams.size() + count + Spare_Descriptors > Descriptor_Limit()) Streams(0);
    Make_Open_Folder(count);
    while (channels.size() > count) {
      t::Close(channels.back());
      channels.pop_back();
    }
    while (channels.size() < count) {
      t::File_Type file;
      t::Open(file, t::File_Mode::IN_FILE, Open_Path(channels.size()));
      channels.push_back(file);
    }
  }

  void Streams(std::size_t count) {
    if (channels.size() + count + Spare_Descriptors > Descriptor_Limit()) Channels(0);
    Make_Open_Folder(count);
    while (streams.size() > count) {
      std::fclose(streams.back());
      streams.pop_back();
    }
    while (streams.size() < count) {
      std::FILE* stream = std::fopen(Open_Path(streams.size()).c_str(), "r");
      if (stream == nullptr) std::abort();
      streams.push_back(stream);
    }
  }
};

Held_Open& Held() {
  static Held_Open held;
  return held;
}

// False, with the run skipped and why, when count files cannot be held open.
bool Room_For(benchmark::State& state, std::size_t count) {
  if (count + Spare_Descriptors <= Descriptor_Limit()) return true;
  const std::string why = "the descriptor limit (" + std::to_string(Descriptor_Limit()) +
                          ") is too low to hold " + std::to_string(count) + " files open";
  state.SkipWithError(why.c_str());
  return false;
}

enum class Opener { OPEN, CREATE, STREAM_CHANNEL, FOPEN_READ, FOPEN_WRITE };

bool Is_Channel(Opener opener) {
  return opener == Opener::OPEN || opener == Opener::CREATE || opener == Opener::STREAM_CHANNEL;
}

// A new file written as one timed iteration leaves it: by Create and Close,
// or by fopen, a line mark and fclose.
void Create_Close(Opener opener, const std::string& path) {
  if (opener == Opener::CREATE) {
    t::File_Type file;
    t::Create(file, t::File_Mode::OUT_FILE, path);
    t::Close(file);
  } else {
    std::FILE* stream = std::fopen(path.c_str(), "w");
    if (stream == nullptr) std::abort();
    std::fputc('\n', stream);
    std::fclose(stream);
  }
}

// One open and close of the target, the first line read back through what
// was opened for reading, or the bytes that a timed iteration leaves for
// writing: the check that each opens the file it is timed on and does the
// same work.
std::string Check_Open(Opener opener) {
  char line[32] = {};
  switch (opener) {
    case Opener::OPEN:
    case Opener::STREAM_CHANNEL: {
      t::File_Type file;
      if (opener == Opener::OPEN) {
        t::Open(file, t::File_Mode::IN_FILE, Target_Path);
      } else {
        file = t::Open_Stream_Channel(std::fopen(Target_Path.c_str(), "r"), t::File_Mode::IN_FILE);
      }
      std::size_t last = 0;
      t::Get_Line(file, line, last);
      t::Close(file);
      return std::string(line, last) == "target" ? std::string() : "read another file";
    }
    case Opener::FOPEN_READ: {
      std::FILE* stream = std::fopen(Target_Path.c_str(), "r");
      if (stream == nullptr || std::fgets(line, sizeof line, stream) == nullptr) return "no line";
      std::fclose(stream);
      return std::string(line) == "target\n" ? std::string() : "read another file";
    }
    case Opener::CREATE:
    case Opener::FOPEN_WRITE: {
      // The timed operation once: Close ends the empty line of an empty
      // file, and the peer writes the same line mark.
      const std::string path = Target_Path + ".created";
      std::remove(path.c_str());
      Create_Close(opener, path);
      return Read_File(path) == "\n" ? std::string() : "left other bytes than \"\\n\"";
    }
  }
  return {};
}

// Opening and closing one file while `count` others are held open: the
// channels' (Open, Create, Open_Stream_Channel over fopen, then Close)
// among as many open channels, fopen and fclose among as many open FILEs
// (with the line mark that Close writes to an empty file, after Create).
void Open_Close(benchmark::State& state, Opener opener) {
  const auto count = static_cast<std::size_t>(state.range(0));
  if (!Room_For(state, count)) return;
  if (Is_Channel(opener)) {
    Held().Channels(count);
  } else {
    Held().Streams(count);
  }
  if (const std::string mismatch = Check_Open(opener); !mismatch.empty()) {
    state.SkipWithError(mismatch.c_str());
    return;
  }
  const std::string created = Target_Path + ".created";
  const char* target = Target_Path.c_str();
  switch (opener) {
    case Opener::OPEN:
      for (auto _ : state) {
        t::File_Type file;
        t::Open(file, t::File_Mode::IN_FILE, Target_Path);
        t::Close(file);
      }
      break;
    case Opener::CREATE:
    case Opener::FOPEN_WRITE:
      // Each on a new file: emptying one that holds bytes makes some file
      // systems (ext4) write it out at the close, which would be all there
      // is to time.
      for (auto _ : state) {
        state.PauseTiming();
        std::remove(created.c_str());
        state.ResumeTiming();
        Create_Close(opener, created);
      }
      break;
    case Opener::STREAM_CHANNEL:
      for (auto _ : state) {
        t::File_Type file = t::Open_Stream_Channel(std::fopen(target, "r"), t::File_Mode::IN_FILE);
        t::Close(file);
      }
      break;
    case Opener::FOPEN_READ:
      for (auto _ : state) {
        std::FILE* stream = std::fopen(target, "r");
        benchmark::DoNotOptimize(stream);
        std::fclose(stream);
      }
      break;
  }
}

// Closing `count` open channels (each over its own stream on /dev/null),
// newest first as a shutdown does, or oldest first; fclose of as many FILEs
// in the same orders. per_close is the time of one close: it should not grow
// with their number.
void Close_All(benchmark::State& state, bool channels, bool oldest_first) {
  const auto count = static_cast<std::size_t>(state.range(0));
  if (!Room_For(state, count)) return;
  Held().Channels(0);
  Held().Streams(0);
  std::vector<t::File_Type> files(channels ? count : 0);
  std::vector<std::FILE*> streams(count);
  for (auto _ : state) {
    state.PauseTiming();
    for (std::size_t i = 0; i < count; ++i) {
      streams[i] = std::fopen("/dev/null", "w");
      if (streams[i] == nullptr) std::abort();
      if (channels) files[i] = t::Open_Stream_Channel(streams[i], t::File_Mode::APPEND_FILE);
    }
    state.ResumeTiming();
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t i = oldest_first ? k : count - 1 - k;
      if (channels) {
        t::Close(files[i]);
      } else {
        std::fclose(streams[i]);
      }
    }
  }
  state.counters["per_close"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// The heap bytes that an open channel holds before its first read or write,
// beside those of a FILE from fopen: the growth of the heap in use over 100
// of each, opened on the folder's files, divided by 100. Not a time: the
// benchmark does its measure once, and the bytes are its counter.
void Heap_Per_Open(benchmark::State& state, bool channels) {
  constexpr std::size_t Opened = 100;
  Held().Channels(0);
  Held().Streams(0);
  Make_Open_Folder(Opened);
  double bytes = 0;
  for (auto _ : state) {
    std::vector<t::File_Type> files;
    std::vector<std::FILE*> streams;
    files.reserve(Opened);
    streams.reserve(Opened);
    const std::size_t before = mallinfo2().uordblks;
    for (std::size_t i = 0; i < Opened; ++i) {
      if (channels) {
        t::File_Type file;
        t::Create(file, t::File_Mode::OUT_FILE, Open_Path(i));
        files.push_back(file);
      } else {
        streams.push_back(std::fopen(Open_Path(i).c_str(), "w"));
      }
    }
    const std::size_t after = mallinfo2().uordblks;
    bytes = static_cast<double>(after - before) / Opened;
    for (t::File_Type& file : files) t::Close(file);
    for (std::FILE* stream : streams) std::fclose(stream);
  }
  state.counters["heap_bytes"] = bytes;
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
  const std::pair<const char*, Opener> openers[] = {
      {"Open/vesk", Opener::OPEN},
      {"Open/fopen_r", Opener::FOPEN_READ},
      {"Create/vesk", Opener::CREATE},
      {"Create/fopen_w", Opener::FOPEN_WRITE},
      {"Open_Stream_Channel/vesk", Opener::STREAM_CHANNEL}};
  // Run one count at a time (--benchmark_filter=/4000$) to keep the files
  // held open from being closed and opened again between the runs.
  for (const auto& [name, opener] : openers) {
    benchmark::RegisterBenchmark(
        (std::string("open_close/") + name).c_str(),
        [opener = opener](benchmark::State& state) { Open_Close(state, opener); })
        ->Arg(10)
        ->Arg(1000)
        ->Arg(4000)
        ->Arg(10000);
  }
  for (const bool channels : {true, false}) {
    for (const bool oldest_first : {false, true}) {
      const std::string name = std::string("close_all/") + (oldest_first ? "oldest" : "newest") +
                               "_first/" + (channels ? "vesk" : "fclose");
      for (const int count : {10, 1000, 10000}) {
        benchmark::RegisterBenchmark(name.c_str(),
                                     [channels, oldest_first](benchmark::State& state) {
                                       Close_All(state, channels, oldest_first);
                                     })
            ->Arg(count)
            // Each iteration opens them all again, untimed.
            ->Iterations(std::max(1, 20000 / count));
      }
    }
  }
  for (const bool channels : {true, false}) {
    benchmark::RegisterBenchmark(
        channels ? "heap_per_open/vesk" : "heap_per_open/fopen",
        [channels](benchmark::State& state) { Heap_Per_Open(state, channels); })
        ->Iterations(1);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Held().Channels(0);
  Held().Streams(0);
  std::error_code ignored;
  std::filesystem::remove_all(Open_Folder, ignored);
}
