// The stream's own lock and its writes under it, one header per C library.
#pragma once

#if defined(_WIN32)
#include "textio/channel/platform/stream_lock_windows.hpp"
#else
#include "textio/channel/platform/stream_lock_posix.hpp"
#endif
