// Text as this platform stores it: a line mark as 13 10 on Windows (in a
// named file, and through the C library's text mode on standard output and
// standard error), as the byte 10 itself elsewhere.
#pragma once

#include <string>
#include <string_view>

namespace vesk::test {

#ifdef _WIN32
inline constexpr std::string_view Stored_Line_Mark = "\r\n";
#else
inline constexpr std::string_view Stored_Line_Mark = "\n";
#endif

// Written text as the platform stores it.
inline std::string Stored(std::string_view written) {
  std::string stored;
  for (char c : written) {
    if (c == '\n') {
      stored += Stored_Line_Mark;
    } else {
      stored += c;
    }
  }
  return stored;
}

}  // namespace vesk::test
