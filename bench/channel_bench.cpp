// One field put through a channel: the channel's own cost on top of the
// stream's. The stream is /dev/null with a large buffer, so that a field costs
// a copy into the buffer and the system call is spread over thousands of
// fields. Each iteration is one field. Before any timing, each run's calls
// write to a file of their own, and their bytes are compared with the
// expected ones.
//
// The process starts with one thread; the "_other_thread" runs come after a
// second thread has been started (and left waiting), as in a program that
// shares its channels, where no lock can be skipped. The "contended" runs put
// fields to one channel from several threads at once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include <vesk/textio/channel.hpp>
#include <vesk/textio/files.hpp>
#include <vesk/textio/integer_fields.hpp>

namespace {

namespace t = vesk::textio;

constexpr std::size_t Sink_Buffer = 1 << 16;
// The report's first field: 4251 in the default width of 11.
constexpr std::string_view Field = "       4251";

std::FILE* Open_Sink() {
  std::FILE* stream = std::fopen("/dev/null", "w");
  if (stream == nullptr || std::setvbuf(stream, nullptr, _IOFBF, Sink_Buffer) != 0) std::abort();
  return stream;
}

// The channel and its stream, shared by every run. A page mark every million
// lines keeps Line far from its last value however long the runs are.
struct Sink_Channel {
  std::FILE* stream = Open_Sink();
  t::File_Type file = t::Open_Stream_Channel(Open_Sink(), t::File_Mode::OUT_FILE);
  Sink_Channel() { t::Set_Page_Length(file, 1 << 20); }
};

Sink_Channel& Sink() {
  static Sink_Channel sink;
  return sink;
}

// Fields on an unbounded line only move Col: a line mark now and then keeps
// it far from its last value, at a cost spread over many fields.
inline void End_Line_Now_And_Then(t::File_Type file, unsigned& fields) {
  if (++fields == 100000) [[unlikely]] {
    t::New_Line(file);
    fields = 0;
  }
}

// What one iteration writes: to the stream, or to the channel (named, or
// the current output, which is the channel).
using Once = void (*)(t::File_Type file, std::FILE* stream);

// The same bytes written to the stream without a channel: the floor.
void Stream_Write(t::File_Type, std::FILE* stream) {
  std::fwrite(Field.data(), Field.size(), 1, stream);
}

// A finished field handed to the channel, as a formatter hands it over.
void Put_Item(t::File_Type file, std::FILE*) {
  t::Put_Item(file, Field);
}

// The integer field built and put to a channel named by the call.
void Put_Integer(t::File_Type file, std::FILE*) {
  t::Put(file, 4251);
}

// The same on the current output.
void Put_Integer_Current(t::File_Type, std::FILE*) {
  t::Put(4251);
}

// A whole line: the text and its line mark.
void Put_Line(t::File_Type file, std::FILE*) {
  t::Put_Line(file, Field);
}

template <Once once, bool ends_lines>
void Bench(benchmark::State& state) {
  t::File_Type file = Sink().file;
  std::FILE* stream = Sink().stream;
  if (once == Put_Integer_Current) t::Set_Output(file);
  unsigned fields = 0;
  for (auto _ : state) {
    once(file, stream);
    if (!ends_lines) End_Line_Now_And_Then(file, fields);
    benchmark::ClobberMemory();
  }
}

// Empty when three iterations write three times `expected` to a channel over
// a file of their own, the line ended by Close.
std::string Mismatch(Once once, std::string_view expected) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("vesk_channel_bench_" + std::to_string(getpid()) + ".txt"))
                               .string();
  std::FILE* stream = std::fopen(path.c_str(), "w");
  if (stream == nullptr) return "cannot write " + path;
  t::File_Type file = t::Open_Stream_Channel(stream, t::File_Mode::OUT_FILE);
  const t::File_Type previous = t::Current_Output();
  t::Set_Output(file);
  for (int i = 0; i < 3; ++i) once(file, stream);
  t::Set_Output(previous);
  // The channel's stream is the check's own: the channel writes its bytes
  // there before it closes it.
  t::Close(file);
  std::string written;
  if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
    char block[256];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, in)) != 0;)
      written.append(block, n);
    std::fclose(in);
  }
  std::remove(path.c_str());
  std::string want;
  for (int i = 0; i < 3; ++i) want += expected;
  // Close ends the line that is not ended.
  if (want.back() != '\n') want += '\n';
  return written == want ? std::string() : "wrote \"" + written + "\", not \"" + want + "\"";
}

// A second thread that only waits, from the first call on: from then on the
// process has more than one thread.
void Start_Other_Thread() {
  [[maybe_unused]] static const bool started = [] {
    std::thread([] {
      for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }).detach();
    return true;
  }();
}

void Min_Of_Repetitions(benchmark::internal::Benchmark* b) {
  // With repetitions: the fastest run is the one least disturbed by the rest
  // of the machine.
  b->ComputeStatistics("min", [](const std::vector<double>& runs) {
    return *std::min_element(runs.begin(), runs.end());
  });
}

}  // namespace

int main(int argc, char** argv) {
  // The check of the current output selects a channel and then the standard
  // one again.
  t::Create_Standard_Channels();
  struct Run {
    const char* name;
    void (*body)(benchmark::State&);
    Once once;
    std::string_view expected;  // what one iteration writes
  };
  const Run runs[] = {
      {"stream_fwrite", Bench<Stream_Write, true>, Stream_Write, Field},
      {"Put_Item", Bench<Put_Item, false>, Put_Item, Field},
      {"Put_integer", Bench<Put_Integer, false>, Put_Integer, Field},
      {"Put_integer_current_output", Bench<Put_Integer_Current, false>, Put_Integer_Current, Field},
      {"Put_Line", Bench<Put_Line, true>, Put_Line, "       4251\n"}};
  // Each run's bytes, checked before any timing: a run that writes others is
  // an error.
  const auto checked = [](const Run& run) {
    return [body = run.body, mismatch = Mismatch(run.once, run.expected)](auto& state) {
      if (!mismatch.empty()) {
        state.SkipWithError(mismatch.c_str());
        return;
      }
      body(state);
    };
  };
  // Registered in order; the runs with another thread come last, since the
  // process cannot go back to a single thread.
  for (const Run& run : runs)
    Min_Of_Repetitions(benchmark::RegisterBenchmark(run.name, checked(run)));
  for (const Run& run : runs) {
    const std::string name = std::string(run.name) + "_other_thread";
    Min_Of_Repetitions(
        benchmark::RegisterBenchmark(name.c_str(), [body = checked(run)](auto& state) {
          Start_Other_Thread();
          body(state);
        }));
  }
  Min_Of_Repetitions(
      benchmark::RegisterBenchmark("Put_Item_contended", checked(runs[1]))->Threads(2)->Threads(4));

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  t::Finalize();
  return 0;
}
