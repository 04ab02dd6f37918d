/*
 * Turns float, double and long double values into text for a channel, a caller's span, a new
 * string or a raw buffer at a cursor. The public overloads only fix the type and forward; the work
 * meets in Build_Real_Image, run with the one arithmetic that VESK_SOFT_EXTENDED selects at
 * compile time. Channel, span and string output build in a stack buffer first, while the cursor
 * functions write straight into the caller's memory and return the advanced cursor.
 */
#include <cstring>
#include <string>
#include <string_view>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/real_fields.hpp>

#include "textio/channel/file_layer.hpp"
#include "textio/real/real_image.hpp"

#if defined(VESK_SOFT_EXTENDED)
#include "textio/real/software_extended.hpp"
#else
#include "textio/real/hardware_extended.hpp"
#endif

namespace vesk::textio {

namespace {

#if defined(VESK_SOFT_EXTENDED)
using Arithmetic = detail::Software_Extended;
#else
using Arithmetic = detail::Hardware_Extended;
#endif

namespace Float_Aux {

// The image buffer is sized by the caller's type: 767 characters, or 5190
// for an 80-bit long double, on the stack. The channel is checked here, so
// that a failure names the real Put.
template <class T>
void Put(File_Type File, T V, int Fore, int Aft, int Exp) {
  detail::Check_Write_Status(File);
  char image[detail::Image_Buffer_Length_Of<T>];
  // Built from position 0, so the returned cursor is also the image's length.
  const int P = detail::Build_Real_Image<Arithmetic>(V, image, 0, Fore, Aft, Exp);
  detail::Put_Checked_Item(*File.Record(), std::string_view(image, static_cast<std::size_t>(P)));
}

// Right-justifies the image in To. Fore 1 asks the builder for no leading blanks, so the padding
// comes from the span's size alone: 2.5 with Aft 2 and Exp 0 gives 2.50, and a span of 8 gets four
// blanks before it.
template <class T>
void Puts(std::span<char> To, T V, int Aft, int Exp) {
  char image[detail::Image_Buffer_Length_Of<T>];
  const std::size_t P =
      static_cast<std::size_t>(detail::Build_Real_Image<Arithmetic>(V, image, 0, 1, Aft, Exp));
  // Tested before the first write, so To is unchanged when this raises; an image of exactly
  // To.size() characters fits, with no blanks.
  if (P > To.size())
    Raise_At(Failure_Kind::LAYOUT_ERROR, Failure_Reason{"image longer than the target"});
  std::memset(To.data(), ' ', To.size() - P);
  std::memcpy(To.data() + (To.size() - P), image, P);
}

// Unlike Puts, this passes Fore on, so the string keeps the leading blanks the builder sets.
template <class T>
std::string Image_String(T V, int Fore, int Aft, int Exp) {
  char image[detail::Image_Buffer_Length_Of<T>];
  const int P = detail::Build_Real_Image<Arithmetic>(V, image, 0, Fore, Aft, Exp);
  return std::string(image, static_cast<std::size_t>(P));
}

}  // namespace Float_Aux

template <class T>
int Floating_Point_Image(T V, char* S, int P, int Digits) {
  // Digits 0 would reach the builder as Aft -1, and it replaces only an Aft of 0.
  if (Digits < 1)
    Raise_At(Failure_Kind::CONSTRAINT_ERROR, Failure_Reason{"digits below 1"}, Explicit_Raise);
  const auto c = detail::Classify(V);
  // The blank stands where a minus would; positive infinity gets it as well as its own plus, NaN
  // does not.
  if (!c.Negative && c.Class != detail::Real_Class::NaN) S[P++] = ' ';
  // Exp 3 gives at least two exponent digits: 1.5 with Digits 6 becomes 1.50000E+00 after the
  // blank. Digits 1 still shows one fraction digit, because the builder turns Aft 0 into 1.
  return detail::Build_Real_Image<Arithmetic>(c, S, P, 1, Digits - 1, 3);
}

template <class T>
int Ordinary_Fixed_Point_Image(T V, char* S, int P, int Aft) {
  const auto c = detail::Classify(V);
  // Here NaN gets the blank too, whatever its sign.
  if (!c.Negative || c.Class == detail::Real_Class::NaN) S[P++] = ' ';
  // Exp 0 selects fixed notation.
  return detail::Build_Real_Image<Arithmetic>(c, S, P, 1, Aft, 0);
}

}  // namespace

void Put(File_Type File, float Item, Field Fore, Field Aft, Field Exp) {
  Float_Aux::Put(File, Item, Fore, Aft, Exp);
}
void Put(float Item, Field Fore, Field Aft, Field Exp) {
  Float_Aux::Put(Current_Output(), Item, Fore, Aft, Exp);
}
void Put(std::span<char> To, float Item, Field Aft, Field Exp) {
  Float_Aux::Puts(To, Item, Aft, Exp);
}

void Put(File_Type File, double Item, Field Fore, Field Aft, Field Exp) {
  Float_Aux::Put(File, Item, Fore, Aft, Exp);
}
void Put(double Item, Field Fore, Field Aft, Field Exp) {
  Float_Aux::Put(Current_Output(), Item, Fore, Aft, Exp);
}
void Put(std::span<char> To, double Item, Field Aft, Field Exp) {
  Float_Aux::Puts(To, Item, Aft, Exp);
}

void Put(File_Type File, long double Item, Field Fore, Field Aft, Field Exp) {
  Float_Aux::Put(File, Item, Fore, Aft, Exp);
}
void Put(long double Item, Field Fore, Field Aft, Field Exp) {
  Float_Aux::Put(Current_Output(), Item, Fore, Aft, Exp);
}
void Put(std::span<char> To, long double Item, Field Aft, Field Exp) {
  Float_Aux::Puts(To, Item, Aft, Exp);
}

std::string Image(float Item, Field Fore, Field Aft, Field Exp) {
  return Float_Aux::Image_String(Item, Fore, Aft, Exp);
}
std::string Image(double Item, Field Fore, Field Aft, Field Exp) {
  return Float_Aux::Image_String(Item, Fore, Aft, Exp);
}
std::string Image(long double Item, Field Fore, Field Aft, Field Exp) {
  return Float_Aux::Image_String(Item, Fore, Aft, Exp);
}

// The first character goes to S[P] and the result is the position after the last; no terminating
// null is written.
int Set_Image_Real(float V, char* S, int P, Field Fore, Field Aft, Field Exp) {
  return detail::Build_Real_Image<Arithmetic>(V, S, P, Fore, Aft, Exp);
}
int Set_Image_Real(double V, char* S, int P, Field Fore, Field Aft, Field Exp) {
  return detail::Build_Real_Image<Arithmetic>(V, S, P, Fore, Aft, Exp);
}
int Set_Image_Real(long double V, char* S, int P, Field Fore, Field Aft, Field Exp) {
  return detail::Build_Real_Image<Arithmetic>(V, S, P, Fore, Aft, Exp);
}

int Image_Floating_Point(float V, char* S, int P, Field Digits) {
  return Floating_Point_Image(V, S, P, Digits);
}
int Image_Floating_Point(double V, char* S, int P, Field Digits) {
  return Floating_Point_Image(V, S, P, Digits);
}
int Image_Floating_Point(long double V, char* S, int P, Field Digits) {
  return Floating_Point_Image(V, S, P, Digits);
}
int Image_Ordinary_Fixed_Point(float V, char* S, int P, Field Aft) {
  return Ordinary_Fixed_Point_Image(V, S, P, Aft);
}
int Image_Ordinary_Fixed_Point(double V, char* S, int P, Field Aft) {
  return Ordinary_Fixed_Point_Image(V, S, P, Aft);
}
int Image_Ordinary_Fixed_Point(long double V, char* S, int P, Field Aft) {
  return Ordinary_Fixed_Point_Image(V, S, P, Aft);
}

}  // namespace vesk::textio
