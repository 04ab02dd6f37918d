// The caller's real value classified for the real builder: zero, finite,
// infinite or NaN, its sign, and the magnitude of a finite nonzero value in
// a type that the extended arithmetic converts exactly (a float, a double or
// the 80-bit format's fields). Internal to textio.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <limits>

#include "textio/real/extended_value.hpp"

namespace vesk::textio::detail {

// Ordered so that one comparison tells the special values from the others.
enum class Real_Class : std::uint8_t { Finite, Zero, Infinite, NaN };

// Magnitude holds |V| when Class is Finite; otherwise it is not looked at.
template <class M>
struct Classified_Real {
  M Magnitude;
  Real_Class Class;
  bool Negative;
};

inline Classified_Real<float> Classify(float V) noexcept {
  const auto bits = std::bit_cast<std::uint32_t>(V);
  const std::uint32_t magnitude = bits & 0x7FFF'FFFFU;
  const Real_Class c = magnitude - 1 < 0x7F80'0000U - 1 ? Real_Class::Finite
                       : magnitude == 0                 ? Real_Class::Zero
                       : magnitude == 0x7F80'0000U      ? Real_Class::Infinite
                                                        : Real_Class::NaN;
  return {std::bit_cast<float>(magnitude), c, (bits >> 31) != 0};
}

inline Classified_Real<double> Classify(double V) noexcept {
  const auto bits = std::bit_cast<std::uint64_t>(V);
  const bool negative = (bits >> 63) != 0;
  const std::uint64_t magnitude_bits = bits & 0x7FFF'FFFF'FFFF'FFFFU;
  const double magnitude = std::bit_cast<double>(magnitude_bits);
  constexpr std::uint64_t exponent_bits = 0x7FF0'0000'0000'0000U;
  if ((bits & exponent_bits) == exponent_bits)
    return {magnitude, magnitude_bits == exponent_bits ? Real_Class::Infinite : Real_Class::NaN,
            negative};
  return {magnitude, magnitude_bits == 0 ? Real_Class::Zero : Real_Class::Finite, negative};
}

// The 80-bit format's own encodings, from its 64-bit significand and its
// sign and exponent word. Of the encodings that the x87 unit does not make
// itself, it takes a pseudo-denormal (exponent 0, leading bit set) as the
// value it stands for, Significand * 2^-16445, and refuses the others as
// operands (an invalid operation, whose masked result is a NaN): unnormals
// and pseudo-zeros (exponent 1 .. 0x7FFE, leading bit clear), pseudo-NaNs
// and pseudo-infinities (exponent 0x7FFF, leading bit clear). The builder
// does the same: the first is written as its value, the others as NaN.
constexpr Classified_Real<Extended_Value> Classify_X87(std::uint64_t significand,
                                                       std::uint16_t sign_exponent) noexcept {
  const bool negative = (sign_exponent >> 15) != 0;
  const int biased = sign_exponent & 0x7FFF;
  const Extended_Value magnitude{significand, biased, false};
  constexpr std::uint64_t leading = std::uint64_t{1} << 63;
  if (biased == Extended_Special_Exponent)
    return {magnitude, significand == leading ? Real_Class::Infinite : Real_Class::NaN, negative};
  if (biased == 0)
    return {magnitude, significand == 0 ? Real_Class::Zero : Real_Class::Finite, negative};
  return {magnitude, (significand & leading) != 0 ? Real_Class::Finite : Real_Class::NaN, negative};
}

// An IEEE binary128 value, from its two 64-bit halves, rounded to nearest,
// ties to even, to the 80-bit format. The two share the exponent's width and
// bias, so a normal value keeps its exponent and loses 49 bits of its
// 113-bit significand; one that rounds past the largest 80-bit value becomes
// an infinity. A binary128 subnormal, below 2^-16382, becomes the nearest
// 80-bit subnormal (Significand * 2^-16445), the smallest normal value when
// it rounds up to it, or a zero of its sign when it is below half the
// smallest subnormal.
constexpr Classified_Real<Extended_Value> Classify_Binary128(std::uint64_t high,
                                                             std::uint64_t low) noexcept {
  const bool negative = (high >> 63) != 0;
  int biased = static_cast<int>(high >> 48) & 0x7FFF;
  const std::uint64_t fraction_high = high & 0xFFFF'FFFF'FFFFU;  // the top 48 of 112 bits
  constexpr std::uint64_t leading = std::uint64_t{1} << 63;
  if (biased == Extended_Special_Exponent) {
    const bool infinite = fraction_high == 0 && low == 0;
    return {{leading, biased, false}, infinite ? Real_Class::Infinite : Real_Class::NaN, negative};
  }
  if (biased == 0 && fraction_high == 0 && low == 0)
    return {{0, 0, false}, Real_Class::Zero, negative};
  // The 113-bit significand (112 for a subnormal, whose exponent is that of
  // biased 1 as in both formats) as its top 64 bits and the 49 below them.
  const std::uint64_t top_bit = biased == 0 ? 0 : std::uint64_t{1} << 48;
  const std::uint64_t kept = ((top_bit | fraction_high) << 15) | (low >> 49);
  const std::uint64_t dropped = low & ((std::uint64_t{1} << 49) - 1);
  constexpr std::uint64_t half = std::uint64_t{1} << 48;
  const bool up = dropped > half || (dropped == half && (kept & 1) != 0);
  std::uint64_t significand = kept + (up ? 1 : 0);
  if (biased != 0 && significand == 0) {  // carried out of the top bit
    significand = leading;
    ++biased;
    if (biased == Extended_Special_Exponent)
      return {{leading, biased, false}, Real_Class::Infinite, negative};
  } else if (biased == 0 && (significand & leading) != 0) {
    biased = 1;  // rounded up to the smallest normal value
  }
  if (significand == 0) return {{0, 0, false}, Real_Class::Zero, negative};
  return {{significand, biased, false}, Real_Class::Finite, negative};
}

inline constexpr int Long_Double_Digits = std::numeric_limits<long double>::digits;
static_assert(Long_Double_Digits == 53 || Long_Double_Digits == 64 || Long_Double_Digits == 113,
              "long double must be the x87 format, binary128 or a double");

// long double in the platform's format: the x87 format itself, IEEE
// binary128 rounded to it, or a double. A template, so that only the
// platform's branch is compiled.
template <std::same_as<long double> L>
auto Classify(L V) noexcept {
  constexpr int digits = Long_Double_Digits;
  if constexpr (digits == 53) {
    return Classify(static_cast<double>(V));
  } else if constexpr (digits == 64) {
    // The significand in the first 8 bytes, then the sign and exponent word,
    // little-endian as the unit stores it.
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &V, sizeof V);
    std::uint64_t significand;
    std::uint16_t sign_exponent;
    std::memcpy(&significand, bytes, 8);
    std::memcpy(&sign_exponent, bytes + 8, 2);
    return Classify_X87(significand, sign_exponent);
  } else {
    std::uint64_t halves[2];
    std::memcpy(halves, &V, sizeof halves);
    if constexpr (std::endian::native == std::endian::little) {
      return Classify_Binary128(halves[1], halves[0]);
    } else {
      return Classify_Binary128(halves[0], halves[1]);
    }
  }
}

}  // namespace vesk::textio::detail
