// The real image builder, written once against the extended arithmetic
// concept so that the hardware and the software arithmetic share it.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/real_fields.hpp>

#include "textio/integer/digits.hpp"
#include "textio/real/decimal_exponent.hpp"
#include "textio/real/extended_arithmetic.hpp"
#include "textio/real/to_extended.hpp"
#include "textio/runs.hpp"

namespace vesk::textio::detail {

inline constexpr int Max_Field = 255;

// A buffer for any image of a single-precision value: the longest image's
// parts, for the widest widths; a special value's fill reaches the same
// nominal width, and the longest fixed image has 1 + 39 + 1 + 255 = 296
// (the minus sign, the largest value's 39 integer digits, the point and
// 255 fraction digits). The digits go straight into the image.
inline constexpr int Image_Buffer_Length = Max_Real_Image;
static_assert(Image_Buffer_Length == Max_Field + 1 + Max_Field + 1 + 1 + (Max_Field - 1));

// The buffer that holds every image of a T.
template <class T>
inline constexpr int Image_Buffer_Length_Of = 0;
template <>
inline constexpr int Image_Buffer_Length_Of<float> = Max_Float_Image;
template <>
inline constexpr int Image_Buffer_Length_Of<double> = Max_Double_Image;
template <>
inline constexpr int Image_Buffer_Length_Of<long double> = Max_Long_Double_Image;

// Normalisation gives up beyond these scales; no finite extended value gets
// there. Going up from the smallest, 2^-16445 > 10^-4952, a coarse step is
// taken while the value times 10^22 stays below 10^17 at most: at most 225
// steps, to a scale of -4950, then a last power of at most 22. Going down
// from the largest, below 1.19 * 10^4932, at most 224 steps to 4928 and one
// last power. A rounded product may move a comparison by one step, no more.
inline constexpr int Min_Scale = -5000;
inline constexpr int Max_Scale = 5000;

// An arithmetic that works in a mode of the caller's unit saves the
// caller's mode as it enters its own, and puts it back as it leaves.
template <class X>
concept Saves_Mode = requires(const decltype(X::Enter_Mode())& saved) {
  X::Leave_Mode(saved);
};

// The builder's mode for one call: the caller's is back when the builder
// returns, and when it raises.
template <class X>
class Arithmetic_Mode {
 public:
  Arithmetic_Mode() noexcept { X::Set_Mode(); }
};

template <Saves_Mode X>
class Arithmetic_Mode<X> {
 public:
  Arithmetic_Mode() noexcept : saved_(X::Enter_Mode()) {}
  ~Arithmetic_Mode() { X::Leave_Mode(saved_); }
  Arithmetic_Mode(const Arithmetic_Mode&) = delete;
  Arithmetic_Mode& operator=(const Arithmetic_Mode&) = delete;

 private:
  decltype(X::Enter_Mode()) saved_;
};

template <Extended_Arithmetic X>
std::uint64_t Truncation(const X& x) noexcept {
  return x.Truncated();
}

template <class X>
struct Scaled {
  X Value;
  int Scale;  // the magnitude is Value * 10^Scale
};

// Which way the normalisation takes a value: up, multiplying by powers of
// ten, a value short of S integer digits; down, dividing, one past them.
enum class Direction { Up, Down };

template <Direction D, Extended_Arithmetic X>
[[gnu::always_inline]] inline X Shifted(const X& x, int m) noexcept {
  if constexpr (D == Direction::Up) {
    return x.Times_Power(m);
  } else {
    return x.Over_Power(m);
  }
}

// Brings x into [10^(S-1), 10^S) from below (Up) or from above (Down),
// adjusting the scale: steps of 10^22 while the value stays outside, then
// one last 10^m, 1 <= m <= 22, found by bisection. The direction is a
// template argument, so that each instance is the straight search of its
// direction. x and scale are passed by reference, not as a Scaled: an x87
// value in a structure goes through memory at each assignment.
template <Direction D, Extended_Arithmetic X>
[[gnu::always_inline]] inline void Normalise(X& x, int& scale, int S) {
  constexpr bool Up = D == Direction::Up;
  // What a power of D does to the value's decimal exponent.
  constexpr int Sign = Up ? 1 : -1;
  const auto short_of_range = [S](const X& y) {
    return Up ? y.Below_Power(S - 1) : !y.Below_Power(S);
  };
  const auto within_scale = [](int scale) { return Up ? scale >= Min_Scale : scale <= Max_Scale; };
  for (X step = Shifted<D>(x, 22); short_of_range(step) && within_scale(scale);
       step = Shifted<D>(x, 22)) {
    x = step;
    scale -= Sign * 22;
  }
  if (!within_scale(scale))
    Raise_At(Failure_Kind::CONSTRAINT_ERROR, Failure_Reason{"scale out of range"});
  // At most five probes; the final correction by ten covers a rounded
  // result that lands on the wrong side of a power. A result below the
  // range needs more powers going up and fewer going down, one above it the
  // other way: the two cases are written out, since with the comparison
  // kept in a variable the compiler spills a register.
  int lo = 1, hi = 22, m;
  X y = x;
  for (;;) {
    m = (lo + hi) / 2;
    y = Shifted<D>(x, m);
    if (y.Below_Power(S - 1)) {
      if (lo >= hi) {
        y = y.Times_Power(1);
        m += Sign;
        break;
      }
      if (Up) {
        lo = m + 1;
      } else {
        hi = m - 1;
      }
    } else if (!y.Below_Power(S)) {
      if (lo >= hi) {
        y = y.Over_Power(1);
        m -= Sign;
        break;
      }
      if (Up) {
        hi = m - 1;
      } else {
        lo = m + 1;
      }
    } else {
      break;
    }
  }
  x = y;
  scale -= Sign * m;
}

// The same steps where the decimal exponent E of x is known and every
// comparison of the search would come out as with exact products (see
// Adjust_Scale): each probe's outcome follows from E, so none is made. The
// coarse steps go on while more than 22 powers remain, as their probes
// would, and the last power is the one that brings E to S - 1, where the
// bisection would end with no correction. Only the products are computed,
// in the search's order, so the value is the search's to the last bit.
template <Direction D, Extended_Arithmetic X>
[[gnu::always_inline]] inline void Normalise_By_Exponent(X& x, int& scale, int S, int E) {
  constexpr int Sign = D == Direction::Up ? 1 : -1;
  const int powers = Sign * (S - 1 - E);  // 1 or more: x is outside the range
  int m = powers;
  for (; m > 22; m -= 22) x = Shifted<D>(x, 22);
  x = Shifted<D>(x, m);
  scale -= Sign * powers;
}

// Brings the positive working value x to S integer digits (2 <= S <= 18),
// adjusting the scale, and rounds it half up.
//
// `hint`, when given, is the decimal exponent of x (floor(log10 x)), and x
// is within a few hundred roundings of 2^-64 of a float, a double or an
// 80-bit value V, times a power of ten; every comparison of the search then comes out as it
// would with exact products, so the hint decides the direction, the number
// of coarse steps and the last power, and no comparison is made.
//   Float: no float but the powers 1 .. 10^10 (which get no hint) lies
// within 2^-33 of a power of ten; x is within 2^-59 of V times its power.
//   Double: V gets no hint within 4 units in the last place of a power of
// ten, so a hinted V is at least 3.5 units, 2^-51 (relative), away from any;
// x comes from V by at most 12 products going up (Aft 255 in fixed
// notation), 25 coarse divisions going down and one probe, 38 roundings in
// all, within 2^-58.
//   80-bit: V gets no hint within 2^14 units in the last place of a power
// of ten, a relative 2^-50; x comes from V by at most 12 products going up,
// 225 coarse steps and one probe, within 2^-56.
//
// The steps that handle the working value are inlined into the builder, so
// that an x87 value stays in the unit's registers instead of going through
// memory at each call.
template <Extended_Arithmetic X>
[[gnu::always_inline]] inline Scaled<X> Adjust_Scale(X x, int scale, int S, int hint = No_Hint) {
  if (hint != No_Hint) [[likely]] {
    if (hint < S - 1) {
      Normalise_By_Exponent<Direction::Up>(x, scale, S, hint);
    } else if (hint >= S) {
      Normalise_By_Exponent<Direction::Down>(x, scale, S, hint);
    }
  } else if (x.Below_Power(S - 1)) {
    Normalise<Direction::Up>(x, scale, S);
  } else if (!x.Below_Power(S)) {
    Normalise<Direction::Down>(x, scale, S);
  }
  x = x.Plus_Half();
  // The carry into a new leading digit: 9.99995 with Aft 4 becomes 1.0000E+01.
  if (!x.Below_Power(S)) {
    x = x.Over_Power(1);
    ++scale;
  }
  return {x, scale};
}

// The builder's steps. Each appends at `out` and returns the advanced
// pointer, which stays in a register: no store can alias it.

inline char* Set(char* out, char c) noexcept {
  *out = c;
  return out + 1;
}

inline char* Set_Run(char* out, char c, int N) noexcept {
  if (N <= 0) return out;
  Fill_Chars(out, c, N);
  return out + N;
}

inline char* Set_Zeros(char* out, int N) noexcept {
  return Set_Run(out, '0', N);
}

// N positions before the first digit; the minus sign is written in any case.
inline char* Set_Blanks_And_Sign(char* out, bool negative, int N) noexcept {
  if (negative) return Set(Set_Run(out, ' ', N - 1), '-');
  return Set_Run(out, ' ', N);
}

// The digits of the rounded working value, then zeros for the positions
// past the 18 that come from the value.
struct Digit_String {
  std::uint64_t Value;  // the integer part of the working value
  int Count;            // its number of digits
  int Zeros;

  int Length() const noexcept { return Count + Zeros; }
};

template <Extended_Arithmetic X>
[[gnu::always_inline]] inline Digit_String Convert_Integer(const X& x) noexcept {
  const std::uint64_t u = Truncation(x);
  return {u, Decimal_Length(u), 0};
}

// After Adjust_Scale (S) the integer part has exactly S digits.
template <Extended_Arithmetic X>
[[gnu::always_inline]] inline Digit_String Convert_Integer(const X& x, int S) noexcept {
  return {Truncation(x), S, 0};
}

// The whole digit string, most significant digit first; 32-bit arithmetic
// below 10^9.
inline char* Set_Digs(char* out, const Digit_String& d) noexcept {
  char* const end = out + d.Count;
  if (d.Count <= 9) {
    Write_Decimal(end, static_cast<std::uint32_t>(d.Value));
  } else {
    Write_Decimal(end, d.Value);
  }
  return Set_Zeros(end, d.Zeros);
}

// The asterisks after a special value of N characters, with Aft as passed.
inline char* Set_Special_Fill(char* out, int N, int Fore, int Aft, int Exp) noexcept {
  int F = Fore + 1 + Aft - N;
  if (Exp > 0) F += Exp + 1;
  return Set_Run(out, '*', F);
}

inline char* Set_Special(char* out, Real_Class Class, bool negative, int Fore, int Aft,
                         int Exp) noexcept {
  int N;
  if (Class == Real_Class::Infinite) {
    std::memcpy(out, negative ? "-Inf" : "+Inf", 4);
    N = 4;
  } else {
    std::memcpy(out, "NaN", 3);
    N = 3;
  }
  return Set_Special_Fill(out + N, N, Fore, Aft, Exp);
}

inline char* Set_Zero_Image(char* out, bool negative, int Fore, int A, int Exp) noexcept {
  out = Set_Blanks_And_Sign(out, negative, Fore - 1);
  out = Set(out, '0');
  out = Set(out, '.');
  out = Set_Zeros(out, A);
  if (Exp > 0) {
    out = Set(out, 'E');
    out = Set(out, '+');
    out = Set_Zeros(out, Exp - 1 > 1 ? Exp - 1 : 1);
  }
  return out;
}

template <Extended_Arithmetic X>
[[gnu::always_inline]] inline char* Set_Scientific(char* out, X x, int hint, bool negative,
                                                   int Fore, int A, int Exp) {
  // A + 1 digits, of which only the first 18 come from the value.
  const int S = A <= 17 ? A + 1 : 18;
  const Scaled<X> n = Adjust_Scale(x, 0, S, hint);
  Digit_String d = Convert_Integer(n.Value, S);
  int scale = n.Scale;
  if (A > 17) {
    d.Zeros = A - 17;
    scale -= A - 17;
  }
  out = Set_Blanks_And_Sign(out, negative, Fore - 1);
  // The digits go one place to the right; the first then moves before the
  // point.
  Set_Digs(out + 1, d);
  out[0] = out[1];
  out[1] = '.';
  out += d.Length() + 1;
  out = Set(out, 'E');
  const int E = scale + A;  // the power of ten of the first digit
  out = Set(out, E < 0 ? '-' : '+');
  const auto magnitude = static_cast<std::uint32_t>(E < 0 ? -E : E);
  const Digit_String exponent = {magnitude, Decimal_Length(magnitude), 0};
  out = Set_Zeros(out, Exp - 1 - exponent.Count);
  return Set_Digs(out, exponent);
}

// The digits of the magnitude times 10^A as an integer: rounded to the
// nearest integer, or to 18 significant digits and followed by zeros.
template <Extended_Arithmetic X, class M>
[[gnu::always_inline]] inline Digit_String Fixed_Digits(const M& magnitude, int A) {
  X x = X::Of(magnitude);
  int N = A;
  while (x.Below_Power(18)) {
    if (N == 0) return Convert_Integer(x.Plus_Half());
    if (N > 21) {
      x = x.Times_Power(22);
      N -= 22;
    } else {
      x = x.Times_Power(N);
      N = 0;
    }
  }
  // x is now the magnitude times 10^(A - N), give or take its roundings.
  const int hint = Decimal_Exponent_Hint(magnitude);
  const Scaled<X> n = Adjust_Scale(x, 0, 18, hint == No_Hint ? No_Hint : hint + (A - N));
  Digit_String d = Convert_Integer(n.Value, 18);
  d.Zeros = n.Scale + N;
  return d;
}

// The fixed image of the digits d of |V| times 10^A: the point A digits
// from the right, a zero before it when no digit is left there. Inlined
// like the digit generation: as a call it would take d through memory.
[[gnu::always_inline]] inline char* Set_Fixed_Layout(char* out, const Digit_String& d,
                                                     bool negative, int Fore, int A) noexcept {
  const int D = d.Length();
  if (D > A) {
    out = Set_Blanks_And_Sign(out, negative, Fore - (D - A));
    // The digits go one place to the right; the integer part then moves
    // before the point.
    Set_Digs(out + 1, d);
    Move_Chars(out, out + 1, D - A);
    out[D - A] = '.';
    return out + D + 1;
  }
  out = Set_Blanks_And_Sign(out, negative, Fore - 1);
  out = Set(out, '0');
  out = Set(out, '.');
  out = Set_Zeros(out, A - D);
  return Set_Digs(out, d);
}

template <Extended_Arithmetic X, class M>
[[gnu::always_inline]] inline char* Set_Fixed(char* out, const M& magnitude, bool negative,
                                              int Fore, int A) {
  return Set_Fixed_Layout(out, Fixed_Digits<X>(magnitude, A), negative, Fore, A);
}

// Appends the image of V at S[P], S[P + 1], ... and returns the new cursor.
// The caller sizes S: Image_Buffer_Length_Of the caller's type, past P,
// always suffices. One builder for every real type: only the magnitude's
// exact conversion and its decimal-exponent hint depend on it.
template <Extended_Arithmetic X, class M>
int Build_Real_Image(const Classified_Real<M>& V, char* S, int P, int Fore, int Aft, int Exp) {
  const int A = Aft == 0 ? 1 : Aft;
  const Arithmetic_Mode<X> mode;
  char* out = S + P;
  if (V.Class == Real_Class::Finite) [[likely]] {
    if (Exp > 0) {
      out = Set_Scientific(out, X::Of(V.Magnitude), Decimal_Exponent_Hint(V.Magnitude), V.Negative,
                           Fore, A, Exp);
    } else {
      out = Set_Fixed<X>(out, V.Magnitude, V.Negative, Fore, A);
    }
  } else if (V.Class == Real_Class::Zero) {
    out = Set_Zero_Image(out, V.Negative, Fore, A, Exp);
  } else {
    out = Set_Special(out, V.Class, V.Negative, Fore, Aft, Exp);
  }
  return static_cast<int>(out - S);
}

template <Extended_Arithmetic X>
int Build_Real_Image(float V, char* S, int P, int Fore, int Aft, int Exp) {
  return Build_Real_Image<X>(Classify(V), S, P, Fore, Aft, Exp);
}

template <Extended_Arithmetic X>
int Build_Real_Image(double V, char* S, int P, int Fore, int Aft, int Exp) {
  return Build_Real_Image<X>(Classify(V), S, P, Fore, Aft, Exp);
}

template <Extended_Arithmetic X>
int Build_Real_Image(long double V, char* S, int P, int Fore, int Aft, int Exp) {
  return Build_Real_Image<X>(Classify(V), S, P, Fore, Aft, Exp);
}

}  // namespace vesk::textio::detail
