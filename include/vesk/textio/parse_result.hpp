// What Parse gives back, in the shape of std::from_chars_result: how far it
// read and, on a failure, its kind and reason. Nothing is thrown.
#include <vesk/cxx20_required.hpp>
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vesk/runtime/failure.hpp>

namespace vesk::textio {

struct Parse_Result {
  // On success, the number of characters of the text up to and including
  // the literal's last, as Get's Last; on a failure, those passed and taken
  // before it was seen.
  std::size_t Last = 0;
  // Empty on success; else the kind of failure that Get would raise:
  // DATA_ERROR, or END_ERROR for nothing but blanks and marks.
  std::optional<Failure_Kind> Kind;
  // Empty on success; else what was wrong, the words of that failure's
  // reason: "not a literal", "past the largest short".
  std::string_view Reason;

  explicit operator bool() const noexcept { return !Kind; }
};

namespace detail {
// The failure that Get raises where Parse gave Result on From: its reason
// quotes the offending text.
[[noreturn]] void Raise_Parse_Failure(const Parse_Result& Result, std::string_view From,
                                      Check_Location Where = Check_Location::current());
}  // namespace detail

}  // namespace vesk::textio
