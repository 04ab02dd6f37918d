// The modes of the x86 units: the x87 unit's control word, which the real
// builder and the reading of long doubles compute under, and the SSE unit's
// MXCSR, under which float and double arithmetic runs on x86-64.
// Internal to textio.
#pragma once

#include <cstdint>
#include <type_traits>

namespace vesk::textio::detail {

struct X87_Mode {
  // Precision control 64-bit significand (bits 8-9 = 11), rounding control
  // to nearest (bits 10-11 = 00), the six exception masks set (bits 0-5).
  static constexpr std::uint16_t Mode_Bits = 0x0F3F;
  static constexpr std::uint16_t Wanted_Mode = 0x033F;
  static constexpr std::uint16_t Exception_Masks = 0x003F;

  // The caller's mode, for Leave to put back: its control word, and its
  // exception flags when it lets an exception trap.
  struct Saved {
    std::uint16_t Control = 0;
    std::uint16_t Status = 0;
    bool Changed = false;
  };

  // Loading the control word stalls the unit, so it is loaded only when
  // something has changed it.
  static Saved Enter() noexcept {
    std::uint16_t word;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    if ((word & Mode_Bits) == Wanted_Mode) return {word, 0, false};
    std::uint16_t status = 0;
    if ((word & Exception_Masks) != Exception_Masks) __asm__ volatile("fnstsw %0" : "=m"(status));
    const auto mode = static_cast<std::uint16_t>((word & ~Mode_Bits) | Wanted_Mode);
    __asm__ volatile("fldcw %0" : : "m"(mode) : "memory");
    return {word, status, true};
  }

  // Nothing to do when the caller's mode was already this one, as in the
  // program, whose start-up sets it. A caller that unmasks an exception
  // gets its own flags back too: the inexact flag that the roundings raise
  // would otherwise trap at its next floating-point instruction. Masked,
  // the flags stay raised, as after any computation.
  static void Leave(const Saved& saved) noexcept {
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
};

struct Sse_Mode {
  // Round to nearest (bits 13-14 = 00), no flush to zero (bit 15) and no
  // denormal operands taken as zero (bit 6), the six exception masks set
  // (bits 7-12); the flags (bits 0-5) are not part of the mode.
  static constexpr std::uint32_t Flags = 0x003F;
  static constexpr std::uint32_t Mode_Bits = 0xFFC0;
  static constexpr std::uint32_t Wanted_Mode = 0x1F80;
  static constexpr std::uint32_t Exception_Masks = 0x1F80;

  struct Saved {
    std::uint32_t Control = 0;
    bool Changed = false;
  };

  static Saved Enter() noexcept {
    std::uint32_t word;
    __asm__ volatile("stmxcsr %0" : "=m"(word));
    if ((word & Mode_Bits) == Wanted_Mode) return {word, false};
    const std::uint32_t mode = (word & Flags) | Wanted_Mode;
    __asm__ volatile("ldmxcsr %0" : : "m"(mode) : "memory");
    return {word, true};
  }

  // The flags as the x87 unit's are kept: the caller's own when it unmasks
  // an exception, else the caller's and those raised meanwhile.
  static void Leave(const Saved& saved) noexcept {
    if (!saved.Changed) return;
    std::uint32_t word = saved.Control;
    if ((saved.Control & Exception_Masks) == Exception_Masks) {
      std::uint32_t now;
      __asm__ volatile("stmxcsr %0" : "=m"(now));
      word |= now & Flags;
    }
    __asm__ volatile("ldmxcsr %0" : : "m"(word) : "memory");
  }
};

// Which unit computes in T: the SSE unit for float and double where the
// compiler does their arithmetic there (always on x86-64), the x87 unit
// for long double and, on a 32-bit x86 without SSE arithmetic, for all.
#if defined(__SSE2_MATH__)
inline constexpr bool Sse_Arithmetic = true;
#else
inline constexpr bool Sse_Arithmetic = false;
#endif
template <class T>
inline constexpr bool On_Sse = Sse_Arithmetic && !std::is_same_v<T, long double>;

// The mode for computing in T, from construction to destruction.
template <class T>
class Nearest_Mode {
 public:
  Nearest_Mode() noexcept {
    if constexpr (On_Sse<T>) {
      sse_ = Sse_Mode::Enter();
    } else {
      x87_ = X87_Mode::Enter();
    }
  }
  ~Nearest_Mode() {
    if constexpr (On_Sse<T>) {
      Sse_Mode::Leave(sse_);
    } else {
      X87_Mode::Leave(x87_);
    }
  }
  Nearest_Mode(const Nearest_Mode&) = delete;
  Nearest_Mode& operator=(const Nearest_Mode&) = delete;

 private:
  X87_Mode::Saved x87_;
  Sse_Mode::Saved sse_;
};

}  // namespace vesk::textio::detail
