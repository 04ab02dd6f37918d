// Reading numbers: the string forms and a million fields from a file.
//
// string/<type>/<set>/<reader>: Get(std::string_view, T&, Last) and Parse
// over 10,000 literals (2,000 long doubles) in one string, each read going on at Last, against
// std::from_chars (integers, float, double) or strtold (long double) on the
// same text. Doubles and floats are their shortest round-trip literals over
// every magnitude ("whole") and over 1e-30 .. 1e30 ("common"); long doubles
// are 21-digit literals with exponents up to +-4900 ("whole") and +-30
// ("common").
//
// file/<type>/<reader>: a million int32 or double fields, eight to a line,
// written by the library and read back by Get on a channel, std::ifstream >>,
// fscanf, and fread of the whole file followed by std::from_chars.
//
// Before any timing, each reader's values are checked against Get's (and,
// for the files, against the values written); a reader that differs is
// reported as an error, not timed. per_field is the time of one literal.
#include <benchmark/benchmark.h>
#include <unistd.h>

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
#include <type_traits>
#include <vector>
#include <vesk/textio.hpp>

namespace {

namespace t = vesk::textio;

// Fewer long doubles: today each takes a hundred times a double's time.
template <typename T>
constexpr std::size_t String_Literals = std::is_same_v<T, long double> ? 2'000 : 10'000;
constexpr std::size_t File_Fields = 1'000'000;
constexpr int Fields_Per_Line = 8;

// The same value: for reals also the same sign of zero.
template <typename T>
bool Same(T a, T b) {
  if constexpr (std::is_floating_point_v<T>) {
    return a == b && std::signbit(a) == std::signbit(b);
  } else {
    return a == b;
  }
}

template <typename T>
bool Same(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!Same(a[i], b[i])) return false;
  return true;
}

// ---------------------------------------------------------------- literals

// The shortest literal that gives v back, always with a point before the
// exponent: "1.0e+100", "-2.5e-07".
template <typename T>
void Append_Shortest(std::string& text, T v) {
  char image[64];
  char* end = std::to_chars(image, image + sizeof image, v, std::chars_format::scientific).ptr;
  std::string_view literal(image, static_cast<std::size_t>(end - image));
  const std::size_t e = literal.find('e');
  if (literal.find('.') == std::string_view::npos) {
    text.append(literal.substr(0, e));
    text += ".0";
    text.append(literal.substr(e));
  } else {
    text.append(literal);
  }
}

template <typename T>
T Random_Finite(std::mt19937_64& random) {
  using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
  T v;
  do {
    const auto bits = static_cast<Bits>(random());
    std::memcpy(&v, &bits, sizeof v);
  } while (!std::isfinite(v));
  return v;
}

// The literals of the type and set, separated by blanks.
template <typename T>
std::string Literals(bool whole) {
  std::mt19937_64 random(whole ? 18 : 81);
  std::string text;
  for (std::size_t i = 0; i < String_Literals<T>; ++i) {
    if (i != 0) text += ' ';
    if constexpr (std::is_integral_v<T>) {
      char image[32];
      const auto v = static_cast<T>(random());
      text.append(image, std::to_chars(image, image + sizeof image, v).ptr);
    } else if constexpr (std::is_same_v<T, long double>) {
      // d.dddddddddddddddddddde+xxxx: 21 significant digits.
      std::uniform_int_distribution<int> exponent(whole ? -4900 : -30, whole ? 4900 : 30);
      if (random() & 1) text += '-';
      text += static_cast<char>('1' + random() % 9);
      text += '.';
      for (int d = 0; d < 20; ++d) text += static_cast<char>('0' + random() % 10);
      text += 'e';
      text += std::to_string(exponent(random));
    } else if (whole) {
      Append_Shortest(text, Random_Finite<T>(random));
    } else {
      std::uniform_real_distribution<double> mantissa(1.0, 10.0);
      std::uniform_int_distribution<int> exponent(-30, 30);
      T v = static_cast<T>(mantissa(random) * std::pow(10.0, exponent(random)));
      if (random() & 1) v = -v;
      Append_Shortest(text, v);
    }
  }
  return text;
}

// The readers of a string: each reads every literal of the text into out.
template <typename T>
using String_Reader = void (*)(const std::string& text, std::vector<T>& out);

template <typename T>
void String_Get(const std::string& text, std::vector<T>& out) {
  std::string_view rest = text;
  for (T& v : out) {
    std::size_t last;
    t::Get(rest, v, last);
    rest.remove_prefix(last);
  }
}

template <typename T>
void String_Parse(const std::string& text, std::vector<T>& out) {
  std::string_view rest = text;
  for (T& v : out) {
    const t::Parse_Result read = t::Parse(rest, v);
    if (!read) std::abort();
    rest.remove_prefix(read.Last);
  }
}

// from_chars takes no blanks: they are passed here.
template <typename T>
void String_From_Chars(const std::string& text, std::vector<T>& out) {
  const char* p = text.data();
  const char* end = p + text.size();
  for (T& v : out) {
    while (*p == ' ' || *p == '\n') ++p;
    const auto result = std::from_chars(p, end, v);
    if (result.ec != std::errc()) std::abort();
    p = result.ptr;
  }
}

// strtold passes the blanks itself.
void String_Strtold(const std::string& text, std::vector<long double>& out) {
  const char* p = text.c_str();
  for (long double& v : out) {
    char* end;
    v = std::strtold(p, &end);
    if (end == p) std::abort();
    p = end;
  }
}

template <typename T>
void Read_String(benchmark::State& state, const std::string& text, String_Reader<T> read) {
  std::vector<T> expected(String_Literals<T>), out(String_Literals<T>);
  // Before anything else: a literal that Get refuses is the benchmark's
  // fault, and one read differently is the contender's.
  try {
    String_Get<T>(text, expected);
  } catch (const vesk::Failure&) {
    state.SkipWithError("Get refused one of the literals");
    return;
  }
  read(text, out);
  if (!Same(out, expected)) {
    state.SkipWithError("read other values than Get");
    return;
  }
  for (auto _ : state) {
    read(text, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["per_field"] = benchmark::Counter(
      static_cast<double>(String_Literals<T>),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <typename T>
void Register_String(const char* type, const char* set, bool whole) {
  // Each text is made once, at the first run of any of its readers.
  auto text = [whole]() -> const std::string& {
    static const std::string whole_range = Literals<T>(true);
    static const std::string common_range = Literals<T>(false);
    return whole ? whole_range : common_range;
  };
  std::vector<std::pair<const char*, String_Reader<T>>> readers = {{"Get", String_Get<T>},
                                                                   {"Parse", String_Parse<T>}};
  if constexpr (std::is_same_v<T, long double>) {
    readers.push_back({"strtold", String_Strtold});
  } else {
    readers.push_back({"from_chars", String_From_Chars<T>});
  }
  for (const auto& [reader, read] : readers) {
    const std::string name = std::string("string/") + type + "/" + set + "/" + reader;
    benchmark::RegisterBenchmark(name.c_str(), [text, read = read](benchmark::State& state) {
      Read_String<T>(state, text(), read);
    });
  }
}

// ------------------------------------------------------------------ files

// The files that some run wrote, removed at the end.
std::vector<std::string> Written_Files;

template <typename T>
struct File_Data {
  std::string path;
  std::vector<T> values;
};

// The file written through a channel: Fields_Per_Line fields to a line.
// Integers in width 12; doubles of every normal magnitude with 17
// significant digits, which give each back (Fore 3, Aft 16, Exp 4).
template <typename T>
File_Data<T> Write_File(const char* name) {
  File_Data<T> data;
  data.path = (std::filesystem::temp_directory_path() /
               (std::string(name) + "_" + std::to_string(getpid()) + ".txt"))
                  .string();
  Written_Files.push_back(data.path);
  std::mt19937_64 random(12);
  t::File_Type file;
  t::Create(file, t::File_Mode::OUT_FILE, data.path);
  data.values.reserve(File_Fields);
  for (std::size_t i = 0; i < File_Fields; ++i) {
    if constexpr (std::is_same_v<T, std::int32_t>) {
      const auto v = static_cast<std::int32_t>(random());
      data.values.push_back(v);
      t::Put(file, v, 12);
    } else {
      // Subnormals are left out: std::ifstream refuses them.
      double v;
      do {
        v = Random_Finite<double>(random);
      } while (v != 0 && !std::isnormal(v));
      data.values.push_back(v);
      t::Put(file, v, 3, 16, 4);
    }
    if (i % Fields_Per_Line == Fields_Per_Line - 1) t::New_Line(file);
  }
  t::Close(file);
  return data;
}

File_Data<std::int32_t>& Integer_File() {
  static File_Data<std::int32_t> data = Write_File<std::int32_t>("vesk_input_bench_int32");
  return data;
}
File_Data<double>& Double_File() {
  static File_Data<double> data = Write_File<double>("vesk_input_bench_double");
  return data;
}

template <typename T>
using File_Reader = void (*)(const std::string& path, std::vector<T>& out);

template <typename T>
void File_Get(const std::string& path, std::vector<T>& out) {
  t::File_Type file;
  t::Open(file, t::File_Mode::IN_FILE, path);
  for (T& v : out) t::Get(file, v);
  t::Close(file);
}

template <typename T>
void File_Fscanf(const std::string& path, std::vector<T>& out) {
  std::FILE* stream = std::fopen(path.c_str(), "rb");
  if (stream == nullptr) std::abort();
  for (T& v : out) {
    if (std::fscanf(stream, std::is_same_v<T, double> ? "%lf" : "%d", &v) != 1) std::abort();
  }
  std::fclose(stream);
}

template <typename T>
void File_Ifstream(const std::string& path, std::vector<T>& out) {
  std::ifstream in(path, std::ios::binary);
  for (T& v : out) in >> v;
  if (!in) std::abort();
}

// The whole file read with fread into memory, then converted.
template <typename T>
void File_Fread_From_Chars(const std::string& path, std::vector<T>& out) {
  static std::vector<char> text;
  std::FILE* stream = std::fopen(path.c_str(), "rb");
  if (stream == nullptr) std::abort();
  std::fseek(stream, 0, SEEK_END);
  text.resize(static_cast<std::size_t>(std::ftell(stream)));
  std::rewind(stream);
  if (std::fread(text.data(), 1, text.size(), stream) != text.size()) std::abort();
  std::fclose(stream);
  const char* p = text.data();
  const char* end = p + text.size();
  for (T& v : out) {
    while (*p == ' ' || *p == '\n') ++p;
    const auto result = std::from_chars(p, end, v);
    if (result.ec != std::errc()) std::abort();
    p = result.ptr;
  }
}

template <typename T>
void Read_File(benchmark::State& state, File_Data<T>& (*source)(), File_Reader<T> read) {
  const File_Data<T>& data = source();
  std::vector<T> out(File_Fields);
  read(data.path, out);
  if (!Same(out, data.values)) {
    state.SkipWithError("read other values than were written");
    return;
  }
  for (auto _ : state) {
    read(data.path, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["per_field"] = benchmark::Counter(
      static_cast<double>(File_Fields),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <typename T>
void Register_File(const char* type, File_Data<T>& (*source)()) {
  const std::pair<const char*, File_Reader<T>> readers[] = {
      {"Get", File_Get<T>},
      {"ifstream", File_Ifstream<T>},
      {"fscanf", File_Fscanf<T>},
      {"fread_from_chars", File_Fread_From_Chars<T>}};
  for (const auto& [reader, read] : readers) {
    const std::string name = std::string("file/") + type + "/" + reader;
    benchmark::RegisterBenchmark(name.c_str(), [source, read = read](benchmark::State& state) {
      Read_File<T>(state, source, read);
    })->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Register_String<std::int32_t>("int32", "random", true);
  Register_String<std::uint32_t>("uint32", "random", true);
  Register_String<std::int64_t>("int64", "random", true);
  Register_String<std::uint64_t>("uint64", "random", true);
  Register_String<float>("float", "whole", true);
  Register_String<double>("double", "whole", true);
  Register_String<double>("double", "common", false);
  Register_String<long double>("long_double", "whole", true);
  Register_String<long double>("long_double", "common", false);
  Register_File<std::int32_t>("int32", Integer_File);
  Register_File<double>("double", Double_File);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const std::string& path : Written_Files) std::remove(path.c_str());
}
