// The bytes a stream holds read ahead in its buffer, where its C library
// shows them, one header per C library.
#pragma once

#if defined(_WIN32)
#include "textio/channel/platform/stream_buffer_windows.hpp"
#else
#include "textio/channel/platform/stream_buffer_posix.hpp"
#endif
