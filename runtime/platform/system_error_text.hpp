// The system's own text for an error number (errno): one definition per
// platform, in system_error_text_*.cpp. No heap, and safe on any thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace vesk::detail {

// The text, in Buffer (Size bytes) or in the C library's own storage; empty
// when the library has none.
std::string_view System_Error_Text(int Error, char* Buffer, std::size_t Size) noexcept;

}  // namespace vesk::detail
