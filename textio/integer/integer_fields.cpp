/*
 * Writes 32- and 64-bit integers, signed and unsigned, as text to a channel, into a caller's span
 * or as a new string. The public forms lead, directly or through a named step, to one of three
 * templates. These share the Image overloads, which pick a builder by item type, base and width
 * and fill a buffer on the stack. Channel and string forms pad to a requested Width, while span
 * forms pad to the span's own length.
 */
#include <cstring>
#include <string>
#include <string_view>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/integer_fields.hpp>
#include <vesk/textio/integer_images.hpp>

#include "textio/channel/file_layer.hpp"

namespace vesk::textio::detail {
namespace {

// A field has max(Width, image length) characters.
constexpr int Field_Buffer = 255;
// This covers the image length only. The other half of the maximum rests on Width being at most
// Field_Buffer, since the builders are not told the buffer's size.
static_assert(Field_Buffer >= Max_Integer_Image);

// Starts at index 0, so the index returned by the builder is also the length. Base 10 gives plain
// digits without a "10#" prefix; the based builders take a Width of 0 as no padding and need no
// separate case.
int Image(std::int32_t Item, Field Width, Number_Base Base, char* S) noexcept {
  if (Base != 10) return Set_Image_Based_Integer(Item, Base, Width, S, 0);
  return Width == 0 ? Set_Image_Integer(Item, S, 0) : Set_Image_Width_Integer(Item, Width, S, 0);
}
int Image(std::int64_t Item, Field Width, Number_Base Base, char* S) noexcept {
  if (Base != 10) return Set_Image_Based_Long_Long_Integer(Item, Base, Width, S, 0);
  return Width == 0 ? Set_Image_Long_Long_Integer(Item, S, 0)
                    : Set_Image_Width_Long_Long_Integer(Item, Width, S, 0);
}
int Image(std::uint32_t Item, Field Width, Number_Base Base, char* S) noexcept {
  if (Base != 10) return Set_Image_Based_Unsigned(Item, Base, Width, S, 0);
  return Width == 0 ? Set_Image_Unsigned(Item, S, 0) : Set_Image_Width_Unsigned(Item, Width, S, 0);
}
int Image(std::uint64_t Item, Field Width, Number_Base Base, char* S) noexcept {
  if (Base != 10) return Set_Image_Based_Long_Long_Unsigned(Item, Base, Width, S, 0);
  return Width == 0 ? Set_Image_Long_Long_Unsigned(Item, S, 0)
                    : Set_Image_Width_Long_Long_Unsigned(Item, Width, S, 0);
}

// The channel is checked here, so that a failure names the integer Put.
template <typename V>
void Put_Field(File_Type File, V Item, Field Width, Number_Base Base) {
  Check_Write_Status(File);
  char S[Field_Buffer];
  const int P = Image(Item, Width, Base, S);
  // The view refers to S, which ends with this call.
  Put_Checked_Item(*File.Record(), std::string_view(S, static_cast<std::size_t>(P)));
}

template <typename V>
std::string Image_String(V Item, Field Width, Number_Base Base) {
  char S[Field_Buffer];
  // A Width below the image's length cuts nothing: -42 with Width 2 still gives the three
  // characters "-42".
  const int P = Image(Item, Width, Base, S);
  return std::string(S, static_cast<std::size_t>(P));
}

template <typename V>
void Put_String(std::span<char> To, V Item, Number_Base Base) {
  // The unpadded image decides whether it fits; the blanks go straight into
  // To, so a target of any length needs no buffer of its own size.
  char S[Max_Integer_Image];
  const int P = Image(Item, 0, Base, S);
  // This must precede the subtraction below, which would wrap round in std::size_t. An image has
  // at least one character, so an empty target fails here too, with nothing yet written to To.
  if (static_cast<std::size_t>(P) > To.size())
    Raise_At(Failure_Kind::LAYOUT_ERROR, Failure_Reason{"image longer than the target"});
  const std::size_t Blanks = To.size() - static_cast<std::size_t>(P);
  // For -42 in a target of 6, P is 3: three blanks, then "-42". An exact fit makes Blanks 0.
  std::memset(To.data(), ' ', Blanks);
  std::memcpy(To.data() + Blanks, S, static_cast<std::size_t>(P));
}

// The named steps behind the signed forms.
void Put_Int(File_Type File, std::int32_t Item, Field Width, Number_Base Base) {
  Put_Field(File, Item, Width, Base);
}
void Put_LLI(File_Type File, std::int64_t Item, Field Width, Number_Base Base) {
  Put_Field(File, Item, Width, Base);
}
void Puts_Int(std::span<char> To, std::int32_t Item, Number_Base Base) {
  Put_String(To, Item, Base);
}
void Puts_LLI(std::span<char> To, std::int64_t Item, Number_Base Base) {
  Put_String(To, Item, Base);
}

}  // namespace

}  // namespace vesk::textio::detail

namespace vesk::textio {

void Put(File_Type File, std::int32_t Item, Field Width, Number_Base Base) {
  detail::Put_Int(File, Item, Width, Base);
}
void Put(std::int32_t Item, Field Width, Number_Base Base) {
  detail::Put_Int(Current_Output(), Item, Width, Base);
}
// No Width here: the target's length is the field, and the image ends at its last character.
void Put(std::span<char> To, std::int32_t Item, Number_Base Base) {
  detail::Puts_Int(To, Item, Base);
}
void Put(File_Type File, std::int64_t Item, Field Width, Number_Base Base) {
  detail::Put_LLI(File, Item, Width, Base);
}
void Put(std::int64_t Item, Field Width, Number_Base Base) {
  detail::Put_LLI(Current_Output(), Item, Width, Base);
}
void Put(std::span<char> To, std::int64_t Item, Number_Base Base) {
  detail::Puts_LLI(To, Item, Base);
}
void Put(File_Type File, std::uint32_t Item, Field Width, Number_Base Base) {
  detail::Put_Field(File, Item, Width, Base);
}
void Put(std::uint32_t Item, Field Width, Number_Base Base) {
  detail::Put_Field(Current_Output(), Item, Width, Base);
}
void Put(std::span<char> To, std::uint32_t Item, Number_Base Base) {
  detail::Put_String(To, Item, Base);
}
void Put(File_Type File, std::uint64_t Item, Field Width, Number_Base Base) {
  detail::Put_Field(File, Item, Width, Base);
}
void Put(std::uint64_t Item, Field Width, Number_Base Base) {
  detail::Put_Field(Current_Output(), Item, Width, Base);
}
void Put(std::span<char> To, std::uint64_t Item, Number_Base Base) {
  detail::Put_String(To, Item, Base);
}

// Unlike detail's Image, which returns a length, this one returns the characters in a string of
// their own.
std::string Image(std::int32_t Item, Field Width, Number_Base Base) {
  return detail::Image_String(Item, Width, Base);
}
std::string Image(std::int64_t Item, Field Width, Number_Base Base) {
  return detail::Image_String(Item, Width, Base);
}
std::string Image(std::uint32_t Item, Field Width, Number_Base Base) {
  return detail::Image_String(Item, Width, Base);
}
std::string Image(std::uint64_t Item, Field Width, Number_Base Base) {
  return detail::Image_String(Item, Width, Base);
}

}  // namespace vesk::textio
