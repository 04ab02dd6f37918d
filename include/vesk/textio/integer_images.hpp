// Image builders for integers. Each writes its characters into the caller's
// buffer S at S[P], S[P+1], ... and returns the new cursor, so that P is also
// the number of characters filled. The caller sizes the buffer: a field has
// max(W, image) characters, and the longest image has 68 (the most negative
// 64-bit value in base 2), 36 for a 32-bit value.
#include <vesk/cxx20_required.hpp>
#pragma once

#include <cstdint>
#include <vesk/textio/types.hpp>

namespace vesk::textio {

// Decimal digits only: no sign, no blank, no padding.
int Set_Image_Unsigned(std::uint32_t U, char* S, int P) noexcept;
int Set_Image_Long_Long_Unsigned(std::uint64_t U, char* S, int P) noexcept;

// A minus sign before the digits of a negative value; no blank for others.
int Set_Image_Integer(std::int32_t V, char* S, int P) noexcept;
int Set_Image_Long_Long_Integer(std::int64_t V, char* S, int P) noexcept;

// Right-justified with blanks to at least W characters; never cut.
int Set_Image_Width_Integer(std::int32_t V, Field W, char* S, int P) noexcept;
int Set_Image_Width_Unsigned(std::uint32_t U, Field W, char* S, int P) noexcept;
int Set_Image_Width_Long_Long_Integer(std::int64_t V, Field W, char* S, int P) noexcept;
int Set_Image_Width_Long_Long_Unsigned(std::uint64_t U, Field W, char* S, int P) noexcept;

// Based notation such as 16#109B# (the sign stands before it: -16#109B#),
// right-justified with blanks to at least W characters.
int Set_Image_Based_Integer(std::int32_t V, Number_Base B, Field W, char* S, int P) noexcept;
int Set_Image_Based_Unsigned(std::uint32_t U, Number_Base B, Field W, char* S, int P) noexcept;
int Set_Image_Based_Long_Long_Integer(std::int64_t V, Number_Base B, Field W, char* S,
                                      int P) noexcept;
int Set_Image_Based_Long_Long_Unsigned(std::uint64_t U, Number_Base B, Field W, char* S,
                                       int P) noexcept;

}  // namespace vesk::textio
