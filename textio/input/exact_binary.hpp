// The value of digits in a base, times a power of that base, rounded once
// to the nearest value of a binary floating-point type, ties to even: exact
// integer arithmetic on fixed buffers, for every base and every type.
// Internal to textio.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "textio/input/literal_scan.hpp"

namespace vesk::textio::detail {

// An unsigned integer of at most Bits bits in 32-bit limbs, least
// significant first. Bits: a value that does not vanish in the widest type
// read (binary128: smallest subnormal 2^-16494) needs a divisor of at most
// 16494 + 3 rounding bits + 3068 bits of digits (767 hexadecimal digits) +
// 115 quotient bits = 19680 bits; 20480 holds it.
class Exact_Integer {
 public:
  static constexpr std::size_t Bits = 20480;
  static constexpr std::size_t Limbs = Bits / 32;

  std::size_t Size() const noexcept { return size_; }
  bool Is_Zero() const noexcept { return size_ == 0; }

  void Set(std::uint32_t V) noexcept {
    size_ = V != 0 ? 1 : 0;
    limb_[0] = V;
  }

  // Only the limbs in use: the rest are never read.
  void Copy(const Exact_Integer& From) noexcept {
    size_ = From.size_;
    for (std::size_t i = 0; i < size_; ++i) limb_[i] = From.limb_[i];
  }

  // this := this * M + A.
  void Multiply_Add(std::uint32_t M, std::uint32_t A) noexcept {
    std::uint64_t carry = A;
    for (std::size_t i = 0; i < size_; ++i) {
      const std::uint64_t t = std::uint64_t{limb_[i]} * M + carry;
      limb_[i] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limb_[size_++] = static_cast<std::uint32_t>(carry);
  }

  std::size_t Bit_Length() const noexcept {
    if (size_ == 0) return 0;
    std::size_t n = (size_ - 1) * 32;
    for (std::uint32_t top = limb_[size_ - 1]; top != 0; top >>= 1) ++n;
    return n;
  }

  bool Bit(std::size_t I) const noexcept {
    return I / 32 < size_ && ((limb_[I / 32] >> (I % 32)) & 1) != 0;
  }

  // Whether any bit below I is set.
  bool Any_Below(std::size_t I) const noexcept {
    for (std::size_t k = 0; k < I / 32 && k < size_; ++k) {
      if (limb_[k] != 0) return true;
    }
    if (I / 32 >= size_ || I % 32 == 0) return false;
    return (limb_[I / 32] & ((std::uint32_t{1} << (I % 32)) - 1)) != 0;
  }

  void Shift_Left(std::size_t N) noexcept {
    if (size_ == 0 || N == 0) return;
    const std::size_t whole = N / 32, part = N % 32;
    std::size_t size = size_ + whole + 1;
    for (std::size_t i = size; i-- > 0;) {
      std::uint64_t v = 0;
      if (i >= whole && i - whole < size_) v = std::uint64_t{limb_[i - whole]} << part;
      if (part != 0 && i >= whole + 1 && i - whole - 1 < size_)
        v |= std::uint64_t{limb_[i - whole - 1]} >> (32 - part);
      limb_[i] = static_cast<std::uint32_t>(v);
    }
    size_ = size;
    Trim();
  }

  void Shift_Right_One() noexcept {
    for (std::size_t i = 0; i < size_; ++i) {
      limb_[i] >>= 1;
      if (i + 1 < size_) limb_[i] |= limb_[i + 1] << 31;
    }
    Trim();
  }

  friend bool operator>=(const Exact_Integer& A, const Exact_Integer& B) noexcept {
    if (A.size_ != B.size_) return A.size_ > B.size_;
    for (std::size_t i = A.size_; i-- > 0;) {
      if (A.limb_[i] != B.limb_[i]) return A.limb_[i] > B.limb_[i];
    }
    return true;
  }

  // this := this - B, for B <= this.
  void Subtract(const Exact_Integer& B) noexcept {
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < size_; ++i) {
      std::int64_t t = std::int64_t{limb_[i]} - borrow - (i < B.size_ ? B.limb_[i] : 0);
      borrow = t < 0 ? 1 : 0;
      limb_[i] = static_cast<std::uint32_t>(t + (borrow << 32));
    }
    Trim();
  }

 private:
  void Trim() noexcept {
    while (size_ > 0 && limb_[size_ - 1] == 0) --size_;
  }

  std::size_t size_ = 0;
  std::uint32_t limb_[Limbs + 2];
};

enum class Rounded_Range : std::uint8_t { In_Range, Overflow };

// Item := the nearest T to Digits[0 .. Count) in Base times Base ** Scale,
// ties to even; zero when it rounds to zero. Overflow when it rounds past
// the largest finite T, Item unchanged then. Count <= Max_Literal.
template <typename T>
Rounded_Range Round_To_Binary(const std::uint8_t* Digits, std::size_t Count, unsigned Base,
                              long Scale, T& Item) noexcept {
  static_assert(std::numeric_limits<T>::radix == 2 && std::numeric_limits<T>::digits <= 113);
  constexpr long P = std::numeric_limits<T>::digits;
  // Exponents of values written 1.f * 2^E.
  constexpr long E_Min = std::numeric_limits<T>::min_exponent - 1;
  constexpr long E_Max = std::numeric_limits<T>::max_exponent - 1;

  // Kept on the stack of the caller's thread: three of them, 7.5 KiB.
  Exact_Integer p, q, d;
  p.Set(0);
  for (std::size_t i = 0; i < Count; ++i) p.Multiply_Add(Base, Digits[i]);
  if (p.Is_Zero()) {
    Item = T(0);
    return Rounded_Range::In_Range;
  }
  // Step 1: where the value lies, within a bit or two, so that hopeless
  // magnitudes are settled before any large power is built.
  const double log2_base = std::log2(static_cast<double>(Base));
  const double low =
      static_cast<double>(p.Bit_Length()) - 1 + static_cast<double>(Scale) * log2_base;
  if (low > static_cast<double>(E_Max) + 2) return Rounded_Range::Overflow;
  if (low + 1 < static_cast<double>(E_Min - P) - 2) {
    Item = T(0);
    return Rounded_Range::In_Range;
  }
  // Step 2: the value as the fraction p / q.
  // The power in steps of the largest power of Base that fits a limb.
  q.Set(1);
  Exact_Integer& scaled = Scale < 0 ? q : p;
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
  // Step 4: the quotient bit by bit, from bit P + 2 down; what is left of p
  // is the remainder.
  constexpr std::size_t Quotient_Bits = P + 3;
  std::uint64_t quotient_high = 0, quotient_low = 0;  // bits 64 .. and 0 .. 63
  d.Copy(q);
  d.Shift_Left(Quotient_Bits - 1);
  for (std::size_t bit = Quotient_Bits; bit-- > 0;) {
    if (p >= d) {
      p.Subtract(d);
      if (bit >= 64) {
        quotient_high |= std::uint64_t{1} << (bit - 64);
      } else {
        quotient_low |= std::uint64_t{1} << bit;
      }
    }
    d.Shift_Right_One();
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
    Item = T(0);
    return Rounded_Range::In_Range;
  }
  if (m_length - 1 + drop - s > E_Max) return Rounded_Range::Overflow;
  // Both halves are exact in T, and so is their sum: it has at most P bits.
  T value = static_cast<T>(m_high) * static_cast<T>(18446744073709551616.0L);
  value += static_cast<T>(m_low);
  Item = std::ldexp(value, static_cast<int>(drop - s));
  return Rounded_Range::In_Range;
}

}  // namespace vesk::textio::detail
