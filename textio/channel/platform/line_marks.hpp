// How the platform's text files store a line mark, one header per platform.
#pragma once

#if defined(_WIN32)
#include "textio/channel/platform/line_marks_windows.hpp"
#else
#include "textio/channel/platform/line_marks_posix.hpp"
#endif
