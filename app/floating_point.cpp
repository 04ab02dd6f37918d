#include "app/floating_point.hpp"

#include <cfenv>

#if (defined(__i386__) || defined(__x86_64__)) && __has_include(<fpu_control.h>)
#include <fpu_control.h>
#define VESK_X87_CONTROL 1
#endif

namespace vesk::app {

void Reset_Floating_Point() noexcept {
  // Rounding and exception masks of both the SSE unit (MXCSR) and the x87.
  std::fesetenv(FE_DFL_ENV);
#ifdef VESK_X87_CONTROL
  // The x87 precision control has no <cfenv> interface; set it explicitly.
  fpu_control_t word = _FPU_EXTENDED | _FPU_RC_NEAREST | _FPU_MASK_IM | _FPU_MASK_DM |
                       _FPU_MASK_ZM | _FPU_MASK_OM | _FPU_MASK_UM | _FPU_MASK_PM;
  _FPU_SETCW(word);
#endif
}

}  // namespace vesk::app
