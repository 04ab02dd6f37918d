// Integer Get: the literal taken by the shared reader, then its value,
// computed in the unsigned 64-bit magnitude and checked against the type.
#include <limits>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/integer_input.hpp>

#include "textio/input/input_stream.hpp"
#include "textio/input/literal_read.hpp"
#include "textio/input/literal_scan.hpp"

namespace vesk::textio::detail {
namespace {

// The magnitude of a complete integer literal and its sign; false when it
// has no value (a base outside 2 .. 16, a digit not below the base) or the
// magnitude passes 2^64 - 1.
bool Integer_Value(const Literal_Text& Literal, bool& Negative, std::uint64_t& Magnitude) {
  constexpr std::uint64_t Last = std::numeric_limits<std::uint64_t>::max();
  if (Literal.Plain) {
    // Most literals are a sign and decimal digits: their value is taken as
    // they are read, and only one with an exponent is split into its parts.
    const char* text = Literal.Text;
    const char* const end = text + Literal.Length;
    const bool negative = *text == '-';
    if (*text == '+' || *text == '-') ++text;
    std::uint64_t m = 0;
    // Any 19 digits fit; past them each digit is checked.
    for (std::size_t digits = 0; text != end && *text != 'E' && *text != 'e'; ++text, ++digits) {
      const auto d = static_cast<unsigned>(*text - '0');
      if (digits >= 19 && (m > Last / 10 || (m == Last / 10 && d > Last % 10))) return false;
      m = m * 10 + d;
    }
    if (text == end) {
      Negative = negative;
      Magnitude = m;
      return true;
    }
  }
  Literal_Parts parts;
  Split_Literal(Literal.Text, Literal.Length, parts);
  if (parts.Base_Too_Large || parts.Base < 2) return false;
  std::uint64_t m = 0;
  for (std::size_t i = 0; i < parts.Digit_Count; ++i) {
    const unsigned d = parts.Digits[i];
    if (d >= parts.Base) return false;
    if (m > (Last - d) / parts.Base) return false;
    m = m * parts.Base + d;
  }
  // 0E99999 is 0; any other value past 64 factors of 2 or more overflows.
  for (long e = 0; e < parts.Exponent && m != 0; ++e) {
    if (m > Last / parts.Base) return false;
    m *= parts.Base;
  }
  Negative = parts.Negative;
  Magnitude = m;
  return true;
}

template <typename T>
T Integer_Of(const Literal_Text& Literal) {
  bool negative = false;
  std::uint64_t magnitude = 0;
  if (!Integer_Value(Literal, negative, magnitude)) Raise_At(Failure_Kind::DATA_ERROR);
  using U = std::make_unsigned_t<T>;
  constexpr auto Max = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
  if (!negative || magnitude == 0) {
    if (magnitude > Max) Raise_At(Failure_Kind::DATA_ERROR);
    return static_cast<T>(magnitude);
  }
  // The most negative value's magnitude is one more than the largest value.
  if (!std::numeric_limits<T>::is_signed || magnitude > Max + 1) Raise_At(Failure_Kind::DATA_ERROR);
  return static_cast<T>(static_cast<U>(0) - static_cast<U>(magnitude));
}

template <typename T>
void Get_Integer(File_Type File, T& Item, int Width) {
  Check_Read_Status(File);
  Text_AFCB& f = *File.Record();
  Literal_Text literal;
  Input_Guard guard(f);
  Read_Literal(f, Literal_Kind::Integer, Width, literal);
  Item = Integer_Of<T>(literal);
}

template <typename T>
void Get_Integer(std::string_view From, T& Item, std::size_t& Last) {
  Literal_Text literal;
  const std::size_t last = Read_Literal(From, Literal_Kind::Integer, literal);
  Item = Integer_Of<T>(literal);
  Last = last;
}

}  // namespace
}  // namespace vesk::textio::detail

namespace vesk::textio {

using detail::Current_In;
using detail::Get_Integer;
using detail::Selected;

void Get(File_Type File, std::int32_t& Item, Field Width) {
  Get_Integer(File, Item, Width);
}
void Get(File_Type File, std::int64_t& Item, Field Width) {
  Get_Integer(File, Item, Width);
}
void Get(File_Type File, std::uint32_t& Item, Field Width) {
  Get_Integer(File, Item, Width);
}
void Get(File_Type File, std::uint64_t& Item, Field Width) {
  Get_Integer(File, Item, Width);
}
void Get(std::int32_t& Item, Field Width) {
  Get_Integer(Selected(Current_In), Item, Width);
}
void Get(std::int64_t& Item, Field Width) {
  Get_Integer(Selected(Current_In), Item, Width);
}
void Get(std::uint32_t& Item, Field Width) {
  Get_Integer(Selected(Current_In), Item, Width);
}
void Get(std::uint64_t& Item, Field Width) {
  Get_Integer(Selected(Current_In), Item, Width);
}
void Get(std::string_view From, std::int32_t& Item, std::size_t& Last) {
  Get_Integer(From, Item, Last);
}
void Get(std::string_view From, std::int64_t& Item, std::size_t& Last) {
  Get_Integer(From, Item, Last);
}
void Get(std::string_view From, std::uint32_t& Item, std::size_t& Last) {
  Get_Integer(From, Item, Last);
}
void Get(std::string_view From, std::uint64_t& Item, std::size_t& Last) {
  Get_Integer(From, Item, Last);
}

}  // namespace vesk::textio
