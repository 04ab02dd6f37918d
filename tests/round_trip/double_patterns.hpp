// The double bit patterns that the round trip of reading checks: the edge
// families, where a 17-digit image has the least room to be wrong, and a
// reproducible random sample of all patterns. Shared by round_trip_check and
// literal_input_test.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace vesk::test {

inline std::uint64_t Bits_Of(double V) {
  std::uint64_t bits;
  std::memcpy(&bits, &V, sizeof bits);
  return bits;
}

inline double Double_Of(std::uint64_t Bits) {
  double v;
  std::memcpy(&v, &Bits, sizeof v);
  return v;
}

// The I-th pattern of the random sample: splitmix64, so that any thread can
// start anywhere in it.
inline std::uint64_t Sample_Pattern(std::uint64_t I) {
  std::uint64_t z = I * 0x9E3779B97F4A7C15ULL + 0x2545F4914F6CDD1DULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

struct Double_Family {
  std::string Name;
  std::vector<std::uint64_t> Patterns;  // each with its negative twin
};

namespace detail {

// V and the Ulps finite patterns on each side of it, of both signs.
inline void Add_Around(std::vector<std::uint64_t>& To, double V, int Ulps) {
  constexpr double Top = std::numeric_limits<double>::max();
  double below = V, above = V;
  for (int i = 0; i < Ulps && below > 0; ++i) below = std::nextafter(below, 0.0);
  for (int i = 0; i < Ulps && above < Top; ++i) above = std::nextafter(above, Top);
  for (double d = below;; d = std::nextafter(d, Top)) {
    To.push_back(Bits_Of(d));
    To.push_back(Bits_Of(-d));
    if (d >= above) break;
  }
}

}  // namespace detail

// Ulps: how many neighbours on each side of each edge; Ties: how many exact
// decimal ties for each power of two they are built on.
inline std::vector<Double_Family> Double_Families(int Ulps, int Ties) {
  using detail::Add_Around;
  std::vector<Double_Family> families;
  // The double nearest each power of ten, from 1E-323 (the smallest that is
  // not zero) to 1E+308: where the image's exponent changes.
  Double_Family tens{"powers of ten", {}};
  for (int k = -323; k <= 308; ++k) {
    // strtod: the subnormal ones set ERANGE, which std::stod would throw for.
    Add_Around(tens.Patterns, std::strtod(("1e" + std::to_string(k)).c_str(), nullptr), Ulps);
  }
  families.push_back(std::move(tens));
  // Each power of two: where the spacing of doubles doubles, and a 17-digit
  // image has the least room to spare just above it.
  Double_Family twos{"powers of two", {}};
  for (int k = -1074; k <= 1023; ++k) Add_Around(twos.Patterns, std::ldexp(1.0, k), Ulps);
  families.push_back(std::move(twos));
  Double_Family boundary{"subnormal and normal boundary", {}};
  Add_Around(boundary.Patterns, std::numeric_limits<double>::min(), 4 * Ulps);
  Add_Around(boundary.Patterns, std::numeric_limits<double>::denorm_min(), 4 * Ulps);
  families.push_back(std::move(boundary));
  Double_Family ends{"largest and smallest", {}};
  Add_Around(ends.Patterns, std::numeric_limits<double>::max(), 4 * Ulps);
  ends.Patterns.push_back(Bits_Of(0.0));
  ends.Patterns.push_back(Bits_Of(-0.0));
  families.push_back(std::move(ends));
  // Exact decimal ties: N * 2^-J with N odd has J decimals, the last a 5;
  // with 18 significant digits it lies halfway between two 17-digit images.
  // For each J (5^J must stay below 10^18), odd N below 2^53 spread over
  // those whose product has 18 digits, with their neighbours.
  Double_Family ties{"decimal ties", {}};
  for (int j = 1; j <= 25; ++j) {
    long double five = 1;
    for (int i = 0; i < j; ++i) five *= 5;
    const long double low = std::ceil(1e17L / five), high = std::floor((1e18L - 1) / five);
    const long double top = std::min(high, 9007199254740991.0L);  // 2^53 - 1
    if (low > top) continue;
    for (int i = 0; i < Ties; ++i) {
      const auto span = static_cast<std::uint64_t>(top - low);
      auto n = static_cast<std::uint64_t>(low) +
               Sample_Pattern(static_cast<std::uint64_t>(j * Ties + i)) % (span + 1);
      if (n % 2 == 0) n = n + 1 <= static_cast<std::uint64_t>(top) ? n + 1 : n - 1;
      Add_Around(ties.Patterns, std::ldexp(static_cast<double>(n), -j), 1);
    }
  }
  families.push_back(std::move(ties));
  return families;
}

}  // namespace vesk::test
