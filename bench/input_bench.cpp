// Reading a million fields back from a file: integer fields and real fields
// as the library writes them, read by Get on a channel, by fscanf, by
// std::from_chars over the same text held in memory, and by std::ifstream >>;
// the _string rows are Get on that text in a string, the _parse rows Parse.
// Before any timing, each reader's values are checked against the values
// written; a reader that differs is reported as an error, not timed. Each
// iteration reads the whole file; per_field is the time of one field.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>
#include <vesk/textio.hpp>

namespace {

namespace t = vesk::textio;

constexpr std::size_t Fields = 1'000'000;
constexpr int Fields_Per_Line = 8;

template <typename T>
struct Data {
  std::string path;
  std::string text;  // the file's bytes, for from_chars
  std::vector<T> values;
};

// The file written through a channel: Fields_Per_Line fields to a line.
template <typename T>
Data<T> Write_File(const char* name) {
  Data<T> data;
  data.path = (std::filesystem::temp_directory_path() / name).string();
  std::mt19937_64 random(12);
  std::FILE* stream = std::fopen(data.path.c_str(), "wb");
  if (stream == nullptr) std::abort();
  t::File_Type file = t::Open_Stream_Channel(stream, t::File_Mode::OUT_FILE);
  for (std::size_t i = 0; i < Fields; ++i) {
    if constexpr (std::is_same_v<T, std::int32_t>) {
      const auto v = static_cast<std::int32_t>(random());
      data.values.push_back(v);
      t::Put(file, v, 12);
    } else {
      // Finite floats of every magnitude, as their 9 significant digits give
      // them back.
      float v;
      do {
        const auto bits = static_cast<std::uint32_t>(random());
        std::memcpy(&v, &bits, sizeof v);
      } while (!std::isfinite(v));
      data.values.push_back(v);
      t::Put(file, v, 3, 8, 3);
    }
    if (i % Fields_Per_Line == Fields_Per_Line - 1) t::New_Line(file);
  }
  t::Close(file);
  std::ifstream in(data.path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  data.text = text.str();
  return data;
}

Data<std::int32_t>& Integers() {
  static Data<std::int32_t> data = Write_File<std::int32_t>("vesk_input_bench_integers.txt");
  return data;
}
Data<float>& Reals() {
  static Data<float> data = Write_File<float>("vesk_input_bench_reals.txt");
  return data;
}

template <typename T>
void Read_Get(const Data<T>& data, std::vector<T>& out) {
  std::FILE* stream = std::fopen(data.path.c_str(), "rb");
  t::File_Type file = t::Open_Stream_Channel(stream, t::File_Mode::IN_FILE);
  for (T& v : out) t::Get(file, v);
  t::Close(file);
}

// Get on the same text held in a string, each read going on at Last.
template <typename T>
void Read_Get_String(const Data<T>& data, std::vector<T>& out) {
  std::string_view rest = data.text;
  for (T& v : out) {
    std::size_t last;
    t::Get(rest, v, last);
    rest.remove_prefix(last);
  }
}

// Parse on the same text: no failure, so the cost beside Get's is the
// result's.
template <typename T>
void Read_Parse(const Data<T>& data, std::vector<T>& out) {
  std::string_view rest = data.text;
  for (T& v : out) {
    const t::Parse_Result read = t::Parse(rest, v);
    if (!read) std::abort();
    rest.remove_prefix(read.Last);
  }
}

template <typename T>
void Read_Fscanf(const Data<T>& data, std::vector<T>& out) {
  std::FILE* stream = std::fopen(data.path.c_str(), "rb");
  for (T& v : out) {
    if (std::fscanf(stream, std::is_same_v<T, float> ? "%f" : "%d", &v) != 1) std::abort();
  }
  std::fclose(stream);
}

template <typename T>
void Read_From_Chars(const Data<T>& data, std::vector<T>& out) {
  const char* p = data.text.data();
  const char* end = p + data.text.size();
  for (T& v : out) {
    while (*p == ' ' || *p == '\n') ++p;
    const auto result = std::from_chars(p, end, v);
    if (result.ec != std::errc()) std::abort();
    p = result.ptr;
  }
}

template <typename T>
void Read_Ifstream(const Data<T>& data, std::vector<T>& out) {
  std::ifstream in(data.path, std::ios::binary);
  for (T& v : out) in >> v;
}

template <typename T, void (*Read)(const Data<T>&, std::vector<T>&)>
void Bench(benchmark::State& state, Data<T>& (*Source)()) {
  const Data<T>& data = Source();
  std::vector<T> out(Fields);
  Read(data, out);
  if (out != data.values) {
    state.SkipWithError("read other values than were written");
    return;
  }
  for (auto _ : state) {
    Read(data, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["per_field"] = benchmark::Counter(
      static_cast<double>(Fields),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
  using I = std::int32_t;
  benchmark::RegisterBenchmark("integer_get", Bench<I, Read_Get<I>>, Integers);
  benchmark::RegisterBenchmark("integer_get_string", Bench<I, Read_Get_String<I>>, Integers);
  benchmark::RegisterBenchmark("integer_parse", Bench<I, Read_Parse<I>>, Integers);
  benchmark::RegisterBenchmark("integer_fscanf", Bench<I, Read_Fscanf<I>>, Integers);
  benchmark::RegisterBenchmark("integer_from_chars", Bench<I, Read_From_Chars<I>>, Integers);
  benchmark::RegisterBenchmark("integer_ifstream", Bench<I, Read_Ifstream<I>>, Integers);
  benchmark::RegisterBenchmark("real_get", Bench<float, Read_Get<float>>, Reals);
  benchmark::RegisterBenchmark("real_get_string", Bench<float, Read_Get_String<float>>, Reals);
  benchmark::RegisterBenchmark("real_parse", Bench<float, Read_Parse<float>>, Reals);
  benchmark::RegisterBenchmark("real_fscanf", Bench<float, Read_Fscanf<float>>, Reals);
  benchmark::RegisterBenchmark("real_from_chars", Bench<float, Read_From_Chars<float>>, Reals);
  benchmark::RegisterBenchmark("real_ifstream", Bench<float, Read_Ifstream<float>>, Reals);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(Integers().path.c_str());
  std::remove(Reals().path.c_str());
}
