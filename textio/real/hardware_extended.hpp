// The real builder's arithmetic on the x87 unit, whose long double is the
// 80-bit extended format itself.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

#include "textio/real/extended_arithmetic.hpp"
#include "textio/real/platform/unit_mode_x86.hpp"

#if !defined(__x86_64__) && !defined(__i386__)
#error "Hardware_Extended needs the x87 unit; build with the software extended arithmetic"
#endif

namespace vesk::textio::detail {

static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "long double must be the 80-bit extended format");

class Hardware_Extended {
 public:
  // The unit's mode, its caller's given back (unit_mode_x86.hpp).
  using Saved_Mode = X87_Mode::Saved;
  static void Set_Mode() noexcept { (void)X87_Mode::Enter(); }
  static Saved_Mode Enter_Mode() noexcept { return X87_Mode::Enter(); }
  static void Leave_Mode(const Saved_Mode& saved) noexcept { X87_Mode::Leave(saved); }

  static Hardware_Extended Of(float f) noexcept { return Hardware_Extended(f); }
  static Hardware_Extended Of(double d) noexcept { return Hardware_Extended(d); }
  // The unit's own format in memory: the significand, then the sign and the
  // exponent in 16 bits, little-endian.
  static Hardware_Extended Of(const Extended_Value& e) noexcept {
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &e.Significand, 8);
    const auto top = static_cast<std::uint16_t>(e.Biased_Exponent);
    std::memcpy(bytes + 8, &top, 2);
    long double v;
    std::memcpy(&v, bytes, sizeof v);
    return Hardware_Extended(v);
  }

  Hardware_Extended Times_Power(int k) const noexcept {
    return Hardware_Extended(value_ * static_cast<long double>(Powers[k]));
  }
  Hardware_Extended Over_Power(int k) const noexcept {
    return Hardware_Extended(value_ / static_cast<long double>(Powers[k]));
  }
  Hardware_Extended Plus_Half() const noexcept { return Hardware_Extended(value_ + 0.5L); }
  bool Below_Power(int k) const noexcept { return value_ < static_cast<long double>(Powers[k]); }

  // x < 2^63. A long double -> integer conversion would make the compiler
  // switch the rounding mode around the store, and reading the bits would
  // store the 80-bit value, which the unit does slowly; instead fistp
  // stores x rounded to nearest (the mode that Set_Mode sets), and one less
  // when that rounded up.
  std::uint64_t Truncated() const noexcept {
    std::int64_t n;
    __asm__("fistpll %0" : "=m"(n) : "t"(value_) : "st");
    // Beside 2^63 the unit in the last place is 1: the sum rounds x to the
    // same integer, and the difference is exact. It is computed beside the
    // store, not before it.
    const long double rounded = (value_ + 0x1p63L) - 0x1p63L;
    // 2^63 - 1/2 rounds to 2^63, out of range: the masked store gives the
    // integer indefinite, 2^63 as unsigned, and one less is right again.
    return static_cast<std::uint64_t>(n) - (rounded > value_);
  }

  long double Value() const noexcept { return value_; }

 private:
  explicit Hardware_Extended(long double value) noexcept : value_(value) {}

  // 10^22 = 2^22 * 5^22 and 5^22 < 2^53: every entry is exact even as a
  // double, which the unit loads and widens far faster than an 80-bit value.
  static constexpr double Powers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

  long double value_;
};

static_assert(Extended_Arithmetic<Hardware_Extended>);

}  // namespace vesk::textio::detail
