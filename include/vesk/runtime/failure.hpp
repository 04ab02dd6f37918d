// Failures: a named kind and a short message, held inline so that raising,
// carrying and reporting a failure never needs the heap.
#include <vesk/cxx20_required.hpp>
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>
#if __has_include(<source_location>)
#include <source_location>
#endif

namespace vesk {

enum class Failure_Kind : std::uint8_t {
  CONSTRAINT_ERROR,
  PROGRAM_ERROR,
  STORAGE_ERROR,
  STATUS_ERROR,
  MODE_ERROR,
  NAME_ERROR,
  USE_ERROR,
  DEVICE_ERROR,
  END_ERROR,
  DATA_ERROR,
  LAYOUT_ERROR,
};

// The name printed in the unhandled-failure report, e.g.
// "QORA.IO_EXCEPTIONS.DEVICE_ERROR" for the input-output kinds.
std::string_view Full_Name(Failure_Kind kind) noexcept;

class Failure : public std::exception {
 public:
  static constexpr std::size_t Max_Message = 200;

  // A longer message is cut to its first Max_Message characters.
  Failure(Failure_Kind kind, std::string_view message) noexcept;

  Failure_Kind Kind() const noexcept { return kind_; }
  std::string_view Message() const noexcept { return {text_, length_}; }
  const char* what() const noexcept override { return text_; }

 private:
  Failure_Kind kind_;
  std::uint8_t length_;
  char text_[Max_Message + 1];  // NUL-terminated for what()
};

// Where a check stands in the source. std::source_location where the library
// has it; clang 14 with libstdc++ 12 lacks it, and the builtins behind it serve.
struct Check_Location {
  const char* file;
  unsigned line;
#if defined(__cpp_lib_source_location)
  static constexpr Check_Location current(
      std::source_location where = std::source_location::current()) noexcept {
    return {where.file_name(), static_cast<unsigned>(where.line())};
  }
#else
  static constexpr Check_Location current(const char* file = __builtin_FILE(),
                                          unsigned line = __builtin_LINE()) noexcept {
    return {file, line};
  }
#endif
};

// Raises a failure of this kind and message; `where` is for the EH_DEBUG trace.
[[noreturn]] void Raise(Failure_Kind kind, std::string_view message = {},
                        Check_Location where = Check_Location::current());

// Raises with the location of the failing check as its message,
// "channel.cpp:120" (the file's name, never its path), then `suffix`.
[[noreturn]] void Raise_At(Failure_Kind kind, std::string_view suffix = {},
                           Check_Location where = Check_Location::current());

// Suffix of a failed range check of a value argument.
inline constexpr std::string_view Explicit_Raise = " explicit raise";

}  // namespace vesk
