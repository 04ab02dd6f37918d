// One field built into a buffer: our image builders against the C library
// and the C++ standard library making the same field. Each benchmark runs
// over a precomputed set of values; `per_field` is the time of one field.
#include <benchmark/benchmark.h>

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

#if defined(__x86_64__) || defined(__i386__)
#include "textio/real/hardware_extended.hpp"
#endif
#include <fmt/format.h>

#include <vesk/textio/integer_images.hpp>
#include <vesk/textio/real_fields.hpp>

#include "textio/real/real_image.hpp"
#include "textio/real/software_extended.hpp"

namespace {

namespace detail = vesk::textio::detail;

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

template <class Arithmetic>
int Template_Scientific(float v, char* buffer) {
  return detail::Build_Real_Image<Arithmetic>(v, buffer, 0, 2, 5, 3);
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

template <class Arithmetic>
int Template_Fixed(float v, char* buffer) {
  return detail::Build_Real_Image<Arithmetic>(v, buffer, 0, 2, 2, 0);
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

// Every contender must make a field comparable to ours: the same bytes, or
// for the C and C++ libraries' reals the same length (their last digit may
// differ: they round the exact value, we the extended one).
template <class T>
std::string Mismatch(const std::vector<T>& values, Builder<T> ours, Builder<T> build, bool exact) {
  char expected[detail::Image_Buffer_Length];
  char got[detail::Image_Buffer_Length];
  for (const T v : values) {
    const int n = ours(v, expected);
    const int m = build(v, got);
    if (n != m || (exact && std::memcmp(expected, got, static_cast<std::size_t>(n)) != 0))
      return "field differs from ours for " + std::to_string(v) + ": \"" +
             std::string(got, static_cast<std::size_t>(m)) + "\"";
  }
  return {};
}

template <class T>
void Build_Fields(benchmark::State& state, const std::vector<T>& values, Builder<T> build,
                  std::string_view mismatch) {
  if (!mismatch.empty()) {
    state.SkipWithError(std::string(mismatch).c_str());
    return;
  }
  char buffer[detail::Image_Buffer_Length];
  for (auto _ : state) {
    for (const T v : values) {
      int n = build(v, buffer);
      benchmark::DoNotOptimize(n);
      benchmark::ClobberMemory();
    }
  }
  const auto fields = static_cast<double>(values.size());
  state.counters["per_field"] = benchmark::Counter(
      fields, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <class T>
struct Contender {
  const char* name;
  Builder<T> build;
  bool same_bytes;
};

// Registers "<field>/<builder>/<values>" for every builder and value set.
// The first contender is the reference of the others.
template <class T>
void Register(const char* field, const std::vector<Contender<T>>& contenders,
              const std::vector<std::pair<const char*, std::vector<T>>>& value_sets) {
  const Builder<T> ours = contenders.front().build;
  for (const auto& value_set : value_sets) {
    const std::vector<T>& values = value_set.second;
    for (const auto& c : contenders) {
      const std::string name = std::string(field) + "/" + c.name + "/" + value_set.first;
      const std::string mismatch =
          c.build == ours ? std::string() : Mismatch(values, ours, c.build, c.same_bytes);
      benchmark::RegisterBenchmark(name.c_str(),
                                   [values, build = c.build, mismatch](benchmark::State& state) {
                                     Build_Fields(state, values, build, mismatch);
                                   })
          // With repetitions: the fastest run is the one least disturbed by
          // the rest of the machine.
          ->ComputeStatistics("min", [](const std::vector<double>& runs) {
            return *std::min_element(runs.begin(), runs.end());
          });
    }
  }
}

// Double and long double: scientific with Aft 5 over random exponents of
// the whole double range, fixed with Aft 2 over 10^-2 .. 10^6.
template <class T>
std::vector<T> Random_Wide(bool fixed) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(fixed ? -2 : -300, fixed ? 5 : 300);
  std::vector<T> values(Random_Count);
  for (T& v : values) {
    v = static_cast<T>(mantissa(random)) * static_cast<T>(std::pow(10.0L, exponent(random)));
    if (random() & 1) v = -v;
  }
  return values;
}

template <class T, class Arithmetic>
int Wide_Template(T v, char* buffer, bool fixed) {
  return detail::Build_Real_Image<Arithmetic>(v, buffer, 0, 2, fixed ? 2 : 5, fixed ? 0 : 3);
}

template <class T>
int Wide_Snprintf(T v, char* buffer, bool fixed) {
  if constexpr (std::is_same_v<T, long double>) {
    return std::snprintf(buffer, 64, fixed ? "%5.2Lf" : "% .5LE", v);
  } else {
    return std::snprintf(buffer, 64, fixed ? "%5.2f" : "% .5E", v);
  }
}

template <class T>
int Wide_To_Chars(T v, char* buffer, bool fixed) {
  if (fixed) {
    char image[64];
    char* end = std::to_chars(image, image + sizeof image, v, std::chars_format::fixed, 2).ptr;
    return Pad_Right(buffer, image, static_cast<int>(end - image), Fixed_Width);
  }
  // A blank where the minus sign would go, as "% .5E" writes it: with a
  // three-digit exponent the field is 13 characters.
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

// Keeps the values on which every contender writes our bytes, and says how
// many were dropped: the 18-digit rule against exact expansions, and exact
// ties, which we round up and the libraries to even.
template <class T>
std::vector<T> Agreed(const char* name, const std::vector<T>& values,
                      const std::vector<Builder<T>>& builders) {
  std::vector<T> kept;
  char expected[detail::Image_Buffer_Length_Of<long double>],
      got[detail::Image_Buffer_Length_Of<long double>];
  for (const T v : values) {
    const int n = builders.front()(v, expected);
    bool same = true;
    for (const auto& b : builders) {
      const int m = b(v, got);
      same = same && m == n && std::memcmp(expected, got, static_cast<std::size_t>(n)) == 0;
    }
    if (same) kept.push_back(v);
  }
  std::fprintf(stderr, "%s: %zu of %zu values differ between the contenders, left out\n", name,
               values.size() - kept.size(), values.size());
  return kept;
}

template <class T, bool Fixed>
void Register_Wide(const char* field) {
#if defined(__x86_64__) || defined(__i386__)
  using Reference = detail::Hardware_Extended;
#else
  using Reference = detail::Software_Extended;
#endif
  std::vector<Contender<T>> contenders = {
      {"Set_Image_Real", Wide<T, Fixed, Wide_Template<T, Reference>>, true},
      {"software", Wide<T, Fixed, Wide_Template<T, detail::Software_Extended>>, true},
      {"snprintf", Wide<T, Fixed, Wide_Snprintf<T>>, true},
      {"to_chars", Wide<T, Fixed, Wide_To_Chars<T>>, true},
      {"fmt", Wide<T, Fixed, Wide_Fmt<T>>, true}};
  std::vector<Builder<T>> builders;
  for (const auto& c : contenders) builders.push_back(c.build);
  const std::vector<T> values = Agreed(field, Random_Wide<T>(Fixed), builders);
  Register<T>(field, contenders, {{"random", values}});
#if defined(__x86_64__) || defined(__i386__)
  // The cost of keeping the caller's mode: with the caller rounding upward,
  // each field loads the builder's control word and then the caller's again.
  // The bytes are those of the caller's own mode, checked first.
  const std::string name = std::string(field) + "/Set_Image_Real_caller_upward/random";
  benchmark::RegisterBenchmark(name.c_str(), [values](benchmark::State& state) {
    constexpr Builder<T> build = Wide<T, Fixed, Wide_Template<T, Reference>>;
    const int rounding = std::fegetround();
    std::string mismatch;
    for (const T v : values) {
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
    Build_Fields(state, values, build, mismatch);
    std::fesetround(rounding);
  })->ComputeStatistics("min", [](const std::vector<double>& runs) {
    return *std::min_element(runs.begin(), runs.end());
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
                         {{"Set_Image_Width_Integer", Ours_Decimal, true},
                          {"snprintf", Snprintf_Decimal, true},
                          {"to_chars", To_Chars_Decimal, true}},
                         integers);
  Register<std::int32_t>("base16_w12",
                         {{"Set_Image_Based_Integer", Ours_Based, true},
                          {"snprintf", Snprintf_Based, true},
                          {"to_chars", To_Chars_Based, true}},
                         integers);
  Register<float>(
      "scientific_aft5",
      {
        {"Set_Image_Real", Ours_Scientific, true},
#if defined(__x86_64__) || defined(__i386__)
            {"hardware", Template_Scientific<detail::Hardware_Extended>, true},
#endif
            {"software", Template_Scientific<detail::Software_Extended>, true},
            {"snprintf", Snprintf_Scientific, false}, {
          "to_chars", To_Chars_Scientific, false
        }
      },
      reals);
  Register<float>(
      "fixed_aft2",
      {
        {"Set_Image_Real", Ours_Fixed, true},
#if defined(__x86_64__) || defined(__i386__)
            {"hardware", Template_Fixed<detail::Hardware_Extended>, true},
#endif
            {"software", Template_Fixed<detail::Software_Extended>, true},
            {"snprintf", Snprintf_Fixed, false}, {
          "to_chars", To_Chars_Fixed, false
        }
      },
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
