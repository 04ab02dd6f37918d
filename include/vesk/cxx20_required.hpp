// Included first by every public header, so that a build with an older
// standard gets the one error that says what is wrong before any other.
#pragma once

#if defined(_MSVC_LANG) ? _MSVC_LANG < 202002L : __cplusplus < 202002L
#error "vesk needs C++20: compile with -std=c++20 (or /std:c++20)"
// A missing header is fatal to every compiler: it stops here instead of going
// on to fail on each concept and span of the headers.
#include <vesk needs C++20>
#endif
