// Text files on Windows store a line mark as the two bytes 13 10. Named files
// are opened in binary mode and the channel translates the marks itself: the
// C library's text mode would also take the byte 26 for the end of the file.
#pragma once

namespace vesk::textio::detail {

inline constexpr bool Stores_Line_Mark_As_CR_LF = true;

}  // namespace vesk::textio::detail
