#include "app/floating_point.hpp"

#ifdef __x86_64__
#include <cstdint>
#else
#include <cfenv>
#if defined(__i386__) && __has_include(<fpu_control.h>)
#include <fpu_control.h>
#define VESK_X87_CONTROL 1
#endif
#endif

namespace vesk::app {

#ifdef __x86_64__

void Reset_Floating_Point() noexcept {
  // Written to the units directly: <cfenv> would load the maths library for
  // this one call, and it cannot set the x87 precision anyway.
  // x87: 64-bit significand, round to nearest, every exception masked.
  const std::uint16_t x87_control = 0x037F;
  // SSE: round to nearest, every exception masked, no flush to zero.
  const std::uint32_t sse_control = 0x1F80;
  // fnclex first: no x87 exception flag from before the reset survives it.
  __asm__ __volatile__("fnclex\n\tfldcw %0\n\tldmxcsr %1" : : "m"(x87_control), "m"(sse_control));
}

#else

void Reset_Floating_Point() noexcept {
  // Rounding and exception masks of every unit that <cfenv> knows.
  std::fesetenv(FE_DFL_ENV);
#ifdef VESK_X87_CONTROL
  // The x87 precision control has no <cfenv> interface; set it explicitly,
  // to the word the unit starts with, 0x037F as on x86-64: 64-bit
  // significand, round to nearest, every exception masked, and the reserved
  // bit 6 set as the unit's own reset leaves it.
  fpu_control_t word = _FPU_DEFAULT;
  _FPU_SETCW(word);
#endif
}

#endif

}  // namespace vesk::app
