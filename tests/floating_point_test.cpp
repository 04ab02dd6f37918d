#include "app/floating_point.hpp"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>

#if (defined(__i386__) || defined(__x86_64__)) && __has_include(<fpu_control.h>)
#include <fpu_control.h>
#define VESK_X87_CONTROL 1
#endif
// Code built for a 32-bit x86 without SSE (Debian's i686 baseline) has no SSE
// state of its own to check.
#if defined(VESK_X87_CONTROL) && defined(__SSE__)
#include <xmmintrin.h>
#define VESK_SSE_CONTROL 1
#endif

namespace vesk::app {
namespace {

volatile long double One = 1.0L;
volatile double Zero = 0.0;

TEST(FloatingPoint, ResetGivesNearestRoundingFullPrecisionAndNoTraps) {
  std::fesetround(FE_UPWARD);
#ifdef VESK_X87_CONTROL
  fpu_control_t scrambled = _FPU_DOUBLE | _FPU_RC_ZERO;  // 53 bits, exceptions unmasked
  _FPU_SETCW(scrambled);
#endif
#ifdef VESK_SSE_CONTROL
  _mm_setcsr(_mm_getcsr() & ~0x1F80u);  // SSE exceptions unmasked
#endif
  Reset_Floating_Point();

  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
#ifdef VESK_X87_CONTROL
  fpu_control_t word;
  _FPU_GETCW(word);
  EXPECT_EQ(word, 0x037F);
#endif
#ifdef VESK_SSE_CONTROL
  EXPECT_EQ(_mm_getcsr(), 0x1F80u);
#endif
  // The 64-bit significand keeps 2^-63 next to 1.
  EXPECT_NE(One + std::ldexp(1.0L, -63), One);
  // Masked: a division by zero gives an infinity instead of a trap.
  EXPECT_TRUE(std::isinf(1.0 / Zero));
}

}  // namespace
}  // namespace vesk::app
