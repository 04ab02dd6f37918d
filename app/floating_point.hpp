// The floating-point unit's mode for the whole run.
#pragma once

namespace vesk::app {

// Round to nearest, 64-bit significand, every exception masked: no
// floating-point operation ever traps, and reals get the full 80-bit precision.
void Reset_Floating_Point() noexcept;

}  // namespace vesk::app
