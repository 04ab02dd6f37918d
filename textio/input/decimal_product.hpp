// The nearest float or double to a decimal significand of at most 19
// digits times a power of ten, from one or two 64 x 64-bit products with
// the power of five truncated to 128 bits (powers_of_five.hpp): the
// truncation puts the true product a little above the one computed, never
// below, so the bits past the last kept one decide the rounding unless
// they lie within that little of halfway. There, and past the range,
// the caller rounds otherwise. Integer arithmetic only: the unit's mode
// plays no part. Internal to textio.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "textio/input/powers_of_five.hpp"
#include "textio/real/wide_integer.hpp"

namespace vesk::textio::detail {

// Value: the nearest T to Significand * 10^Scale, ties to even, zero where
// it rounds to zero. False where that is past the largest finite T, below
// half the least subnormal, or too near halfway for the product to tell.
template <typename T>
[[gnu::always_inline]] inline bool Nearest_Of_Product(std::uint64_t Significand, long Scale,
                                                      T& Value) noexcept {
  static_assert(std::is_same_v<T, float> || std::is_same_v<T, double>);
  using Bits = std::conditional_t<std::is_same_v<T, float>, std::uint32_t, std::uint64_t>;
  static_assert(std::numeric_limits<T>::is_iec559 && sizeof(Bits) == sizeof(T));
  constexpr int Digits = std::numeric_limits<T>::digits;
  constexpr long Bias = std::numeric_limits<T>::max_exponent - 1;
  if (Significand == 0) {
    Value = T(0);
    return true;
  }
  if (Scale < Least_Power_Of_Five || Scale > Greatest_Power_Of_Five) return false;
  const Power_Of_Five& power = Powers_Of_Five[Scale - Least_Power_Of_Five];
  const int leading_zeros = std::countl_zero(Significand);
  const std::uint64_t m = Significand << leading_zeros;
  // 10^Scale = 5^Scale * 2^Scale; m * 5^Scale's high word lies in
  // [2^62, 2^64): its leading one at bit 62 + Upper.
  const long base = ((Scale * 152170) >> 16) + Scale + 63 - leading_zeros + Bias;
  Wide product = Multiply_Wide(m, power.High);
  // The bits of the high word dropped below the kept ones, and the biased
  // exponent; a subnormal keeps fewer bits, at the least exponent.
  long exponent = 0;
  const auto drop_of = [&](std::uint64_t High) noexcept {
    const auto upper = static_cast<long>(High >> 63);
    long drop = 63 - Digits + upper;
    exponent = base + upper;
    if (exponent < 1) {
      drop += 1 - exponent;
      exponent = 1;
    }
    return drop;
  };
  long drop = drop_of(product.High);
  if (drop >= 64) return false;
  std::uint64_t half = std::uint64_t{1} << (drop - 1);
  std::uint64_t below = product.High & ((half << 1) - 1);
  // The low half of the power adds less than one to the high word: it can
  // matter only where the dropped bits are halfway, one short of it, all
  // ones (a carry) or none.
  if (((below + 1) & (half - 1)) <= 1) {
    const Wide low = Multiply_Wide(m, power.Low);
    product.Low += low.High;
    if (product.Low < low.High) ++product.High;
    drop = drop_of(product.High);
    if (drop >= 64) return false;
    half = std::uint64_t{1} << (drop - 1);
    below = product.High & ((half << 1) - 1);
    // The true product lies below the one computed plus two in the low
    // word's last place.
    if ((below == half && product.Low == 0) ||
        (below == half - 1 && product.Low == ~std::uint64_t{0}))
      return false;
  }
  // Halfway is ruled out: the first dropped bit says which way.
  const std::uint64_t kept = (product.High >> drop) + ((product.High >> (drop - 1)) & 1);
  // A carry out of the kept bits steps the exponent, as it should.
  const std::uint64_t bits = (static_cast<std::uint64_t>(exponent - 1) << (Digits - 1)) + kept;
  if (bits >= static_cast<std::uint64_t>(2 * Bias + 1) << (Digits - 1)) return false;
  Value = std::bit_cast<T>(static_cast<Bits>(bits));
  return true;
}

}  // namespace vesk::textio::detail
