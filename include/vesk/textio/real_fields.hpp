// Real fields: float, double and long double values in scientific or fixed notation,
// shaped by the Fore, Aft and Exp widths, with the digits of the 80-bit
// extended computation.
#include <vesk/cxx20_required.hpp>
#pragma once

#include <limits>
#include <span>
#include <string>
#include <vesk/export.hpp>
#include <vesk/textio/channel.hpp>
#include <vesk/textio/types.hpp>

namespace vesk::textio {

// Read once by each call that omits the parameter, at the moment of the
// call. Safe to assign while other threads write fields: each of their
// fields has the old value or the new one, never a torn one (see Setting).
inline constinit Setting<Field> Default_Fore{2}, Default_Aft{5}, Default_Exp{3};

// Exp 0 selects fixed notation; a positive Exp the scientific one, with the
// exponent's digits padded to Exp - 1. A field too wide for its widths grows.
// Every form raises CONSTRAINT_ERROR for a Fore, Aft or Exp outside 0 .. 255,
// before anything is written. The channel forms then raise what Put_Item
// raises: STATUS_ERROR (not open), MODE_ERROR (not for output), LAYOUT_ERROR
// (a field longer than a bounded line), DEVICE_ERROR (a write refused).
VESK_TEXTIO_API void Put(File_Type File, float Item, Field Fore = Default_Fore,
                         Field Aft = Default_Aft, Field Exp = Default_Exp);
VESK_TEXTIO_API void Put(float Item, Field Fore = Default_Fore, Field Aft = Default_Aft,
                         Field Exp = Default_Exp);
// Right-justified in To with Fore 1. Raises LAYOUT_ERROR, To unchanged, when
// the image is longer than To (an empty To always fails).
VESK_TEXTIO_API void Put(std::span<char> To, float Item, Field Aft = Default_Aft,
                         Field Exp = Default_Exp);

// The same for double and long double, with the same failures. Every value
// is written from its conversion to the 80-bit extended format: exact for a
// float, a double and an x87 long double. Where long double is IEEE binary128 it is rounded to
// nearest, ties to even, to a 64-bit significand; a magnitude that rounds
// past the largest 80-bit value becomes an infinity, and one below the
// smallest normal value the nearest 80-bit subnormal, or a zero of its sign.
// Where long double is a double, it is written as that double. Of the x87
// encodings that the unit itself never makes, a pseudo-denormal is written
// as its value; an unnormal, a pseudo-zero, a pseudo-infinity and a
// pseudo-NaN, which the unit refuses as operands, as NaN.
VESK_TEXTIO_API void Put(File_Type File, double Item, Field Fore = Default_Fore,
                         Field Aft = Default_Aft, Field Exp = Default_Exp);
VESK_TEXTIO_API void Put(double Item, Field Fore = Default_Fore, Field Aft = Default_Aft,
                         Field Exp = Default_Exp);
VESK_TEXTIO_API void Put(std::span<char> To, double Item, Field Aft = Default_Aft,
                         Field Exp = Default_Exp);
VESK_TEXTIO_API void Put(File_Type File, long double Item, Field Fore = Default_Fore,
                         Field Aft = Default_Aft, Field Exp = Default_Exp);
VESK_TEXTIO_API void Put(long double Item, Field Fore = Default_Fore, Field Aft = Default_Aft,
                         Field Exp = Default_Exp);
VESK_TEXTIO_API void Put(std::span<char> To, long double Item, Field Aft = Default_Aft,
                         Field Exp = Default_Exp);

// The field that Put writes, as a string: the same parameters, defaults and
// characters, for a float, a double and a long double alike. The one kind of
// operation of the layer that allocates, and only for the string it returns,
// with the string's own allocator. Raises CONSTRAINT_ERROR for a Fore, Aft or
// Exp outside 0 .. 255, before anything is built, and std::bad_alloc when the
// allocator refuses the string.
VESK_TEXTIO_API std::string Image(float Item, Field Fore = Default_Fore, Field Aft = Default_Aft,
                                  Field Exp = Default_Exp);
VESK_TEXTIO_API std::string Image(double Item, Field Fore = Default_Fore, Field Aft = Default_Aft,
                                  Field Exp = Default_Exp);
VESK_TEXTIO_API std::string Image(long double Item, Field Fore = Default_Fore,
                                  Field Aft = Default_Aft, Field Exp = Default_Exp);

// The longest image of each type.
//
// The longest scientific image, with Fore, Aft and Exp all 255, is the same
// for every type: Fore positions before the point + point + Aft digits +
// 'E' + exponent sign + exponent digits padded to Exp - 1 = 255 + 1 + 255 +
// 1 + 1 + 254 = 767; a special value's fill reaches the same nominal width.
// The longest fixed image is that of the most negative finite value with
// Aft 255: minus + its D integer digits + point + 255 fraction digits, D
// being one more than the largest decimal exponent. Float: D = 39, 296
// characters. Double: D = 309, 566. An 80-bit long double (x87, or
// binary128 rounded to it): D = 4933, 5190. Where long double is a double,
// its constants are the double's.
inline constexpr int Max_Real_Image = 767;
inline constexpr int Max_Float_Image = Max_Real_Image;
inline constexpr int Max_Double_Image = Max_Real_Image;
inline constexpr int Max_Long_Double_Image =
    1 + (std::numeric_limits<long double>::max_exponent10 + 1) + 1 + 255 > Max_Real_Image
        ? 1 + (std::numeric_limits<long double>::max_exponent10 + 1) + 1 + 255
        : Max_Real_Image;

// Appends the image of V at S[P], S[P + 1], ... and returns the new cursor.
// Unchecked: Max_Float_Image (Max_Double_Image, Max_Long_Double_Image)
// characters past P hold the longest image. Raises CONSTRAINT_ERROR for a
// Fore, Aft or Exp outside 0 .. 255, at the call; nothing else.
VESK_TEXTIO_API int Set_Image_Real(float V, char* S, int P, Field Fore, Field Aft, Field Exp);
VESK_TEXTIO_API int Set_Image_Real(double V, char* S, int P, Field Fore, Field Aft, Field Exp);
VESK_TEXTIO_API int Set_Image_Real(long double V, char* S, int P, Field Fore, Field Aft, Field Exp);

// The images of a real as a floating-point and as an ordinary fixed-point
// value, appended after the cursor P as Set_Image_Real does, and sized as its
// image plus one. Image_Floating_Point writes a blank when V is positive
// (+Inf too) or a positive zero, then the image with Fore 1, Aft Digits - 1
// and Exp 3; Digits counts the significant digits and must be at least 1
// (CONSTRAINT_ERROR otherwise), and Digits 1, whose Aft is 0, is written
// with one fraction digit like any Aft 0. Image_Ordinary_Fixed_Point writes
// a blank when V is not negative, then the image with Fore 1, the given Aft
// and Exp 0; a negative zero counts as negative, as in the floating form,
// so that no image has a blank before its minus sign (a NaN has no sign and
// gets the blank). Both raise CONSTRAINT_ERROR for a Digits or Aft outside
// 0 .. 255 at the call, and Image_Floating_Point for a Digits of 0, before
// anything is written; nothing else.
VESK_TEXTIO_API int Image_Floating_Point(float V, char* S, int P, Field Digits);
VESK_TEXTIO_API int Image_Floating_Point(double V, char* S, int P, Field Digits);
VESK_TEXTIO_API int Image_Floating_Point(long double V, char* S, int P, Field Digits);
VESK_TEXTIO_API int Image_Ordinary_Fixed_Point(float V, char* S, int P, Field Aft);
VESK_TEXTIO_API int Image_Ordinary_Fixed_Point(double V, char* S, int P, Field Aft);
VESK_TEXTIO_API int Image_Ordinary_Fixed_Point(long double V, char* S, int P, Field Aft);

}  // namespace vesk::textio
