// The real values the benchmarks time: a mantissa in 1 .. 10 times a power
// of ten, either sign. "whole" covers the type's every exponent, subnormals
// included; "common" 10^-30 .. 10^30 for scientific notation and 10^-2 ..
// 10^6 for fixed. The same seeds everywhere, so that the benchmarks time the
// same values.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <vector>

namespace vesk::bench {

template <class T>
std::vector<T> Random_Wide(bool fixed, bool whole, std::size_t count) {
  using Limits = std::numeric_limits<T>;
  std::mt19937_64 random(whole ? 21 : 11);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  const int lowest = whole ? Limits::min_exponent10 - Limits::digits10 : fixed ? -2 : -30;
  const int highest = whole ? Limits::max_exponent10 - 1 : fixed ? 5 : 30;
  std::uniform_int_distribution<int> exponent(lowest, highest);
  std::vector<T> values(count);
  for (T& v : values) {
    v = static_cast<T>(mantissa(random)) * static_cast<T>(std::pow(10.0L, exponent(random)));
    if (random() & 1) v = -v;
  }
  return values;
}

}  // namespace vesk::bench
