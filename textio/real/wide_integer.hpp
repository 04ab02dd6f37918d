// 128-bit unsigned arithmetic on 64-bit halves for the software extended
// arithmetic: 64 x 64 -> 128 products and 128 / 64 divisions. The compiler's
// 128-bit integer does the products where it has one, unless VESK_NO_INT128
// asks for the portable code. Internal to textio.
#pragma once

#include <bit>
#include <cstdint>

namespace vesk::textio::detail {

// A 128-bit unsigned value as two halves.
struct Wide {
  std::uint64_t High;
  std::uint64_t Low;
};

#if defined(__SIZEOF_INT128__) && !defined(VESK_NO_INT128)
__extension__ typedef unsigned __int128 Uint128;
#endif

// 64 x 64 -> 128 from four 32 x 32 -> 64 products.
constexpr Wide Multiply_Wide_Portable(std::uint64_t a, std::uint64_t b) noexcept {
  const std::uint64_t a_lo = a & 0xFFFF'FFFF, a_hi = a >> 32;
  const std::uint64_t b_lo = b & 0xFFFF'FFFF, b_hi = b >> 32;
  const std::uint64_t lo_lo = a_lo * b_lo;
  const std::uint64_t hi_lo = a_hi * b_lo;
  const std::uint64_t lo_hi = a_lo * b_hi;
  const std::uint64_t hi_hi = a_hi * b_hi;
  // The middle sum cannot overflow: each term is below 2^64 - 2^33 + 1 and
  // only the top half of lo_lo joins them.
  const std::uint64_t middle = (lo_lo >> 32) + (hi_lo & 0xFFFF'FFFF) + lo_hi;
  return {hi_hi + (hi_lo >> 32) + (middle >> 32), (middle << 32) | (lo_lo & 0xFFFF'FFFF)};
}

constexpr Wide Multiply_Wide(std::uint64_t a, std::uint64_t b) noexcept {
#if defined(__SIZEOF_INT128__) && !defined(VESK_NO_INT128)
  const Uint128 product = static_cast<Uint128>(a) * b;
  return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
  return Multiply_Wide_Portable(a, b);
#endif
}

struct Quotient {
  std::uint64_t Value;
  std::uint64_t Remainder;
};

// (high, low) / d for any d != 0 with high < d, so that the quotient fits in
// 64 bits: schoolbook division by 32-bit digits on a normalised divisor. The
// hot path never comes here; it builds the reciprocals that it divides with.
constexpr Quotient Divide_Wide_Portable(std::uint64_t high, std::uint64_t low,
                                        std::uint64_t d) noexcept {
  constexpr std::uint64_t base = std::uint64_t{1} << 32;
  const int shift = std::countl_zero(d);
  d <<= shift;
  if (shift != 0) {
    high = (high << shift) | (low >> (64 - shift));
    low <<= shift;
  }
  const std::uint64_t d1 = d >> 32, d0 = d & 0xFFFF'FFFF;
  const std::uint64_t n1 = low >> 32, n0 = low & 0xFFFF'FFFF;

  // One 32-bit quotient digit of (u / 2^32 : n) / d, with u < d.
  auto digit = [&](std::uint64_t u, std::uint64_t n, std::uint64_t& rest) {
    std::uint64_t q = u / d1;
    std::uint64_t r = u - q * d1;
    while (q >= base || q * d0 > ((r << 32) | n)) {
      --q;
      r += d1;
      if (r >= base) break;
    }
    rest = ((u << 32) | n) - q * d;
    return q;
  };
  std::uint64_t r1 = 0, r0 = 0;
  const std::uint64_t q1 = digit(high, n1, r1);
  const std::uint64_t q0 = digit(r1, n0, r0);
  return {(q1 << 32) | q0, r0 >> shift};
}

// The reciprocal of a normalised divisor d (top bit set) for
// Divide_By_Reciprocal: floor((2^128 - 1) / d) - 2^64.
constexpr std::uint64_t Reciprocal(std::uint64_t d) noexcept {
  return Divide_Wide_Portable(~d, ~std::uint64_t{0}, d).Value;
}

// (high, low) / d with high < d, d normalised, v = Reciprocal(d): two
// products and at most two corrections (Moller and Granlund, "Improved
// division by invariant integers", 2011).
constexpr Quotient Divide_By_Reciprocal(std::uint64_t high, std::uint64_t low, std::uint64_t d,
                                        std::uint64_t v) noexcept {
  Wide q = Multiply_Wide(v, high);
  q.Low += low;
  q.High += high + (q.Low < low ? 1 : 0);
  ++q.High;
  std::uint64_t r = low - q.High * d;
  if (r > q.Low) {
    --q.High;
    r += d;
  }
  if (r >= d) [[unlikely]] {
    ++q.High;
    r -= d;
  }
  return {q.High, r};
}

}  // namespace vesk::textio::detail
