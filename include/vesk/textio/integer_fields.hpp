// Integer fields: decimal, or based notation such as 7#15252#, right-justified
// with blanks in a field of at least the given width. A field is never cut.
#include <vesk/cxx20_required.hpp>
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <vesk/export.hpp>
#include <vesk/textio/channel.hpp>
#include <vesk/textio/enumeration_fields.hpp>
#include <vesk/textio/types.hpp>

namespace vesk::textio {

// Read once by each call that omits the parameter, at the moment of the
// call. 11 holds the longest 32-bit image, -2147483648. Safe to assign while
// other threads write fields: each of their fields has the old value or the
// new one, never a torn one (see Setting).
inline constinit Setting<Field> Default_Width{11};
inline constinit Setting<Number_Base> Default_Base{10};

// The whole field goes to the channel in one Put_Item. Base 10 always gives
// plain digits, never 10#...#. An unsigned value's based image is its own
// digits: 4294967295 in base 16 is 16#FFFFFFFF#.
// Raises CONSTRAINT_ERROR for a Width outside 0 .. 255 or a Base outside
// 2 .. 16, before anything is written; then what Put_Item raises: STATUS_ERROR
// (not open), MODE_ERROR (not for output), LAYOUT_ERROR (a field longer than
// a bounded line), DEVICE_ERROR (a write refused).
VESK_TEXTIO_API void Put(File_Type File, std::int32_t Item, Field Width = Default_Width,
                         Number_Base Base = Default_Base);
VESK_TEXTIO_API void Put(File_Type File, std::int64_t Item, Field Width = Default_Width,
                         Number_Base Base = Default_Base);
VESK_TEXTIO_API void Put(File_Type File, std::uint32_t Item, Field Width = Default_Width,
                         Number_Base Base = Default_Base);
VESK_TEXTIO_API void Put(File_Type File, std::uint64_t Item, Field Width = Default_Width,
                         Number_Base Base = Default_Base);
// The same on the current output as it is at the moment of the call, with
// the same failures.
VESK_TEXTIO_API void Put(std::int32_t Item, Field Width = Default_Width,
                         Number_Base Base = Default_Base);
VESK_TEXTIO_API void Put(std::int64_t Item, Field Width = Default_Width,
                         Number_Base Base = Default_Base);
VESK_TEXTIO_API void Put(std::uint32_t Item, Field Width = Default_Width,
                         Number_Base Base = Default_Base);
VESK_TEXTIO_API void Put(std::uint64_t Item, Field Width = Default_Width,
                         Number_Base Base = Default_Base);
// Fills all of To, right-justified. The base must be a Number_Base here: see
// below. Raises CONSTRAINT_ERROR for a Base outside 2 .. 16; LAYOUT_ERROR, To
// unchanged, when the image is longer than To (an empty To always fails; a
// To of Max_Integer_Image characters holds every image).
VESK_TEXTIO_API void Put(std::span<char> To, std::int32_t Item, Number_Base Base = Default_Base);
VESK_TEXTIO_API void Put(std::span<char> To, std::int64_t Item, Number_Base Base = Default_Base);
VESK_TEXTIO_API void Put(std::span<char> To, std::uint32_t Item, Number_Base Base = Default_Base);
VESK_TEXTIO_API void Put(std::span<char> To, std::uint64_t Item, Number_Base Base = Default_Base);

// Every integer type picks exactly one of the forms above, without narrowing:
// the narrower ones (signed char, short and their unsigned twins) promote to
// int. The 64-bit types are each one of long and long long; the other one of
// each pair is forwarded here.
namespace detail {
using Other_Long = std::conditional_t<std::is_same_v<std::int64_t, long>, long long, long>;
using Other_Unsigned_Long = std::conditional_t<std::is_same_v<std::uint64_t, unsigned long>,
                                               unsigned long long, unsigned long>;
template <typename T>
using Same_Size_Integer =
    std::conditional_t<std::is_signed_v<T>,
                       std::conditional_t<sizeof(T) == 8, std::int64_t, std::int32_t>,
                       std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>>;
}  // namespace detail

inline void Put(File_Type File, detail::Other_Long Item, Field Width = Default_Width,
                Number_Base Base = Default_Base) {
  Put(File, static_cast<detail::Same_Size_Integer<detail::Other_Long>>(Item), Width, Base);
}
inline void Put(detail::Other_Long Item, Field Width = Default_Width,
                Number_Base Base = Default_Base) {
  Put(static_cast<detail::Same_Size_Integer<detail::Other_Long>>(Item), Width, Base);
}
inline void Put(std::span<char> To, detail::Other_Long Item, Number_Base Base = Default_Base) {
  Put(To, static_cast<detail::Same_Size_Integer<detail::Other_Long>>(Item), Base);
}
inline void Put(File_Type File, detail::Other_Unsigned_Long Item, Field Width = Default_Width,
                Number_Base Base = Default_Base) {
  Put(File, static_cast<detail::Same_Size_Integer<detail::Other_Unsigned_Long>>(Item), Width, Base);
}
inline void Put(detail::Other_Unsigned_Long Item, Field Width = Default_Width,
                Number_Base Base = Default_Base) {
  Put(static_cast<detail::Same_Size_Integer<detail::Other_Unsigned_Long>>(Item), Width, Base);
}
inline void Put(std::span<char> To, detail::Other_Unsigned_Long Item,
                Number_Base Base = Default_Base) {
  Put(To, static_cast<detail::Same_Size_Integer<detail::Other_Unsigned_Long>>(Item), Base);
}

// Into a string the third argument is a base, never a width: the width is the
// length of To. Put(To, 42, 8) would write 8#52#, so a plain integer there does
// not compile; the base is written Number_Base{8}.
template <detail::Small_Int_Source I, detail::Small_Int_Source B>
void Put(std::span<char>, I, B) {
  static_assert(detail::Refused<I, B>,
                "Put into a string takes a base, not a width (the width is the length of To): "
                "write the base as Number_Base{8}");
}

// The wide character types are no numbers (char itself is a character: see
// the channel's Put), and neither is a bool, which is written as TRUE or
// FALSE (see enumeration_fields.hpp).
namespace detail {
template <typename T>
concept Wide_Character = std::is_same_v<T, wchar_t> || std::is_same_v<T, char8_t> ||
    std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>;
template <typename T>
concept Not_A_Number = std::is_same_v<T, bool> || Wide_Character<T>;
}  // namespace detail
template <detail::Wide_Character T>
void Put(File_Type, T, Field = Default_Width, Number_Base = Default_Base) = delete;
template <detail::Wide_Character T>
void Put(T, Field = Default_Width, Number_Base = Default_Base) = delete;
template <detail::Wide_Character T>
void Put(std::span<char>, T, Number_Base = Default_Base) = delete;
// A char is a character (the channel's Put), never the integer of its code:
// with a width or a base, or into a string, it does not compile.
void Put(File_Type, char, Field, Number_Base = Default_Base) = delete;
void Put(char, Field, Number_Base = Default_Base) = delete;
void Put(std::span<char>, char, Number_Base = Default_Base) = delete;

// The field that Put writes, as a string: the same parameters, defaults and
// characters. The one kind of operation of the layer that allocates, and
// only for the string it returns, with the string's own allocator.
// Raises CONSTRAINT_ERROR for a Width outside 0 .. 255 or a Base outside
// 2 .. 16, and std::bad_alloc when the allocator refuses the string.
VESK_TEXTIO_API std::string Image(std::int32_t Item, Field Width = Default_Width,
                                  Number_Base Base = Default_Base);
VESK_TEXTIO_API std::string Image(std::int64_t Item, Field Width = Default_Width,
                                  Number_Base Base = Default_Base);
VESK_TEXTIO_API std::string Image(std::uint32_t Item, Field Width = Default_Width,
                                  Number_Base Base = Default_Base);
VESK_TEXTIO_API std::string Image(std::uint64_t Item, Field Width = Default_Width,
                                  Number_Base Base = Default_Base);
inline std::string Image(detail::Other_Long Item, Field Width = Default_Width,
                         Number_Base Base = Default_Base) {
  return Image(static_cast<detail::Same_Size_Integer<detail::Other_Long>>(Item), Width, Base);
}
inline std::string Image(detail::Other_Unsigned_Long Item, Field Width = Default_Width,
                         Number_Base Base = Default_Base) {
  return Image(static_cast<detail::Same_Size_Integer<detail::Other_Unsigned_Long>>(Item), Width,
               Base);
}
template <detail::Not_A_Number T>
std::string Image(T, Field = Default_Width, Number_Base = Default_Base) = delete;
// A char is a character, and has no integer image.
std::string Image(char, Field = Default_Width, Number_Base = Default_Base) = delete;

}  // namespace vesk::textio
