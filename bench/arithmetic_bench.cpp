// The real builder on the x87 unit beside the same builder on the software
// extended arithmetic, in one process: the two instances of the builder's
// template, each behind a call that is not inlined, over the same values,
// so that their ratio is measured with the rounds interleaved instead of in
// two runs. Each value's two images are compared first; a difference is an
// error. x86 only (where both paths exist).
//
//   taskset -c CORE vesk_arithmetic_bench --benchmark_repetitions=9
//       --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "random_values.hpp"
#include "textio/real/hardware_extended.hpp"
#include "textio/real/real_image.hpp"
#include "textio/real/software_extended.hpp"

namespace {

namespace d = vesk::textio::detail;

constexpr std::size_t Value_Count = 4096;
constexpr std::size_t Buffer_Length = 8192;

struct Format {
  const char* Name;
  int Fore, Aft, Exp;
};

constexpr Format Scientific = {"scientific_aft5", 2, 5, 3};
constexpr Format Fixed = {"fixed_aft2", 2, 2, 0};
constexpr Format Long_Scientific = {"scientific_aft16", 2, 16, 3};

template <d::Extended_Arithmetic X, class T>
[[gnu::noinline]] int Image(T v, char* buffer, const Format& f) {
  return d::Build_Real_Image<X>(v, buffer, 0, f.Fore, f.Aft, f.Exp);
}

// As field_bench draws them.
template <class T>
std::vector<T> Values(bool fixed, bool whole) {
  return vesk::bench::Random_Wide<T>(fixed, whole, Value_Count);
}

// Floats uniform over the finite bit patterns, as field_bench's "random".
std::vector<float> Float_Values() {
  std::mt19937 bits(20261221);
  std::vector<float> values;
  while (values.size() < Value_Count) {
    const std::uint32_t pattern = static_cast<std::uint32_t>(bits());
    if ((pattern & 0x7F80'0000U) != 0x7F80'0000U) {
      float v;
      std::memcpy(&v, &pattern, sizeof v);
      values.push_back(v);
    }
  }
  return values;
}

template <class T>
std::string First_Difference(const std::vector<T>& values, const Format& f) {
  static char hard[Buffer_Length], soft[Buffer_Length];
  for (const T v : values) {
    const int n = Image<d::Hardware_Extended>(v, hard, f);
    const int m = Image<d::Software_Extended>(v, soft, f);
    if (n != m || std::memcmp(hard, soft, static_cast<std::size_t>(n)) != 0)
      return "images differ: x87 \"" + std::string(hard, static_cast<std::size_t>(n)) +
             "\", software \"" + std::string(soft, static_cast<std::size_t>(m)) + "\"";
  }
  return "";
}

template <d::Extended_Arithmetic X, class T>
void Build_All(benchmark::State& state, const std::vector<T>& values, const Format& f,
               const std::string& error) {
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  static char buffer[Buffer_Length];
  for (auto _ : state) {
    for (const T v : values) {
      int n = Image<X>(v, buffer, f);
      benchmark::DoNotOptimize(n);
      benchmark::ClobberMemory();
    }
  }
  state.counters["per_field"] = benchmark::Counter(
      static_cast<double>(values.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// "<type>_<format>/<x87|software>/<values>"
template <class T>
void Register(const char* type, const Format& f, const char* set, std::vector<T> values) {
  const std::string error = First_Difference(values, f);
  const std::string stem = std::string(type) + "_" + f.Name + "/";
  benchmark::RegisterBenchmark((stem + "x87/" + set).c_str(),
                               [values, f, error](benchmark::State& state) {
                                 Build_All<d::Hardware_Extended>(state, values, f, error);
                               });
  benchmark::RegisterBenchmark((stem + "software/" + set).c_str(),
                               [values, f, error](benchmark::State& state) {
                                 Build_All<d::Software_Extended>(state, values, f, error);
                               });
}

}  // namespace

int main(int argc, char** argv) {
  Register("float", Scientific, "random", Float_Values());
  Register("float", Fixed, "random", Float_Values());
  for (const Format* f : {&Scientific, &Long_Scientific, &Fixed}) {
    const bool fixed = f->Exp == 0;
    Register("double", *f, "common", Values<double>(fixed, false));
    Register("double", *f, "whole", Values<double>(fixed, true));
    Register("long_double", *f, "common", Values<long double>(fixed, false));
    Register("long_double", *f, "whole", Values<long double>(fixed, true));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
