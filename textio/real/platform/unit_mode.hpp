// The floating-point unit's mode for a computation that must not depend on
// the caller's: round to nearest, ties to even, the full precision of the
// type, every exception masked; the caller's mode is given back when the
// computation ends, also when it raises. One header per processor.
// Internal to textio.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include "textio/real/platform/unit_mode_x86.hpp"
#elif defined(__aarch64__)
#include "textio/real/platform/unit_mode_aarch64.hpp"
#else
#include "textio/real/platform/unit_mode_cfenv.hpp"
#endif
