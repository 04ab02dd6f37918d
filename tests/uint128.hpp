// An unsigned 128-bit integer for the test models: the compiler's own where
// it has one, else two 64-bit halves with the operations the models use
// (32-bit targets such as i686 have no __int128). Arithmetic is modulo 2^128.
#pragma once

#include <compare>
#include <cstdint>

namespace vesk::test {

#if defined(__SIZEOF_INT128__)

// __extension__ keeps GCC and Clang from warning in pedantic mode about a type outside ISO C++.
__extension__ typedef unsigned __int128 U128;

#else

class U128 {
 public:
  // Implicit, so plain integers mix with U128 in the operators below.
  constexpr U128(std::uint64_t low = 0) noexcept : high_(0), low_(low) {}
  explicit constexpr operator std::uint64_t() const noexcept { return low_; }

  friend constexpr U128 operator+(U128 a, U128 b) noexcept {
    const std::uint64_t low = a.low_ + b.low_;
    // The low sum wrapped exactly when it is below an operand: 2^64 - 1 plus 1 gives 0, so 1
    // carries into the high half.
    return {a.high_ + b.high_ + (low < a.low_ ? 1 : 0), low};
  }
  friend constexpr U128 operator-(U128 a, U128 b) noexcept {
    // Borrows when the low half is too small: 2^64 - 1 gives high 1 - 0 - 1 = 0 and low 2^64 - 1.
    return {a.high_ - b.high_ - (a.low_ < b.low_ ? 1 : 0), a.low_ - b.low_};
  }
  friend constexpr U128 operator*(U128 a, U128 b) noexcept {
    U128 product = Full_Product(a.low_, b.low_);
    // The product of the two high halves weighs 2^128 and drops out; of the cross products only
    // the low 64 bits count.
    product.high_ += a.high_ * b.low_ + a.low_ * b.high_;
    return product;
  }
  friend constexpr U128 operator<<(U128 a, int n) noexcept {
    // A shift of a 64-bit half by 64 is undefined, so 0 must not reach the last line. n has to be
    // 0 to 127.
    if (n == 0) return a;
    if (n >= 64) return {a.low_ << (n - 64), 0};
    return {(a.high_ << n) | (a.low_ >> (64 - n)), a.low_ << n};
  }
  friend constexpr U128 operator>>(U128 a, int n) noexcept {
    if (n == 0) return a;
    if (n >= 64) return {0, a.high_ >> (n - 64)};
    return {a.high_ >> n, (a.low_ >> n) | (a.high_ << (64 - n))};
  }
  friend constexpr U128 operator&(U128 a, U128 b) noexcept {
    return {a.high_ & b.high_, a.low_ & b.low_};
  }
  friend constexpr U128 operator|(U128 a, U128 b) noexcept {
    return {a.high_ | b.high_, a.low_ | b.low_};
  }
  friend constexpr bool operator==(U128 a, U128 b) noexcept = default;
  friend constexpr std::strong_ordering operator<=>(U128 a, U128 b) noexcept {
    return a.high_ != b.high_ ? a.high_ <=> b.high_ : a.low_ <=> b.low_;
  }

  constexpr U128& operator+=(U128 b) noexcept { return *this = *this + b; }
  constexpr U128& operator-=(U128 b) noexcept { return *this = *this - b; }
  constexpr U128& operator*=(U128 b) noexcept { return *this = *this * b; }
  constexpr U128& operator<<=(int n) noexcept { return *this = *this << n; }
  constexpr U128& operator>>=(int n) noexcept { return *this = *this >> n; }
  constexpr U128& operator|=(U128 b) noexcept { return *this = *this | b; }

 private:
  constexpr U128(std::uint64_t high, std::uint64_t low) noexcept : high_(high), low_(low) {}

  // a * b from four 32 x 32 -> 64 products, schoolbook.
  static constexpr U128 Full_Product(std::uint64_t a, std::uint64_t b) noexcept {
    // Each half is below 2^32, so no product of two halves overflows 64 bits.
    const std::uint64_t a0 = a & 0xFFFF'FFFF, a1 = a >> 32;
    const std::uint64_t b0 = b & 0xFFFF'FFFF, b1 = b >> 32;
    const U128 low = a0 * b0, middle_a = a1 * b0, middle_b = a0 * b1;
    // The middle products are widened before the shift, so their upper bits reach the high half.
    // For a = b = 2^32 only a1 * b1 = 1 is left, giving 2^64.
    return low + (middle_a << 32) + (middle_b << 32) + U128{a1 * b1, 0};
  }

  std::uint64_t high_;
  std::uint64_t low_;
};

#endif

}  // namespace vesk::test
