// The value of digits in a base, times a power of that base, rounded once
// to the nearest value of a binary floating-point type, ties to even, for
// every base and every type: decimal digits by the estimate and the exact
// comparison of decimal_binary.hpp, the other bases by an exact quotient
// taken bit by bit on fixed buffers. Internal to textio.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "textio/input/binary_layout.hpp"
#include "textio/input/decimal_binary.hpp"
#include "textio/input/exact_integer.hpp"
#include "textio/input/literal_scan.hpp"

namespace vesk::textio::detail {

// log2 of each base, to well within the bit or two of the first estimate:
// no call into the maths library on the deep frame below.
inline constexpr double Log2_Of_Base[17] = {0,
                                            0,
                                            1.0,
                                            1.584962500721156,
                                            2.0,
                                            2.321928094887362,
                                            2.584962500721156,
                                            2.807354922057604,
                                            3.0,
                                            3.169925001442312,
                                            3.321928094887362,
                                            3.4594316186372973,
                                            3.584962500721156,
                                            3.700439718141092,
                                            3.807354922057604,
                                            3.9068905956085187,
                                            4.0};

// The exact rounding of Round_To_Binary for bases other than 10, on buffers
// that are gone from the stack before its caller goes on (to build the T,
// or to raise a failure).
template <typename T>
[[gnu::noinline]] Rounded_Value Round_Exactly(const std::uint8_t* Digits, std::size_t Count,
                                              unsigned Base, long Scale) noexcept {
  static_assert(std::numeric_limits<T>::radix == 2 && std::numeric_limits<T>::digits <= 113);
  constexpr long P = std::numeric_limits<T>::digits;
  // Exponents of values written 1.f * 2^E.
  constexpr long E_Min = std::numeric_limits<T>::min_exponent - 1;
  constexpr long E_Max = std::numeric_limits<T>::max_exponent - 1;

  // Two of them, on the stack of the caller's thread: 0.8 KiB for a float,
  // 1.1 KiB for a double, 4.9 KiB for the 80-bit format.
  Exact_Integer<Exact_Bits<T>> p, q;
  p.Set(0);
  for (std::size_t i = 0; i < Count; ++i) p.Multiply_Add(Base, Digits[i]);
  if (p.Is_Zero()) {
    return {};
  }
  // Step 1: where the value lies, within a bit or two, so that hopeless
  // magnitudes are settled before any large power is built.
  const double log2_base = Log2_Of_Base[Base];
  const double low =
      static_cast<double>(p.Bit_Length()) - 1 + static_cast<double>(Scale) * log2_base;
  if (low > static_cast<double>(E_Max) + 2) return {Rounded_Range::Overflow};
  if (low + 1 < static_cast<double>(E_Min - P) - 2) {
    return {};
  }
  // Step 2: the value as the fraction p / q.
  // The power in steps of the largest power of Base that fits a limb.
  q.Set(1);
  auto& scaled = Scale < 0 ? q : p;
  std::uint32_t step = Base;
  long step_power = 1;
  while (std::uint64_t{step} * Base <= 0xFFFFFFFFu) {
    step *= Base;
    ++step_power;
  }
  for (long left = Scale < 0 ? -Scale : Scale; left > 0; left -= step_power) {
    if (left < step_power) {
      for (; left > 0; --left) scaled.Multiply_Add(Base, 0);
      break;
    }
    scaled.Multiply_Add(step, 0);
  }
  // Step 3: scaled by 2^s so that the quotient has P + 1 or P + 2 bits.
  const long e0 = static_cast<long>(p.Bit_Length()) - static_cast<long>(q.Bit_Length());
  const long s = P + 1 - e0;
  if (s >= 0) {
    p.Shift_Left(static_cast<std::size_t>(s));
  } else {
    q.Shift_Left(static_cast<std::size_t>(-s));
  }
  // Step 4: the quotient bit by bit, from bit P + 2 down. Bit i is set when
  // what is left of p is at least q * 2^i; rather than a shifted copy of q,
  // q itself is shifted up once and what is left is doubled at each bit,
  // so that at the end it is the remainder times 2^(P + 2).
  constexpr std::size_t Quotient_Bits = P + 3;
  std::uint64_t quotient_high = 0, quotient_low = 0;  // bits 64 .. and 0 .. 63
  q.Shift_Left(Quotient_Bits - 1);
  for (std::size_t bit = Quotient_Bits; bit-- > 0;) {
    if (p >= q) {
      p.Subtract(q);
      if (bit >= 64) {
        quotient_high |= std::uint64_t{1} << (bit - 64);
      } else {
        quotient_low |= std::uint64_t{1} << bit;
      }
    }
    if (bit > 0) p.Shift_Left(1);
  }
  const bool sticky = !p.Is_Zero();
  auto quotient_bit = [&](long I) {
    if (I < 0) return false;
    return I >= 64 ? ((quotient_high >> (I - 64)) & 1) != 0 : ((quotient_low >> I) & 1) != 0;
  };
  long length = 0;
  for (long i = static_cast<long>(Quotient_Bits) - 1; i >= 0; --i) {
    if (quotient_bit(i)) {
      length = i + 1;
      break;
    }
  }
  // Step 5: the value is quotient * 2^-s, of exponent E; below E_Min fewer
  // bits are kept (a subnormal, or nothing at all).
  const long E = length - 1 - s;
  const long keep = E >= E_Min ? P : P - (E_Min - E);
  const long drop = length - keep;  // at least 1
  std::uint64_t m_high = 0, m_low = 0;
  for (long i = length - 1; i >= drop && i >= 0; --i) {
    m_high = (m_high << 1) | (m_low >> 63);
    m_low = (m_low << 1) | (quotient_bit(i) ? 1 : 0);
  }
  const bool half = quotient_bit(drop - 1);
  bool below = sticky;
  for (long i = drop - 2; i >= 0 && !below; --i) below = quotient_bit(i);
  if (half && (below || (m_low & 1) != 0)) {
    if (++m_low == 0) ++m_high;
  }
  // A carry out of the kept bits makes the value the next power of two,
  // still exact; past E_Max it no longer exists.
  long m_length = 0;
  for (std::uint64_t v = m_high; v != 0; v >>= 1) ++m_length;
  if (m_high == 0) {
    for (std::uint64_t v = m_low; v != 0; v >>= 1) ++m_length;
  } else {
    m_length += 64;
  }
  if (m_length == 0) {
    return {};
  }
  if (m_length - 1 + drop - s > E_Max) return {Rounded_Range::Overflow};
  return {Rounded_Range::In_Range, false, m_high, m_low, drop - s};
}

// The T of a rounded value in range and not zero.
template <typename T>
T Binary_Of(const Rounded_Value& Rounded) noexcept {
  if constexpr (Layout_Known<T>) {
    return From_Layout<T>(Rounded.High, Rounded.Low, Rounded.Exponent);
  }
  // Both halves are exact in T, and so is their sum: it has at most P bits.
  T value = static_cast<T>(Rounded.High) * static_cast<T>(18446744073709551616.0L);
  value += static_cast<T>(Rounded.Low);
  return std::ldexp(value, static_cast<int>(Rounded.Exponent));
}

// Item := the nearest T to Digits[0 .. Count) in Base times Base ** Scale,
// ties to even; zero when it rounds to zero. Overflow when it rounds past
// the largest finite T, Item unchanged then. Count <= Max_Literal.
template <typename T>
Rounded_Range Round_To_Binary(const std::uint8_t* Digits, std::size_t Count, unsigned Base,
                              long Scale, T& Item) noexcept {
  Rounded_Value rounded;
  if (Base == 10) {
    if (Round_Decimal(Digits, Count, Scale, Item, rounded)) return Rounded_Range::In_Range;
  } else {
    rounded = Round_Exactly<T>(Digits, Count, Base, Scale);
  }
  if (rounded.Range == Rounded_Range::Overflow) return Rounded_Range::Overflow;
  if (rounded.Zero) {
    Item = T(0);
    return Rounded_Range::In_Range;
  }
  Item = Binary_Of<T>(rounded);
  return Rounded_Range::In_Range;
}

}  // namespace vesk::textio::detail
