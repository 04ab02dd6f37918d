// How a decimal float or double literal is rounded to binary: by the
// standard library's std::from_chars where it reads floating-point values,
// or else exactly, as based literals and long double are. One header per
// way, each with the same two operations in a namespace of its own, and
// decimal_rounding naming the one this build uses:
//
//   bool Read_Plain(First, Last, Item): a decimal literal without sign or
//     underscores read as it stands, when it lies within T's range; false
//     otherwise, or where the way reads none so, and the caller splits it.
//   Rounded_Range Round(Parts, Scale, Item): the nearest T to the digits of
//     Parts times 10^Scale, ties to even, zero when it rounds to zero;
//     Overflow past the largest finite T, Item unchanged then.
//
// Internal to textio.
#pragma once

#include <version>

#if defined(__cpp_lib_to_chars)
#include "textio/input/decimal_from_chars.hpp"
namespace vesk::textio::detail {
namespace decimal_rounding = from_chars_decimal;
}
#else
#include "textio/input/decimal_exact.hpp"
namespace vesk::textio::detail {
namespace decimal_rounding = exact_decimal;
}
#endif
