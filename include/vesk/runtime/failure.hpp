// Failures: a named kind and a short message, held inline so that raising,
// carrying and reporting a failure never needs the heap.
#include <vesk/cxx20_required.hpp>
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string_view>
#include <vesk/export.hpp>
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
// "QORA.IO_EXCEPTIONS.DEVICE_ERROR" for the input-output kinds. Raises
// nothing; a value outside the enumeration gives "PROGRAM_ERROR".
VESK_RUNTIME_API std::string_view Full_Name(Failure_Kind kind) noexcept;

// What every operation of the libraries raises. Exported whole, vtable and
// type information too, so that a handler in the program catches what a
// shared library throws.
class VESK_RUNTIME_API Failure : public std::exception {
 public:
  static constexpr std::size_t Max_Message = 200;
  // The words of Reason(): what was wrong (48 characters at most in ours),
  // the offending text quoted and cut (": \"" 3 + 32 + "...\"" 4 = 39) and a
  // failed system call's own text (": " 2 + the rest): 160 in all.
  static constexpr std::size_t Max_Reason = 160;

  // A longer message is cut to its first Max_Message characters, a longer
  // reason to its first Max_Reason. Raises nothing.
  Failure(Failure_Kind kind, std::string_view message) noexcept;
  Failure(Failure_Kind kind, std::string_view message, std::string_view reason) noexcept;

  Failure_Kind Kind() const noexcept { return kind_; }
  // Where the failure was raised ("channel.cpp:120"), or the heap's words.
  std::string_view Message() const noexcept { return {text_ + message_start_, message_length_}; }
  // Why, in words, or empty: "not open", "not a literal: \"abc\"",
  // "write refused: No space left on device".
  std::string_view Reason() const noexcept { return {text_ + reason_start_, reason_length_}; }
  // The full name, then " : " and the message when there is one, then ": "
  // and the reason when there is one.
  const char* what() const noexcept override { return text_; }

 private:
  // The longest full name 31 + " : " 3 + message 200 + ": " 2 + reason 160
  // + NUL 1 = 397.
  static constexpr std::size_t Max_Text = 31 + 3 + Max_Message + 2 + Max_Reason + 1;

  Failure_Kind kind_;
  std::uint8_t message_start_;
  std::uint8_t message_length_;
  std::uint8_t reason_length_;
  std::uint16_t reason_start_;
  char text_[Max_Text];
};

// Why a failure is raised, for its Reason(): what was wrong, the offending
// text (quoted, cut to Max_Quoted characters, control characters shown as
// '?'), and for a failed system call its error number (errno, taken at the
// failure), whose text the system gives. Each part may be left out.
struct Failure_Reason {
  static constexpr std::size_t Max_Quoted = 32;
  std::string_view Words;
  std::string_view Text = {};
  int System_Error = 0;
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

// Raises a failure of this kind and message (always: a Failure, never
// returns); `where` is for the EH_DEBUG trace.
[[noreturn]] VESK_RUNTIME_API void Raise(Failure_Kind kind, std::string_view message = {},
                                         Check_Location where = Check_Location::current());
// The same with a reason.
[[noreturn]] VESK_RUNTIME_API void Raise(Failure_Kind kind, std::string_view message,
                                         const Failure_Reason& reason,
                                         Check_Location where = Check_Location::current());

// Raises (always) with the location of the failing check as its message,
// "channel.cpp:120" (the file's name, never its path), then `suffix`.
[[noreturn]] VESK_RUNTIME_API void Raise_At(Failure_Kind kind, std::string_view suffix = {},
                                            Check_Location where = Check_Location::current());
// The same with a reason.
[[noreturn]] VESK_RUNTIME_API void Raise_At(Failure_Kind kind, const Failure_Reason& reason,
                                            std::string_view suffix = {},
                                            Check_Location where = Check_Location::current());

// A failure being raised whose exception object the C++ runtime could not
// allocate: the heap refused that too, and the runtime called std::terminate.
struct Raise_Without_Storage {
  Failure_Kind Kind;
  // In the raising frame, which is still on the stack while std::terminate runs.
  std::string_view Message;
  std::string_view Reason;
};
// For a terminate handler of the program's own: the raise on this thread that
// ended that way, if any, so that the handler can still report the failure.
// Raises nothing.
VESK_RUNTIME_API std::optional<Raise_Without_Storage> Raise_Missing_Storage() noexcept;

// Suffix of a failed range check of a value argument.
inline constexpr std::string_view Explicit_Raise = " explicit raise";

}  // namespace vesk
