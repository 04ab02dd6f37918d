// The real builder's arithmetic on the x87 unit, whose long double is the
// 80-bit extended format itself.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

#include "textio/real/extended_arithmetic.hpp"

#if !defined(__x86_64__) && !defined(__i386__)
#error "Hardware_Extended needs the x87 unit; build with the software extended arithmetic"
#endif

namespace vesk::textio::detail {

static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "long double must be the 80-bit extended format");

class Hardware_Extended {
 public:
  // Precision control 64-bit significand (bits 8-9 = 11), rounding control
  // to nearest (bits 10-11 = 00), the six exception masks set (bits 0-5).
  static constexpr std::uint16_t Mode_Bits = 0x0F3F;
  static constexpr std::uint16_t Wanted_Mode = 0x033F;
  static constexpr std::uint16_t Exception_Masks = 0x003F;

  // Loading the control word stalls the unit, so it is loaded only when
  // something has changed it.
  static void Set_Mode() noexcept { (void)Enter_Mode(); }

  // The caller's mode, for Leave_Mode to put back: its control word, and
  // its exception flags when it lets an exception trap.
  struct Saved_Mode {
    std::uint16_t Control;
    std::uint16_t Status;
    bool Changed;
  };

  static Saved_Mode Enter_Mode() noexcept {
    std::uint16_t word;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    if ((word & Mode_Bits) == Wanted_Mode) return {word, 0, false};
    std::uint16_t status = 0;
    if ((word & Exception_Masks) != Exception_Masks) __asm__ volatile("fnstsw %0" : "=m"(status));
    const auto mode = static_cast<std::uint16_t>((word & ~Mode_Bits) | Wanted_Mode);
    __asm__ volatile("fldcw %0" : : "m"(mode) : "memory");
    return {word, status, true};
  }

  // Nothing to do when the caller's mode was the builder's own, as in the
  // program, whose start-up sets it. A caller that unmasks an exception
  // gets its own flags back too: the inexact flag that the builder's
  // roundings raise would otherwise trap at its next floating-point
  // instruction. Masked, the flags stay raised, as after any computation.
  static void Leave_Mode(const Saved_Mode& saved) noexcept {
    if (!saved.Changed) return;
    if ((saved.Control & Exception_Masks) == Exception_Masks) {
      __asm__ volatile("fldcw %0" : : "m"(saved.Control) : "memory");
      return;
    }
    // The environment as the unit keeps it: control word, status word and
    // tags, each in the low half of a 32-bit slot, then the last
    // instruction and operand. Only the control word and the flags (the
    // six exceptions, stack fault, summary and busy bits) are replaced.
    std::uint32_t environment[7];
    __asm__ volatile("fnstenv %0" : "=m"(environment));
    constexpr std::uint32_t flags = 0x80FF;
    environment[0] = (environment[0] & ~std::uint32_t{0xFFFF}) | saved.Control;
    environment[1] = (environment[1] & ~flags) | (saved.Status & flags);
    __asm__ volatile("fldenv %0" : : "m"(environment) : "memory");
  }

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

  // x < 2^62. A long double -> integer conversion would make the compiler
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
    return static_cast<std::uint64_t>(n - (rounded > value_));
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
