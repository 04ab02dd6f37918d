// The arithmetic of the real builder: a positive working value in the 80-bit
// extended format (15-bit exponent, 64-bit significand with an explicit
// leading bit). Every result is rounded to nearest, ties to even, to a 64-bit
// significand; comparisons are exact. The builder is written once against
// this interface; the hardware and the software arithmetic both provide it,
// and must give the same bits for every operation.
#pragma once

#include <concepts>
#include <cstdint>

#include "textio/real/extended_value.hpp"

namespace vesk::textio::detail {

template <class X>
concept Extended_Arithmetic = requires(const X x, float f, double d, Extended_Value e, int k) {
  // Puts the unit into the mode the operations need; called each time the
  // builder starts. A no-op for the software arithmetic.
  { X::Set_Mode() }
  noexcept;
  // Exact conversion of a positive finite nonzero (possibly subnormal) float
  // or double, or of the magnitude of a finite nonzero extended value (its
  // sign is not looked at).
  { X::Of(f) }
  noexcept->std::same_as<X>;
  { X::Of(d) }
  noexcept->std::same_as<X>;
  { X::Of(e) }
  noexcept->std::same_as<X>;
  // x * 10^k and x / 10^k, 0 <= k <= 22 (the powers are exact).
  { x.Times_Power(k) }
  noexcept->std::same_as<X>;
  { x.Over_Power(k) }
  noexcept->std::same_as<X>;
  { x.Plus_Half() }
  noexcept->std::same_as<X>;
  // x < 10^k, exact, 0 <= k <= 22.
  { x.Below_Power(k) }
  noexcept->std::same_as<bool>;
  // The integer part, for x < 2^63.
  { x.Truncated() }
  noexcept->std::same_as<std::uint64_t>;
};

}  // namespace vesk::textio::detail
