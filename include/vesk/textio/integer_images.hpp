// Image builders for integers. Each writes its characters into the caller's
// buffer S at S[P], S[P+1], ... and returns the new cursor, so that P is also
// the number of characters filled. The caller sizes the buffer: a field has
// max(W, image) characters, and no image is longer than Max_Integer_Image.
// They check nothing and raise nothing: a W or B out of range raises
// CONSTRAINT_ERROR at the call, where it becomes a Field or Number_Base.
#include <vesk/cxx20_required.hpp>
#pragma once

#include <cstdint>
#include <vesk/export.hpp>
#include <vesk/textio/types.hpp>

namespace vesk::textio {

// The longest integer image, that of the most negative 64-bit value in base
// 2: "-2#1", 63 zeros and "#", 1 + 2 + 64 + 1 characters (a 32-bit value's
// longest has 36). A buffer, or a Put's To, of this many characters holds
// the image of any integer in any base.
inline constexpr int Max_Integer_Image = 68;

// Decimal digits only: no sign, no blank, no padding.
VESK_TEXTIO_API int Set_Image_Unsigned(std::uint32_t U, char* S, int P) noexcept;
VESK_TEXTIO_API int Set_Image_Long_Long_Unsigned(std::uint64_t U, char* S, int P) noexcept;

// A minus sign before the digits of a negative value; no blank for others.
VESK_TEXTIO_API int Set_Image_Integer(std::int32_t V, char* S, int P) noexcept;
VESK_TEXTIO_API int Set_Image_Long_Long_Integer(std::int64_t V, char* S, int P) noexcept;

// Right-justified with blanks to at least W characters; never cut.
VESK_TEXTIO_API int Set_Image_Width_Integer(std::int32_t V, Field W, char* S, int P) noexcept;
VESK_TEXTIO_API int Set_Image_Width_Unsigned(std::uint32_t U, Field W, char* S, int P) noexcept;
VESK_TEXTIO_API int Set_Image_Width_Long_Long_Integer(std::int64_t V, Field W, char* S,
                                                      int P) noexcept;
VESK_TEXTIO_API int Set_Image_Width_Long_Long_Unsigned(std::uint64_t U, Field W, char* S,
                                                       int P) noexcept;

// Based notation such as 16#109B# (the sign stands before it: -16#109B#),
// right-justified with blanks to at least W characters.
VESK_TEXTIO_API int Set_Image_Based_Integer(std::int32_t V, Number_Base B, Field W, char* S,
                                            int P) noexcept;
VESK_TEXTIO_API int Set_Image_Based_Unsigned(std::uint32_t U, Number_Base B, Field W, char* S,
                                             int P) noexcept;
VESK_TEXTIO_API int Set_Image_Based_Long_Long_Integer(std::int64_t V, Number_Base B, Field W,
                                                      char* S, int P) noexcept;
VESK_TEXTIO_API int Set_Image_Based_Long_Long_Unsigned(std::uint64_t U, Number_Base B, Field W,
                                                       char* S, int P) noexcept;

}  // namespace vesk::textio
