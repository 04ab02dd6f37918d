// A real value in the terms of the 80-bit extended format: what the real
// builder formats, whatever the caller's type. Internal to textio.
#pragma once

#include <cstdint>

namespace vesk::textio::detail {

// The format's fields: a sign, a 15-bit biased exponent (bias 16383) and a
// 64-bit significand whose leading bit is explicit. A biased exponent of 0
// holds zero and the subnormals (Significand * 2^-16445), one of 0x7FFF the
// infinities (Significand 2^63) and the NaNs.
struct Extended_Value {
  std::uint64_t Significand;
  int Biased_Exponent;
  bool Negative;
};

inline constexpr int Extended_Bias = 16383;
inline constexpr int Extended_Special_Exponent = 0x7FFF;

}  // namespace vesk::textio::detail
