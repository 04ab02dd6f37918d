// Text files on POSIX systems store a line mark as the byte 10 itself: there
// is nothing to translate.
#pragma once

namespace vesk::textio::detail {

inline constexpr bool Stores_Line_Mark_As_CR_LF = false;

}  // namespace vesk::textio::detail
