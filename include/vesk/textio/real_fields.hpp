// Real fields: single-precision values in scientific or fixed notation,
// shaped by the Fore, Aft and Exp widths, with the digits of the 80-bit
// extended computation.
#pragma once

#include <span>
#include <vesk/textio/channel.hpp>
#include <vesk/textio/types.hpp>

namespace vesk::textio {

// Read at the moment of each call that omits the parameter.
inline Field Default_Fore = 2, Default_Aft = 5, Default_Exp = 3;

// Exp 0 selects fixed notation; a positive Exp the scientific one, with the
// exponent's digits padded to Exp - 1. A field too wide for its widths grows.
void Put(File_Type File, float Item, Field Fore = Default_Fore, Field Aft = Default_Aft,
         Field Exp = Default_Exp);
void Put(float Item, Field Fore = Default_Fore, Field Aft = Default_Aft, Field Exp = Default_Exp);
// Right-justified in To with Fore 1; LAYOUT_ERROR, To unchanged, when the
// image is longer than To.
void Put(std::span<char> To, float Item, Field Aft = Default_Aft, Field Exp = Default_Exp);

// Only single precision is formatted: a double would otherwise be narrowed
// silently, or be taken for an integer or a character.
void Put(File_Type File, double Item, Field Fore = Default_Fore, Field Aft = Default_Aft,
         Field Exp = Default_Exp) = delete;
void Put(double Item, Field Fore = Default_Fore, Field Aft = Default_Aft,
         Field Exp = Default_Exp) = delete;
void Put(std::span<char> To, double Item, Field Aft = Default_Aft,
         Field Exp = Default_Exp) = delete;
void Put(File_Type File, long double Item, Field Fore = Default_Fore, Field Aft = Default_Aft,
         Field Exp = Default_Exp) = delete;
void Put(long double Item, Field Fore = Default_Fore, Field Aft = Default_Aft,
         Field Exp = Default_Exp) = delete;
void Put(std::span<char> To, long double Item, Field Aft = Default_Aft,
         Field Exp = Default_Exp) = delete;

// The longest image, scientific with Fore, Aft and Exp all 255: Fore
// positions before the point + point + Aft digits + 'E' + exponent sign +
// exponent digits padded to Exp - 1 = 255 + 1 + 255 + 1 + 1 + 254.
inline constexpr int Max_Real_Image = 767;

// Appends the image of V at S[P], S[P + 1], ... and returns the new cursor.
// Unchecked: Max_Real_Image characters past P hold the longest image.
int Set_Image_Real(float V, char* S, int P, Field Fore, Field Aft, Field Exp);

}  // namespace vesk::textio
