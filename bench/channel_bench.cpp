// One field put through a channel: the channel's own cost on top of the
// stream's. The stream is /dev/null with a large buffer, so that a field costs
// a copy into the buffer and the system call is spread over thousands of
// fields. Each iteration is one field.
//
// The process starts with one thread; the "_other_thread" runs come after a
// second thread has been started (and left waiting), as in a program that
// shares its channels, where no lock can be skipped. The "contended" runs put
// fields to one channel from several threads at once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include <vesk/textio/channel.hpp>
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

// The same bytes written to the stream without a channel: the floor.
void Stream_Write(benchmark::State& state) {
  std::FILE* stream = Sink().stream;
  for (auto _ : state) {
    std::fwrite(Field.data(), Field.size(), 1, stream);
    benchmark::ClobberMemory();
  }
}

// A finished field handed to the channel, as a formatter hands it over.
void Put_Item(benchmark::State& state) {
  t::File_Type file = Sink().file;
  unsigned fields = 0;
  for (auto _ : state) {
    t::Put_Item(file, Field);
    End_Line_Now_And_Then(file, fields);
    benchmark::ClobberMemory();
  }
}

// The integer field built and put to a channel named by the call.
void Put_Integer(benchmark::State& state) {
  t::File_Type file = Sink().file;
  unsigned fields = 0;
  for (auto _ : state) {
    t::Put(file, 4251);
    End_Line_Now_And_Then(file, fields);
    benchmark::ClobberMemory();
  }
}

// The same on the current output.
void Put_Integer_Current(benchmark::State& state) {
  t::Set_Output(Sink().file);
  unsigned fields = 0;
  for (auto _ : state) {
    t::Put(4251);
    End_Line_Now_And_Then(Sink().file, fields);
    benchmark::ClobberMemory();
  }
}

// A whole line: the text and its line mark.
void Put_Line(benchmark::State& state) {
  t::File_Type file = Sink().file;
  for (auto _ : state) {
    t::Put_Line(file, Field);
    benchmark::ClobberMemory();
  }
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
  struct Run {
    const char* name;
    void (*body)(benchmark::State&);
  };
  const Run runs[] = {{"stream_fwrite", Stream_Write},
                      {"Put_Item", Put_Item},
                      {"Put_integer", Put_Integer},
                      {"Put_integer_current_output", Put_Integer_Current},
                      {"Put_Line", Put_Line}};
  // Registered in order; the runs with another thread come last, since the
  // process cannot go back to a single thread.
  for (const Run& run : runs) Min_Of_Repetitions(benchmark::RegisterBenchmark(run.name, run.body));
  for (const Run& run : runs) {
    const std::string name = std::string(run.name) + "_other_thread";
    Min_Of_Repetitions(benchmark::RegisterBenchmark(name.c_str(), [body = run.body](auto& state) {
      Start_Other_Thread();
      body(state);
    }));
  }
  Min_Of_Repetitions(
      benchmark::RegisterBenchmark("Put_Item_contended", Put_Item)->Threads(2)->Threads(4));

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  t::Finalize();
  return 0;
}
