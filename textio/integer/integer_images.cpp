/*
 * Builds the characters of an integer in a caller's buffer, in plain decimal or in based form such
 * as 16#FF#, with blanks on the left up to a minimum width. Signed items are first split into a
 * magnitude and a sign flag, so that one decimal builder and one set of based builders serve all
 * the types. Writing starts at index P, and the result is the index just past the last character,
 * where a further image can start. The caller provides the room; no terminating null is added.
 */
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>
#include <vesk/textio/integer_images.hpp>

#include "textio/integer/digits.hpp"
#include "textio/runs.hpp"

namespace vesk::textio {
namespace {

constexpr char Digit_Table[] = "0123456789ABCDEF";

// The longest image is base 2's, whose one-character base leaves every other
// base with fewer characters: the sign, "2#", a digit for each bit, "#".
static_assert(Max_Integer_Image == 1 + 2 + std::numeric_limits<std::uint64_t>::digits + 1);

// Blanks, then an optional minus sign, then the digits, filling at least W.
template <typename U>
int Decimal_Field(U magnitude, bool negative, int W, char* S, int P) noexcept {
  const int length = detail::Decimal_Length(magnitude) + negative;
  if (W > length) {
    detail::Fill_Chars(S + P, ' ', W - length);
    P += W - length;
  }
  // This must come before the digits. For 42 with W = 5 and P = 0, P moves to 3, '-' lands there
  // and '4' replaces it; for -42, P moves to 2 and the digits start at 3, leaving the sign.
  S[P] = '-';  // overwritten by the first digit when not negative
  P += length;
  detail::Write_Decimal(S + P, magnitude);
  return P;
}

// The digits of n in base B, the last just before `end`; returns their count.
template <unsigned B, typename U>
int Write_Based_Digits(char* end, U n) noexcept {
  // The loop body runs before its test, so 0 still yields one digit.
  int count = 0;
  do {
    end[-++count] = Digit_Table[n % B];
    n /= B;
  } while (n != 0);
  return count;
}

template <unsigned B, typename U>
int Based_Field(U magnitude, bool negative, int W, char* S, int P) noexcept {
  constexpr int Prefix = B >= 10 ? 3 : 2;  // "16#" or "7#"
  int digits;
  // One character per bit is enough for any base from 2 up.
  char scratch[sizeof(U) * 8];
  if constexpr (std::has_single_bit(B)) {
    constexpr int Bits = std::countr_zero(B);
    // The digit count follows from the bit width, rounded up, so the digits can go straight to
    // their place: 255 in base 16 has 8 bits, (8 + 3) / 4 = 2 digits. The | 1 gives 0 one digit.
    digits = (std::bit_width(magnitude | 1) + Bits - 1) / Bits;
  } else {
    digits = Write_Based_Digits<B>(scratch + sizeof scratch, magnitude);
  }
  const int length = negative + Prefix + digits + 1;
  if (W > length) {
    detail::Fill_Chars(S + P, ' ', W - length);
    P += W - length;
  }
  char* out = S + P;
  *out = '-';
  // Without a sign, out stays put and the prefix overwrites the '-'.
  out += negative;
  if constexpr (B >= 10) *out++ = '1';
  *out++ = Digit_Table[B % 10];
  *out++ = '#';
  if constexpr (std::has_single_bit(B)) {
    Write_Based_Digits<B>(out + digits, magnitude);
  } else {
    std::memcpy(out, scratch + sizeof scratch - digits, static_cast<std::size_t>(digits));
  }
  out[digits] = '#';
  return P + length;
}

// One instance per base, so that every division is by a constant.
template <typename U, unsigned... Offset>
constexpr auto Based_Table(std::integer_sequence<unsigned, Offset...>) {
  using Builder = int (*)(U, bool, int, char*, int) noexcept;
  // Entry 0 is base 2 and entry 14 base 16.
  return std::array<Builder, sizeof...(Offset)>{&Based_Field<Offset + 2, U>...};
}
template <typename U>
constexpr auto Based_Fields = Based_Table<U>(std::make_integer_sequence<unsigned, 15>{});

template <typename U>
int Based_Dispatch(U magnitude, bool negative, int B, int W, char* S, int P) noexcept {
  // B must be in 2 .. 16, as the index is not checked. Base 10 has an entry too and gives the form
  // "10#42#".
  return Based_Fields<U>[static_cast<std::size_t>(B - 2)](magnitude, negative, W, S, P);
}

// The magnitude as an unsigned number: 2**31 for the most negative value.
template <typename V>
auto Magnitude(V v) noexcept {
  using U = std::make_unsigned_t<V>;
  // The subtraction is done in unsigned arithmetic, which wraps; negating v itself would overflow
  // for the most negative value.
  return v < 0 ? static_cast<U>(U{0} - static_cast<U>(v)) : static_cast<U>(v);
}

}  // namespace

int Set_Image_Unsigned(std::uint32_t U, char* S, int P) noexcept {
  return Decimal_Field(U, false, 0, S, P);
}
int Set_Image_Long_Long_Unsigned(std::uint64_t U, char* S, int P) noexcept {
  return Decimal_Field(U, false, 0, S, P);
}

int Set_Image_Integer(std::int32_t V, char* S, int P) noexcept {
  return Decimal_Field(Magnitude(V), V < 0, 0, S, P);
}
int Set_Image_Long_Long_Integer(std::int64_t V, char* S, int P) noexcept {
  return Decimal_Field(Magnitude(V), V < 0, 0, S, P);
}

int Set_Image_Width_Integer(std::int32_t V, Field W, char* S, int P) noexcept {
  return Decimal_Field(Magnitude(V), V < 0, W, S, P);
}
int Set_Image_Width_Unsigned(std::uint32_t U, Field W, char* S, int P) noexcept {
  return Decimal_Field(U, false, W, S, P);
}
int Set_Image_Width_Long_Long_Integer(std::int64_t V, Field W, char* S, int P) noexcept {
  return Decimal_Field(Magnitude(V), V < 0, W, S, P);
}
int Set_Image_Width_Long_Long_Unsigned(std::uint64_t U, Field W, char* S, int P) noexcept {
  return Decimal_Field(U, false, W, S, P);
}

int Set_Image_Based_Integer(std::int32_t V, Number_Base B, Field W, char* S, int P) noexcept {
  return Based_Dispatch(Magnitude(V), V < 0, B, W, S, P);
}
int Set_Image_Based_Unsigned(std::uint32_t U, Number_Base B, Field W, char* S, int P) noexcept {
  return Based_Dispatch(U, false, B, W, S, P);
}
int Set_Image_Based_Long_Long_Integer(std::int64_t V, Number_Base B, Field W, char* S,
                                      int P) noexcept {
  return Based_Dispatch(Magnitude(V), V < 0, B, W, S, P);
}
int Set_Image_Based_Long_Long_Unsigned(std::uint64_t U, Number_Base B, Field W, char* S,
                                       int P) noexcept {
  return Based_Dispatch(U, false, B, W, S, P);
}

}  // namespace vesk::textio
