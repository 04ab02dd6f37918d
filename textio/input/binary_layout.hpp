// A positive binary floating-point value built from its significand and
// exponent by its bits, for the two long double layouts of 15-bit exponent:
// the x87 80-bit format (explicit leading bit, little-endian, padded to 12
// or 16 bytes) and binary128 (either byte order). Other types and layouts
// are left to the caller's arithmetic. Internal to textio.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

namespace vesk::textio::detail {

template <typename T>
inline constexpr bool Layout_Known = std::numeric_limits<T>::max_exponent == 16384 &&
                                     ((std::numeric_limits<T>::digits == 64 &&
                                       std::endian::native == std::endian::little &&
                                       (sizeof(T) == 12 || sizeof(T) == 16)) ||
                                      (std::numeric_limits<T>::digits == 113 && sizeof(T) == 16));

// High * 2^64 + Low times 2^Exponent, of P bits where the leading one is
// set (a normal value) or below P bits at the subnormals' exponent; in range.
template <typename T>
T From_Layout(std::uint64_t High, std::uint64_t Low, long Exponent) noexcept {
  static_assert(Layout_Known<T>);
  constexpr long P = std::numeric_limits<T>::digits;
  constexpr long Bias = 16383;
  std::array<unsigned char, sizeof(T)> bytes{};
  if constexpr (P == 64) {
    const bool normal = Low >> 63 != 0;
    const auto biased = static_cast<std::uint16_t>(normal ? Exponent + P - 1 + Bias : 0);
    std::memcpy(bytes.data(), &Low, 8);
    std::memcpy(bytes.data() + 8, &biased, 2);
  } else {
    const bool normal = High >> 48 != 0;
    const auto biased = static_cast<std::uint64_t>(normal ? Exponent + P - 1 + Bias : 0);
    const std::uint64_t top = (biased << 48) | (High & ((std::uint64_t{1} << 48) - 1));
    const bool little = std::endian::native == std::endian::little;
    std::memcpy(bytes.data() + (little ? 0 : 8), &Low, 8);
    std::memcpy(bytes.data() + (little ? 8 : 0), &top, 8);
  }
  return std::bit_cast<T>(bytes);
}

}  // namespace vesk::textio::detail
