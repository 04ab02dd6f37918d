// Reading integer literals: decimal (-4251, 1_000, 42E3) or based
// (16#109B#, 2#1010#E2, in bases 2 .. 16, digits of either case), with an
// optional sign and a non-negative exponent. Every integer type that Put
// writes can be read; bool and the character types cannot.
//
// DATA_ERROR when the text is not such a literal or its value does not fit
// the type, with no more taken than the longest run of characters that
// begins a literal ("12E-3" takes "12E"; "12.5" reads 12 and leaves ".5").
// A literal of more than 767 characters is DATA_ERROR. END_ERROR at the end
// of the file (or of the string) before any literal.
#include <vesk/cxx20_required.hpp>
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vesk/export.hpp>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/channel.hpp>
#include <vesk/textio/integer_fields.hpp>
#include <vesk/textio/parse_result.hpp>
#include <vesk/textio/short_decimal.hpp>
#include <vesk/textio/types.hpp>

namespace vesk::textio {

// Width 0: passes blanks, line and page marks, then reads a literal. Width
// above 0: reads at most Width characters of the current line, which must
// be the literal with blanks around it.
// Raises CONSTRAINT_ERROR for a Width outside 0 .. 255; STATUS_ERROR when File
// is not open, MODE_ERROR when it is not for input; DATA_ERROR and END_ERROR
// as above (END_ERROR also for a Width above 0 at the end of the file);
// DEVICE_ERROR for a read refused.
VESK_TEXTIO_API void Get(File_Type File, std::int32_t& Item, Field Width = 0);
VESK_TEXTIO_API void Get(File_Type File, std::int64_t& Item, Field Width = 0);
VESK_TEXTIO_API void Get(File_Type File, std::uint32_t& Item, Field Width = 0);
VESK_TEXTIO_API void Get(File_Type File, std::uint64_t& Item, Field Width = 0);
// The same on the current input as it is at the moment of the call, with the
// same failures.
VESK_TEXTIO_API void Get(std::int32_t& Item, Field Width = 0);
VESK_TEXTIO_API void Get(std::int64_t& Item, Field Width = 0);
VESK_TEXTIO_API void Get(std::uint32_t& Item, Field Width = 0);
VESK_TEXTIO_API void Get(std::uint64_t& Item, Field Width = 0);
// From a string, after blanks and marks: Last is the number of characters of
// From up to and including the literal's last; what follows is left. Raises
// DATA_ERROR and END_ERROR as above, the end of From being the end of file;
// Item and Last are left as they were.
inline void Get(std::string_view From, std::int32_t& Item, std::size_t& Last);
VESK_TEXTIO_API void Get(std::string_view From, std::int64_t& Item, std::size_t& Last);
inline void Get(std::string_view From, std::uint32_t& Item, std::size_t& Last);
VESK_TEXTIO_API void Get(std::string_view From, std::uint64_t& Item, std::size_t& Last);

// Get's string form without a failure: the same literals after blanks and
// marks, the same values, but nothing is thrown. On success, Item holds the
// value and the result's Last is Get's Last; on bad text, a value that does
// not fit or the end of From, Item is left as it was and the result gives
// how far the text was read, the kind of failure Get would raise and why.
// Raises nothing.
// The shape of std::from_chars:
//   if (auto read = Parse(text, count)) text.remove_prefix(read.Last);
inline Parse_Result Parse(std::string_view From, int& Item) noexcept;
inline Parse_Result Parse(std::string_view From, unsigned& Item) noexcept;
VESK_TEXTIO_API Parse_Result Parse(std::string_view From, long& Item) noexcept;
VESK_TEXTIO_API Parse_Result Parse(std::string_view From, unsigned long& Item) noexcept;
VESK_TEXTIO_API Parse_Result Parse(std::string_view From, long long& Item) noexcept;
VESK_TEXTIO_API Parse_Result Parse(std::string_view From, unsigned long long& Item) noexcept;

namespace detail {
// The type an integer type of another name is read as: long long as
// std::int64_t where that is long, short as std::int32_t.
template <typename T>
using Read_As =
    std::conditional_t<std::is_signed_v<T>,
                       std::conditional_t<sizeof(T) == 8, std::int64_t, std::int32_t>,
                       std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>>;
// The Parse of an 8-, 16- or 32-bit type where Short_Decimal reads none: the
// literal read as the 64-bit type of its sign, then checked against T's
// range, with T's words for a value past it ("past the largest short").
template <typename T>
Parse_Result Parse_Wide(std::string_view From, T& Item) noexcept {
  std::conditional_t<std::is_signed_v<T>, long long, unsigned long long> value{};
  Parse_Result result = Parse(From, value);
  if (result) {
    if (std::in_range<T>(value)) [[likely]] {
      Item = static_cast<T>(value);
      return result;
    }
    result.Kind = Failure_Kind::DATA_ERROR;
    result.Reason = Range_Words<T>(std::cmp_less(value, 0));
  } else if (result.Reason.starts_with(Above_Prefix)) {
    result.Reason = Range_Words<T>(false);
  } else if (result.Reason.starts_with(Below_Prefix)) {
    result.Reason = Range_Words<T>(true);
  }
  return result;
}
// The common text read where Parse is called, as for Get.
template <typename T>
inline Parse_Result Parse_Narrow(std::string_view From, T& Item) noexcept {
  if (const std::size_t last = Short_Decimal(From, Item)) [[likely]]
    return {last, {}, {}};
  return Parse_Wide(From, Item);
}
// The same for Get's string form, with Get's failures.
template <typename T>
inline void Get_Narrow(std::string_view From, T& Item, std::size_t& Last,
                       Check_Location Where = Check_Location::current()) {
  if (const std::size_t last = Short_Decimal(From, Item)) [[likely]] {
    Last = last;
    return;
  }
  const Parse_Result result = Parse_Wide(From, Item);
  if (!result) [[unlikely]]
    Raise_Parse_Failure(result, From, Where);
  Last = result.Last;
}
}  // namespace detail
inline Parse_Result Parse(std::string_view From, signed char& Item) noexcept {
  return detail::Parse_Narrow(From, Item);
}
inline Parse_Result Parse(std::string_view From, unsigned char& Item) noexcept {
  return detail::Parse_Narrow(From, Item);
}
inline Parse_Result Parse(std::string_view From, short& Item) noexcept {
  return detail::Parse_Narrow(From, Item);
}
inline Parse_Result Parse(std::string_view From, unsigned short& Item) noexcept {
  return detail::Parse_Narrow(From, Item);
}
inline Parse_Result Parse(std::string_view From, int& Item) noexcept {
  return detail::Parse_Narrow(From, Item);
}
inline Parse_Result Parse(std::string_view From, unsigned& Item) noexcept {
  return detail::Parse_Narrow(From, Item);
}
inline void Get(std::string_view From, std::int32_t& Item, std::size_t& Last) {
  detail::Get_Narrow(From, Item, Last);
}
inline void Get(std::string_view From, std::uint32_t& Item, std::size_t& Last) {
  detail::Get_Narrow(From, Item, Last);
}

namespace detail {
// The other integer types: read as the type of their size and sign (long
// long as std::int64_t where that is long, short as std::int32_t), then
// checked against their own range.
template <typename T>
concept Narrow_Integer_Item =
    Small_Int_Source<T> && !std::is_same_v<T, std::int32_t> && !std::is_same_v<T, std::int64_t> &&
    !std::is_same_v<T, std::uint32_t> && !std::is_same_v<T, std::uint64_t>;

// DATA_ERROR for a value read that T cannot hold, the value in its reason.
template <typename T>
[[noreturn]] void Raise_Narrowing(bool Negative, std::uint64_t Magnitude, Check_Location Where) {
  // "-" + the 20 digits of 2^64 - 1.
  char text[21];
  std::size_t n = 0;
  if (Negative) text[n++] = '-';
  char digits[20];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + Magnitude % 10);
    Magnitude /= 10;
  } while (Magnitude != 0);
  while (count != 0) text[n++] = digits[--count];
  Raise_Parse_Failure({0, Failure_Kind::DATA_ERROR, Range_Words<T>(Negative)}, {text, n}, Where);
}

template <typename T, typename W>
T Narrowed(W Value, Check_Location Where = Check_Location::current()) {
  if (!std::in_range<T>(Value)) [[unlikely]] {
    const bool negative = std::cmp_less(Value, 0);
    const auto magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(Value)
                                    : static_cast<std::uint64_t>(Value);
    Raise_Narrowing<T>(negative, magnitude, Where);
  }
  return static_cast<T>(Value);
}

}  // namespace detail

// The other integer types, as the forms above and with their failures: a
// value that the type cannot hold is DATA_ERROR in the type's words ("past
// the largest short"; from a channel, one past the 32-bit range in those of
// the 32-bit type).
template <detail::Narrow_Integer_Item T>
void Get(File_Type File, T& Item, Field Width = 0) {
  detail::Read_As<T> value;
  Get(File, value, Width);
  Item = detail::Narrowed<T>(value);
}
template <detail::Narrow_Integer_Item T>
void Get(T& Item, Field Width = 0) {
  detail::Read_As<T> value;
  Get(value, Width);
  Item = detail::Narrowed<T>(value);
}
template <detail::Narrow_Integer_Item T>
inline void Get(std::string_view From, T& Item, std::size_t& Last) {
  if constexpr (sizeof(T) <= 4) {
    detail::Get_Narrow(From, Item, Last);
  } else {
    const Parse_Result result = Parse(From, Item);
    if (!result) [[unlikely]]
      Raise_Parse_Failure(result, From);
    Last = result.Last;
  }
}

// The string form's mistakes, refused with a word on why instead of a list of
// every overload: no Last, or a width (as on a channel) where Last goes.
template <detail::Small_Int_Source T>
void Get(std::string_view, T&) {
  static_assert(detail::Refused<T>,
                "Get from a string needs Last: Get(From, Item, Last), with a std::size_t Last");
}
template <detail::Small_Int_Source T, detail::Not_A_Last L>
void Get(std::string_view, T&, L&&) {
  static_assert(detail::Refused<T, L>,
                "Get from a string takes Last, a std::size_t& that is set to the characters "
                "taken, not a width: Get(From, Item, Last)");
}

}  // namespace vesk::textio
