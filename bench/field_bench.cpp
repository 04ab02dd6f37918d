// One field built into a buffer: the library's public image builders against
// the C library, the C++ standard library and {fmt} making the same field.
// Each benchmark runs over a precomputed set of values; `per_field` is the
// time of one field. Every contender's bytes are compared with ours first: a
// real field that differs by our rules (digits past the eighteenth
// significant one written as zeros, the last digit rounded half away from
// zero in extended arithmetic) leaves its value out of every contender's
// set, and the label says how many; any other difference is an error.
// The reals are built by Set_Image_Real: the x87 unit where there is one,
// the software arithmetic in a build with VESK_SOFT_EXTENDED.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>
#include <vesk/textio/integer_images.hpp>
#include <vesk/textio/real_fields.hpp>

#include "random_values.hpp"

namespace {

// Holds the longest field of every contender: a long double's fixed image
// with Aft 2 has up to 4,936 characters.
constexpr std::size_t Buffer_Length = 8192;

constexpr std::size_t Random_Count = 4096;
constexpr std::size_t Repeat_Count = 256;
// The report's own values.
constexpr std::int32_t Report_Integer = 4251;
constexpr float Report_Real = 2.124F;

constexpr int Decimal_Width = 11;
constexpr int Based_Width = 12;
// Fore 2, Aft 5, Exp 3: " 2.12400E+00", as "%12.5E" writes it.
constexpr int Scientific_Width = 12;
// Fore 2, Aft 2, Exp 0: " 2.12", as "%5.2f" writes it.
constexpr int Fixed_Width = 5;

std::vector<std::int32_t> Random_Integers() {
  std::mt19937 bits(20261220);
  std::vector<std::int32_t> values(Random_Count);
  for (auto& v : values) v = static_cast<std::int32_t>(bits());
  return values;
}

// Uniform over the bit patterns of the finite values: every exponent, the
// subnormals and both signs equally.
std::vector<float> Random_Finite_Floats() {
  std::mt19937 bits(20261221);
  std::vector<float> values;
  values.reserve(Random_Count);
  while (values.size() < Random_Count) {
    const std::uint32_t pattern = static_cast<std::uint32_t>(bits());
    if ((pattern & 0x7F80'0000U) != 0x7F80'0000U) values.push_back(std::bit_cast<float>(pattern));
  }
  return values;
}

// The n characters of image, right-justified with blanks in a field of at
// least `width` at buffer[0]; returns the field's length.
int Pad_Right(char* buffer, const char* image, int n, int width) {
  const int blanks = n < width ? width - n : 0;
  std::memset(buffer, ' ', static_cast<std::size_t>(blanks));
  std::memcpy(buffer + blanks, image, static_cast<std::size_t>(n));
  return blanks + n;
}

std::uint32_t Magnitude(std::int32_t v) {
  return v < 0 ? 0U - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
}

// The builders under test: each writes one field at buffer[0] and returns its
// length.
int Ours_Decimal(std::int32_t v, char* buffer) {
  return vesk::textio::Set_Image_Width_Integer(v, Decimal_Width, buffer, 0);
}

int Snprintf_Decimal(std::int32_t v, char* buffer) {
  return std::snprintf(buffer, 64, "%11d", v);
}

int To_Chars_Decimal(std::int32_t v, char* buffer) {
  char image[16];
  const int n = static_cast<int>(std::to_chars(image, image + sizeof image, v).ptr - image);
  return Pad_Right(buffer, image, n, Decimal_Width);
}

int Ours_Based(std::int32_t v, char* buffer) {
  return vesk::textio::Set_Image_Based_Integer(v, 16, Based_Width, buffer, 0);
}

int Snprintf_Based(std::int32_t v, char* buffer) {
  char image[24];
  const int n = std::snprintf(image, sizeof image, "%s16#%X#", v < 0 ? "-" : "", Magnitude(v));
  return Pad_Right(buffer, image, n, Based_Width);
}

int To_Chars_Based(std::int32_t v, char* buffer) {
  char image[24];
  char* p = image;
  if (v < 0) *p++ = '-';
  *p++ = '1';
  *p++ = '6';
  *p++ = '#';
  char* const digits = p;
  p = std::to_chars(p, image + sizeof image, Magnitude(v), 16).ptr;
  // to_chars writes lower-case letters.
  for (char* d = digits; d != p; ++d)
    if (*d >= 'a') *d = static_cast<char>(*d - 'a' + 'A');
  *p++ = '#';
  return Pad_Right(buffer, image, static_cast<int>(p - image), Based_Width);
}

int Ours_Scientific(float v, char* buffer) {
  return vesk::textio::Set_Image_Real(v, buffer, 0, 2, 5, 3);
}

int Snprintf_Scientific(float v, char* buffer) {
  return std::snprintf(buffer, 64, "%12.5E", v);
}

int To_Chars_Scientific(float v, char* buffer) {
  char image[24];
  char* end = std::to_chars(image, image + sizeof image, v, std::chars_format::scientific, 5).ptr;
  // A float's exponent has two digits: the letter is four from the end.
  end[-4] = 'E';
  return Pad_Right(buffer, image, static_cast<int>(end - image), Scientific_Width);
}

int Ours_Fixed(float v, char* buffer) {
  return vesk::textio::Set_Image_Real(v, buffer, 0, 2, 2, 0);
}

int Snprintf_Fixed(float v, char* buffer) {
  return std::snprintf(buffer, 64, "%5.2f", v);
}

int To_Chars_Fixed(float v, char* buffer) {
  char image[64];
  const int n = static_cast<int>(
      std::to_chars(image, image + sizeof image, v, std::chars_format::fixed, 2).ptr - image);
  return Pad_Right(buffer, image, n, Fixed_Width);
}

template <class T>
using Builder = int (*)(T, char*);

// The digits as a number; at most 19 of them.
std::uint64_t Number(std::string_view digits) {
  std::uint64_t n = 0;
  for (const char d : digits) n = n * 10 + static_cast<std::uint64_t>(d - '0');
  return n;
}

// Whether another real field differs from ours only by our rules: the same
// characters but for the digits, ours after the eighteenth significant one
// all zeros, and those up to it within a rounding of theirs. Rounded half away
// from zero, a short field's last digit is within one unit of theirs; 18
// digits scaled in extended arithmetic from a large or tiny power of ten
// (a long double's, up to 10^4932) are within 1,000 units of the exact ones.
bool Differs_By_Rule(std::string_view ours, std::string_view theirs) {
  if (ours.size() != theirs.size()) return false;
  const std::size_t e = std::min(ours.find('E'), ours.size());
  if (ours.substr(e) != theirs.substr(e)) return false;
  std::string digits, other;
  for (std::size_t i = 0; i < e; ++i) {
    const bool digit = ours[i] >= '0' && ours[i] <= '9';
    if (digit != (theirs[i] >= '0' && theirs[i] <= '9')) return false;
    if (!digit && ours[i] != theirs[i]) return false;
    if (digit) {
      digits += ours[i];
      other += theirs[i];
    }
  }
  const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size());
  const std::size_t kept = std::min(digits.size(), first + 18);
  if (digits.find_first_not_of('0', kept) != std::string::npos) return false;
  // From the first digit that is not zero in either: a carry may make one.
  const std::size_t from = std::min(first, std::min(other.find_first_not_of('0'), other.size()));
  if (kept - from > 19) return false;
  const std::uint64_t a = Number(std::string_view(digits).substr(from, kept - from));
  const std::uint64_t b = Number(std::string_view(other).substr(from, kept - from));
  const std::uint64_t units = a > b ? a - b : b - a;
  return units <= (kept - first == 18 ? 1000 : 1);
}

// How a contender's fields compare with ours over a value set.
template <class T>
struct Comparison {
  std::vector<bool> by_rule;  // the values whose fields differ by our rules
  std::string error;          // the first other difference, if any
};

template <class T>
Comparison<T> Compare(const std::vector<T>& values, Builder<T> ours, Builder<T> build) {
  Comparison<T> result;
  result.by_rule.resize(values.size());
  static char expected[Buffer_Length], got[Buffer_Length];
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string_view mine(expected, static_cast<std::size_t>(ours(values[i], expected)));
    const std::string_view theirs(got, static_cast<std::size_t>(build(values[i], got)));
    if (mine == theirs) continue;
    if (std::is_floating_point_v<T> && Differs_By_Rule(mine, theirs)) {
      result.by_rule[i] = true;
    } else if (result.error.empty()) {
      result.error = "field differs from ours for " + std::to_string(values[i]) + ": \"" +
                     std::string(theirs.substr(0, 60)) + "\", ours \"" +
                     std::string(mine.substr(0, 60)) + "\"";
    }
  }
  return result;
}

template <class T>
void Build_Fields(benchmark::State& state, const std::vector<T>& values, Builder<T> build,
                  const std::string& error, const std::string& label) {
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  static char buffer[Buffer_Length];
  for (auto _ : state) {
    for (const T v : values) {
      int n = build(v, buffer);
      benchmark::DoNotOptimize(n);
      benchmark::ClobberMemory();
    }
  }
  state.SetLabel(label);
  const auto fields = static_cast<double>(values.size());
  state.counters["per_field"] = benchmark::Counter(
      fields, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <class T>
struct Contender {
  const char* name;
  Builder<T> build;
};

// Registers "<field>/<builder>/<values>" for every builder and value set.
// The first contender is ours, the reference of the others. Each value set
// is timed without the values on which any contender differs by rule.
template <class T>
void Register(const char* field, const std::vector<Contender<T>>& contenders,
              const std::vector<std::pair<const char*, std::vector<T>>>& value_sets) {
  const Builder<T> ours = contenders.front().build;
  for (const auto& [set, values] : value_sets) {
    std::vector<bool> left_out(values.size());
    std::vector<std::string> errors;
    for (const auto& c : contenders) {
      Comparison<T> compared = Compare(values, ours, c.build);
      for (std::size_t i = 0; i < values.size(); ++i)
        left_out[i] = left_out[i] || compared.by_rule[i];
      errors.push_back(compared.error);
    }
    std::vector<T> kept;
    for (std::size_t i = 0; i < values.size(); ++i)
      if (!left_out[i]) kept.push_back(values[i]);
    const std::string label = "left out by rule: " + std::to_string(values.size() - kept.size()) +
                              " of " + std::to_string(values.size());
    for (std::size_t c = 0; c < contenders.size(); ++c) {
      const std::string name = std::string(field) + "/" + contenders[c].name + "/" + set;
      benchmark::RegisterBenchmark(
          name.c_str(),
          [kept, build = contenders[c].build, error = errors[c], label](benchmark::State& state) {
            Build_Fields(state, kept, build, error, label);
          });
    }
  }
}

template <class T>
std::vector<T> Random_Wide(bool fixed, bool whole) {
  return vesk::bench::Random_Wide<T>(fixed, whole, Random_Count);
}

template <class T>
int Wide_Ours(T v, char* buffer, bool fixed) {
  return vesk::textio::Set_Image_Real(v, buffer, 0, 2, fixed ? 2 : 5, fixed ? 0 : 3);
}

template <class T>
int Wide_Snprintf(T v, char* buffer, bool fixed) {
  if constexpr (std::is_same_v<T, long double>) {
    return std::snprintf(buffer, Buffer_Length, fixed ? "%5.2Lf" : "% .5LE", v);
  } else {
    return std::snprintf(buffer, Buffer_Length, fixed ? "%5.2f" : "% .5E", v);
  }
}

template <class T>
int Wide_To_Chars(T v, char* buffer, bool fixed) {
  if (fixed) {
    char* end = std::to_chars(buffer, buffer + Buffer_Length, v, std::chars_format::fixed, 2).ptr;
    const int n = static_cast<int>(end - buffer);
    if (n >= Fixed_Width) return n;
    char image[16];
    std::memcpy(image, buffer, static_cast<std::size_t>(n));
    return Pad_Right(buffer, image, n, Fixed_Width);
  }
  // A blank where the minus sign would go, as "% .5E" writes it; to_chars
  // writes at least two exponent digits, as we do with Exp 3.
  char* out = buffer;
  if (!std::signbit(v)) *out++ = ' ';
  char* end = std::to_chars(out, out + 63, v, std::chars_format::scientific, 5).ptr;
  *std::find(out, end, 'e') = 'E';
  return static_cast<int>(end - buffer);
}

template <class T>
int Wide_Fmt(T v, char* buffer, bool fixed) {
  return static_cast<int>(
      (fixed ? fmt::format_to(buffer, "{:5.2f}", v) : fmt::format_to(buffer, "{: .5E}", v)) -
      buffer);
}

template <class T, bool Fixed, int (*F)(T, char*, bool)>
int Wide(T v, char* buffer) {
  return F(v, buffer, Fixed);
}

template <class T, bool Fixed>
void Register_Wide(const char* field) {
  std::vector<Contender<T>> contenders = {{"Set_Image_Real", Wide<T, Fixed, Wide_Ours<T>>},
                                          {"snprintf", Wide<T, Fixed, Wide_Snprintf<T>>},
                                          {"to_chars", Wide<T, Fixed, Wide_To_Chars<T>>}};
  // {fmt} writes a long double in fixed notation with other digits than it
  // is asked for ("  0.1" for 0.095 with precision 2): no contender there.
  if (!(Fixed && std::is_same_v<T, long double>))
    contenders.push_back({"fmt", Wide<T, Fixed, Wide_Fmt<T>>});
  const std::vector<T> common = Random_Wide<T>(Fixed, false);
  Register<T>(field, contenders, {{"common", common}, {"whole", Random_Wide<T>(Fixed, true)}});
#if defined(__x86_64__) || defined(__i386__)
  // The cost of keeping the caller's mode: with the caller rounding upward,
  // each field loads the builder's control word and then the caller's again.
  // The bytes are those of the caller's own mode, checked first.
  const std::string name = std::string(field) + "/Set_Image_Real_caller_upward/common";
  benchmark::RegisterBenchmark(name.c_str(), [common](benchmark::State& state) {
    constexpr Builder<T> build = Wide<T, Fixed, Wide_Ours<T>>;
    const int rounding = std::fegetround();
    std::string mismatch;
    for (const T v : common) {
      char expected[64], got[64];
      const int n = build(v, expected);
      std::fesetround(FE_UPWARD);
      const int m = build(v, got);
      std::fesetround(rounding);
      if (mismatch.empty() &&
          (n != m || std::memcmp(expected, got, static_cast<std::size_t>(n)) != 0))
        mismatch = "field differs when rounding upward: \"" +
                   std::string(got, static_cast<std::size_t>(m)) + "\"";
    }
    std::fesetround(FE_UPWARD);
    Build_Fields(state, common, build, mismatch, "");
    std::fesetround(rounding);
  });
#endif
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::pair<const char*, std::vector<std::int32_t>>> integers = {
      {"random", Random_Integers()},
      {"4251", std::vector<std::int32_t>(Repeat_Count, Report_Integer)}};
  const std::vector<std::pair<const char*, std::vector<float>>> reals = {
      {"random", Random_Finite_Floats()}, {"2.124", std::vector<float>(Repeat_Count, Report_Real)}};

  Register<std::int32_t>("decimal_w11",
                         {{"Set_Image_Width_Integer", Ours_Decimal},
                          {"snprintf", Snprintf_Decimal},
                          {"to_chars", To_Chars_Decimal}},
                         integers);
  Register<std::int32_t>("base16_w12",
                         {{"Set_Image_Based_Integer", Ours_Based},
                          {"snprintf", Snprintf_Based},
                          {"to_chars", To_Chars_Based}},
                         integers);
  Register<float>("scientific_aft5",
                  {{"Set_Image_Real", Ours_Scientific},
                   {"snprintf", Snprintf_Scientific},
                   {"to_chars", To_Chars_Scientific}},
                  reals);
  Register<float>(
      "fixed_aft2",
      {{"Set_Image_Real", Ours_Fixed}, {"snprintf", Snprintf_Fixed}, {"to_chars", To_Chars_Fixed}},
      reals);

  Register_Wide<double, false>("double_scientific_aft5");
  Register_Wide<double, true>("double_fixed_aft2");
  Register_Wide<long double, false>("long_double_scientific_aft5");
  Register_Wide<long double, true>("long_double_fixed_aft2");

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
