// The mode of the AArch64 floating-point unit: its control register FPCR,
// under which float and double arithmetic runs and from which the
// library's binary128 long double arithmetic takes its rounding.
// Internal to textio.
#pragma once

#include <cstdint>

namespace vesk::textio::detail {

struct Fpcr_Mode {
  // Rounding to nearest (RMode, bits 22-23 = 00), no flush to zero (FZ,
  // bit 24), no exception enabled to trap (bits 8-12 and 15).
  static constexpr std::uint64_t Mode_Bits = 0x01C09F00;
  static constexpr std::uint64_t Traps = 0x9F00;

  // The caller's control register, and its status register (the flags)
  // when it lets an exception trap.
  struct Saved {
    std::uint64_t Control = 0;
    std::uint64_t Status = 0;
    bool Changed = false;
  };

  static Saved Enter() noexcept {
    std::uint64_t control;
    __asm__ volatile("mrs %0, fpcr" : "=r"(control));
    if ((control & Mode_Bits) == 0) return {control, 0, false};
    std::uint64_t status = 0;
    if ((control & Traps) != 0) __asm__ volatile("mrs %0, fpsr" : "=r"(status));
    __asm__ volatile("msr fpcr, %0" : : "r"(control & ~Mode_Bits) : "memory");
    return {control, status, true};
  }

  // As on the x87 unit: a caller that lets an exception trap gets its own
  // flags back; otherwise those raised meanwhile stay raised.
  static void Leave(const Saved& saved) noexcept {
    if (!saved.Changed) return;
    if ((saved.Control & Traps) != 0) __asm__ volatile("msr fpsr, %0" : : "r"(saved.Status));
    __asm__ volatile("msr fpcr, %0" : : "r"(saved.Control) : "memory");
  }
};

// The mode for computing in T, from construction to destruction.
template <class T>
class Nearest_Mode {
 public:
  Nearest_Mode() noexcept : saved_(Fpcr_Mode::Enter()) {}
  ~Nearest_Mode() { Fpcr_Mode::Leave(saved_); }
  Nearest_Mode(const Nearest_Mode&) = delete;
  Nearest_Mode& operator=(const Nearest_Mode&) = delete;

 private:
  Fpcr_Mode::Saved saved_;
};

}  // namespace vesk::textio::detail
