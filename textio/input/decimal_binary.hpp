// Decimal digits times a power of ten rounded once to the nearest value of
// a binary floating-point type, ties to even. Three steps, each taken only
// where the one before cannot decide:
//   1. a product or quotient in T itself, where the digits and the power of
//      ten are both exact in T, so that the unit rounds once;
//   2. an estimate from the first 57 digits and a 192-bit power of ten, as
//      two bounds of the value: where both round to the same T, it is the
//      nearest;
//   3. otherwise the value lies next to the midpoint between the two
//      candidates, and an exact comparison of the digits against that
//      midpoint, in integers on the stack, decides.
// Before these, a literal of up to 38 digits, in one or two limbs, may be
// decided by a single estimate with a 128-bit power of ten
// (Round_Short_Decimal); what it leaves takes the three steps.
// Internal to textio.
#pragma once

#include <bit>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "textio/input/decimal_powers.hpp"
#include "textio/input/exact_integer.hpp"
#include "textio/input/literal_scan.hpp"
#include "textio/real/wide_integer.hpp"

namespace vesk::textio::detail {

template <typename T>
struct Binary_Format {
  static constexpr long P = std::numeric_limits<T>::digits;
  // Exponents of values written 1.f * 2^E.
  static constexpr long E_Min = std::numeric_limits<T>::min_exponent - 1;
  static constexpr long E_Max = std::numeric_limits<T>::max_exponent - 1;
  // A value below 10^Zero_Ten is below half the smallest subnormal, and
  // rounds to zero: floor((E_Min - P) * log10(2)), one lower for safety.
  static constexpr long Zero_Ten = [] {
    const double ten = static_cast<double>(E_Min - P) * 0.30102999566398120;
    const auto cut = static_cast<long>(ten);
    return (static_cast<double>(cut) > ten ? cut - 1 : cut) - 1;
  }();
  // A value of at least 10^(Max_Ten + 1) is past the largest finite T and
  // past the midpoint above it.
  static constexpr long Max_Ten = std::numeric_limits<T>::max_exponent10;
};

// Bit I of the N-limb X, and whether any bit below I is set.
inline bool Limb_Bit(const std::uint64_t* X, std::size_t N, long I) noexcept {
  if (I < 0 || static_cast<std::size_t>(I) / 64 >= N) return false;
  return ((X[I / 64] >> (I % 64)) & 1) != 0;
}

inline bool Limb_Any_Below(const std::uint64_t* X, std::size_t N, long I) noexcept {
  if (I <= 0) return false;
  const auto whole = static_cast<std::size_t>(I) / 64;
  for (std::size_t k = 0; k < whole && k < N; ++k) {
    if (X[k] != 0) return true;
  }
  if (whole >= N || I % 64 == 0) return false;
  return (X[whole] & ((std::uint64_t{1} << (I % 64)) - 1)) != 0;
}

// The 64 bits of X from bit I up (I >= 0), zeros past its top.
inline std::uint64_t Limb_Bits_At(const std::uint64_t* X, std::size_t N, long I) noexcept {
  const auto whole = static_cast<std::size_t>(I) / 64;
  const long part = I % 64;
  if (whole >= N) return 0;
  std::uint64_t v = X[whole] >> part;
  if (part != 0 && whole + 1 < N) v |= X[whole + 1] << (64 - part);
  return v;
}

inline long Limb_Bit_Length(const std::uint64_t* X, std::size_t N) noexcept {
  for (std::size_t i = N; i-- > 0;) {
    if (X[i] != 0) return static_cast<long>(i * 64 + std::bit_width(X[i]));
  }
  return 0;
}

// R[0 .. NA + NB) := A[0 .. NA) * B[0 .. NB), sizes known to the compiler.
template <std::size_t NA, std::size_t NB>
constexpr void Limb_Multiply(const std::uint64_t* A, const std::uint64_t* B,
                             std::uint64_t* R) noexcept {
  for (std::size_t i = 0; i < NA + NB; ++i) R[i] = 0;
  for (std::size_t i = 0; i < NA; ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < NB; ++j) {
      const Wide p = Multiply_Wide(A[i], B[j]);
      std::uint64_t low = p.Low + carry;
      std::uint64_t high = p.High + (low < carry ? 1 : 0);
      R[i + j] += low;
      high += R[i + j] < low ? 1 : 0;
      carry = high;
    }
    R[i + NB] = carry;
  }
}

// X := X * M + A, N limbs that hold the result.
template <std::size_t N>
void Limb_Multiply_Add(std::uint64_t (&X)[N], std::uint64_t M, std::uint64_t A) noexcept {
  std::uint64_t carry = A;
  for (std::uint64_t& limb : X) {
    const Wide p = Multiply_Wide(limb, M);
    limb = p.Low + carry;
    carry = p.High + (limb < carry ? 1 : 0);
  }
}

// X[0 .. N) * 2^E rounded to T: the significand and the exponent of its
// last bit, which for a zero is that of the subnormals. X has more bits than
// T keeps.
template <typename T>
Rounded_Value Round_Limbs(const std::uint64_t* X, std::size_t N, long E) noexcept {
  using F = Binary_Format<T>;
  const long length = Limb_Bit_Length(X, N);
  const long top = length - 1 + E;
  const long q = top >= F::E_Min ? top - F::P + 1 : F::E_Min - F::P + 1;
  const long drop = q - E;  // at least one bit
  std::uint64_t low = Limb_Bits_At(X, N, drop);
  std::uint64_t high = F::P > 64 ? Limb_Bits_At(X, N, drop + 64) : 0;
  if constexpr (F::P > 64) {
    high &= (std::uint64_t{1} << (F::P - 64)) - 1;
  } else if constexpr (F::P < 64) {
    low &= (std::uint64_t{1} << F::P) - 1;
  }
  Rounded_Value r{Rounded_Range::In_Range, false, high, low, q};
  if (Limb_Bit(X, N, drop - 1) && ((low & 1) != 0 || Limb_Any_Below(X, N, drop - 1))) {
    if (++r.Low == 0) ++r.High;
  }
  // A carry out of the kept bits: the next power of two.
  const bool carried = F::P > 64    ? r.High >> (F::P - 64) != 0
                       : F::P == 64 ? (r.Low == 0 && r.High == 1)
                                    : r.Low >> F::P != 0;
  if (carried) {
    if constexpr (F::P > 64) {
      r.High = std::uint64_t{1} << (F::P - 65);
      r.Low = 0;
    } else {
      r.High = 0;
      r.Low = std::uint64_t{1} << (F::P - 1);
    }
    ++r.Exponent;
  }
  r.Zero = r.High == 0 && r.Low == 0;
  if (!r.Zero && r.Exponent + F::P - 1 > F::E_Max) r.Range = Rounded_Range::Overflow;
  return r;
}

inline bool Same_Rounding(const Rounded_Value& A, const Rounded_Value& B) noexcept {
  if (A.Range != B.Range) return false;
  if (A.Range == Rounded_Range::Overflow) return true;
  return A.Zero == B.Zero && A.High == B.High && A.Low == B.Low && A.Exponent == B.Exponent;
}

// 10^S as Ten * 2^Exponent, Ten of 192 bits: Ten * 2^E <= 10^S <
// (Ten + 5) * 2^E. Two cuts, each below one part in 2^191, make less than
// four units of Ten's last bit.
constexpr void Power_Of_Ten(long S, std::uint64_t (&Ten)[3], long& Exponent) noexcept {
  const long j = S >= 0 ? S / 64 : -((-S + 63) / 64);
  const long k = S - 64 * j;
  const Large_Power_Of_Five& large = Large_Powers_Of_Five[j - Large_Power_First];
  // 5^k has one limb below k = 28, two below 56.
  const std::size_t limbs = k < 28 ? 1 : k < 56 ? 2 : 3;
  std::uint64_t product[6] = {};
  const std::uint64_t* five = Small_Powers_Of_Five.Limb[k];
  if (limbs == 1) {
    Limb_Multiply<3, 1>(large.Limb, five, product);
  } else if (limbs == 2) {
    Limb_Multiply<3, 2>(large.Limb, five, product);
  } else {
    Limb_Multiply<3, 3>(large.Limb, five, product);
  }
  // The product has 191 + bits(5^k) or one more: its top 192 bits.
  std::size_t top = 2 + limbs;
  if (product[top] == 0) --top;
  const int up = std::countl_zero(product[top]);
  for (std::size_t i = 0; i < 3; ++i) {
    const std::uint64_t high = product[top - i], low = top - i > 0 ? product[top - i - 1] : 0;
    Ten[2 - i] = up == 0 ? high : (high << up) | (low >> (64 - up));
  }
  const long shift = static_cast<long>(top - 2) * 64 - up;
  Exponent = large.Exponent + shift + S;
}

// 10^S cut to 128 bits: Ten * 2^Exponent <= 10^S < (Ten + 2) * 2^Exponent,
// the top two limbs of Power_Of_Ten's.
struct Power_Of_Ten_128 {
  std::uint64_t Low, High;
  long Exponent;
};

constexpr Power_Of_Ten_128 Power_Of_Ten_Cut(long S) noexcept {
  std::uint64_t ten[3] = {};
  long e = 0;
  Power_Of_Ten(S, ten, e);
  return {ten[1], ten[2], e + 64};
}

// The powers of typical text, from a table rather than a product.
inline constexpr long Common_Ten_First = -96;
inline constexpr long Common_Ten_Last = 64;
inline constexpr auto Common_Tens = [] {
  struct Table {
    Power_Of_Ten_128 Ten[Common_Ten_Last - Common_Ten_First + 1];
  } table{};
  for (long s = Common_Ten_First; s <= Common_Ten_Last; ++s)
    table.Ten[s - Common_Ten_First] = Power_Of_Ten_Cut(s);
  return table;
}();

// W_High * 2^64 + W_Low, not zero and every digit of the literal, times
// 10^Scale, where that is surely a normal finite T: the estimate W * Ten
// is below the value by less than 2 W units of its last bit. Where the bits
// below the kept ones, over that error, stay clear of the half, the
// estimate rounds as the value does; false otherwise (Round_Decimal
// decides).
template <typename T>
bool Round_Short_Decimal(std::uint64_t W_High, std::uint64_t W_Low, long Scale,
                         Rounded_Value& Rounded) noexcept {
  using F = Binary_Format<T>;
  // W < 2^128 < 10^39: the value lies in [10^Scale, 10^(Scale + 39)).
  if (Scale < 1 - F::Max_Ten || Scale > F::Max_Ten - 39) return false;
  const Power_Of_Ten_128 ten = Scale >= Common_Ten_First && Scale <= Common_Ten_Last
                                   ? Common_Tens.Ten[Scale - Common_Ten_First]
                                   : Power_Of_Ten_Cut(Scale);
  const std::uint64_t w[2] = {W_Low, W_High}, t[2] = {ten.Low, ten.High};
  std::uint64_t lo[4];
  if (W_High == 0) {
    Limb_Multiply<1, 2>(w, t, lo);
    lo[3] = 0;
  } else {
    Limb_Multiply<2, 2>(w, t, lo);
  }
  // A normal value keeps its top P bits: drop of them go, at least 15.
  const long drop = Limb_Bit_Length(lo, 4) - F::P;
  // The 64 bits below the kept ones, and the error in their units: 2 W
  // units of lo below 2^k of them, and one more for the window's cut.
  const std::uint64_t window = drop >= 64 ? Limb_Bits_At(lo, 4, drop - 64) : lo[0] << (64 - drop);
  const long w_bits = W_High != 0 ? 64 + std::bit_width(W_High) : std::bit_width(W_Low);
  const long k = w_bits + 65 - drop;
  if (k >= 60) return false;
  const std::uint64_t error = (k > 0 ? std::uint64_t{1} << k : 1) + 1;
  constexpr std::uint64_t Half = std::uint64_t{1} << 63;
  if (window + error >= Half && window <= Half) return false;
  Rounded = Round_Limbs<T>(lo, 4, ten.Exponent);
  return true;
}

// The powers of ten exact in T: 10^k = 5^k * 2^k with 5^k below 2^P, so
// k < P / log2(5) (float 10, double 22, the 80-bit format 27, binary128 48).
template <typename T>
inline constexpr int Exact_Tens = static_cast<int>(Binary_Format<T>::P / 2.321928094887362);

template <typename T>
inline constexpr auto Tens_In = [] {
  struct Table {
    T Ten[Exact_Tens<T> + 1];
  } table{};
  table.Ten[0] = 1;
  for (int k = 1; k <= Exact_Tens<T>; ++k) table.Ten[k] = table.Ten[k - 1] * 10;
  return table;
}();

// Step 1 is taken where the unit rounds T's arithmetic once and directly
// to T: always for long double, for float and double where they are not
// computed in a wider format.
template <typename T>
inline constexpr bool Rounds_In_Unit = std::is_same_v<T, long double> || FLT_EVAL_METHOD == 0;

// The bits of the exact comparison: the digits, or 2m + 1 times a power of
// five; the other side of the comparison is within a bit of the larger.
template <typename T>
inline constexpr std::size_t Comparison_Bits = [] {
  using F = Binary_Format<T>;
  constexpr long Digit_Bits = 4 * static_cast<long>(Max_Literal);
  // log2(5) < 2.3220: the power of five of the smallest values.
  constexpr long Five_Bits = (23220 * (static_cast<long>(Max_Literal) - F::Zero_Ten)) / 10000 + 1;
  long bits = F::E_Max + 6;
  if (Digit_Bits > bits) bits = Digit_Bits;
  if (F::P + 2 + Five_Bits > bits) bits = F::P + 2 + Five_Bits;
  return static_cast<std::size_t>(bits + 32);
}();

template <std::size_t Bits>
void Multiply_By_Five_To(Exact_Integer<Bits>& X, long N) noexcept {
  for (; N >= 13; N -= 13) X.Multiply_Add(1220703125, 0);
  std::uint32_t five = 1;
  for (; N > 0; --N) five *= 5;
  X.Multiply_Add(five, 0);
}

// Step 3: Candidate is the nearest T to the lower bound; the value is
// below the next T up. Which of the two is nearer, from the sign of
// value - midpoint: digits * 10^Scale against (2m + 1) * 2^(q - 1).
template <typename T>
[[gnu::noinline]] Rounded_Value Decide_Exactly(const std::uint8_t* Digits, std::size_t Count,
                                               long Scale, Rounded_Value Candidate) noexcept {
  using F = Binary_Format<T>;
  Exact_Integer<Comparison_Bits<T>> x, y;
  x.Set(0);
  std::size_t i = 0;
  for (; i + 9 <= Count; i += 9) {
    std::uint32_t chunk = 0;
    for (std::size_t k = i; k < i + 9; ++k) chunk = chunk * 10 + Digits[k];
    x.Multiply_Add(1000000000, chunk);
  }
  if (i < Count) {
    std::uint32_t chunk = 0, ten = 1;
    for (; i < Count; ++i) {
      chunk = chunk * 10 + Digits[i];
      ten *= 10;
    }
    x.Multiply_Add(ten, chunk);
  }
  const std::uint64_t m_high = Candidate.High, m_low = Candidate.Low;
  y.Set((m_high << 1) | (m_low >> 63), (m_low << 1) | 1);
  // x * 2^a against y * 2^b.
  const long a = Scale, b = Candidate.Exponent - 1;
  if (Scale >= 0) {
    Multiply_By_Five_To(x, Scale);
  } else {
    Multiply_By_Five_To(y, -Scale);
  }
  if (a > b) {
    x.Shift_Left(static_cast<std::size_t>(a - b));
  } else {
    y.Shift_Left(static_cast<std::size_t>(b - a));
  }
  const int order = Compare(x, y);
  if (order < 0 || (order == 0 && (m_low & 1) == 0)) return Candidate;
  Rounded_Value up = Candidate;
  if (++up.Low == 0) ++up.High;
  const bool carried = F::P > 64    ? up.High >> (F::P - 64) != 0
                       : F::P == 64 ? (up.Low == 0 && up.High == 1)
                                    : up.Low >> F::P != 0;
  if (carried) {
    if constexpr (F::P > 64) {
      up.High = std::uint64_t{1} << (F::P - 65);
      up.Low = 0;
    } else {
      up.High = 0;
      up.Low = std::uint64_t{1} << (F::P - 1);
    }
    ++up.Exponent;
  }
  up.Zero = false;
  if (up.Exponent + F::P - 1 > F::E_Max) up.Range = Rounded_Range::Overflow;
  return up;
}

// Digits[0 .. Count) times 10^Scale: Item itself where step 1 takes it
// (true then), the rounded value otherwise.
template <typename T>
bool Round_Decimal(const std::uint8_t* Digits, std::size_t Count, long Scale, T& Item,
                   Rounded_Value& Rounded) noexcept {
  static_assert(std::numeric_limits<T>::radix == 2 && Binary_Format<T>::P <= 113);
  using F = Binary_Format<T>;
  static_assert(
      (F::Zero_Ten - 57) / 64 - 1 >= Large_Power_First && F::Max_Ten / 64 <= Large_Power_Last,
      "the table holds every power a value in range needs");
  while (Count > 0 && Digits[0] == 0) {
    ++Digits;
    --Count;
  }
  while (Count > 0 && Digits[Count - 1] == 0) {
    --Count;
    ++Scale;
  }
  Rounded = {};
  if (Count == 0) return false;
  const long n = static_cast<long>(Count);
  if (n - 1 + Scale > F::Max_Ten) {
    Rounded.Range = Rounded_Range::Overflow;
    return false;
  }
  if (n + Scale <= F::Zero_Ten) return false;
  // w: the first 57 digits (below 10^57 < 2^190), in chunks of 19; the
  // rest, if any, are not all zeros, and put the value below
  // (w + 1) * 10^s.
  const long m = n < 57 ? n : 57;
  const std::uint64_t dropped = n > m ? 1 : 0;
  std::uint64_t w[3] = {0, 0, 0};
  const long head = m < 19 ? m : 19;
  for (long i = 0; i < head; ++i) w[0] = w[0] * 10 + Digits[i];
  if constexpr (Rounds_In_Unit<T>) {
    if (n <= 19 && Scale <= Exact_Tens<T> && Scale >= -Exact_Tens<T> &&
        (F::P >= 64 || w[0] >> (F::P < 64 ? F::P : 0) == 0)) {
      const T ten = Tens_In<T>.Ten[Scale < 0 ? -Scale : Scale];
      Item = Scale < 0 ? static_cast<T>(w[0]) / ten : static_cast<T>(w[0]) * ten;
      return true;
    }
  }
  for (long first = 19; first < m; first += 19) {
    std::uint64_t chunk = 0, ten = 1;
    for (long i = first; i < m && i < first + 19; ++i) {
      chunk = chunk * 10 + Digits[i];
      ten *= 10;
    }
    Limb_Multiply_Add(w, ten, chunk);
  }
  const long s = Scale + (n - m);
  std::uint64_t ten[3];
  long e = 0;
  Power_Of_Ten(s, ten, e);
  // lo = w * ten <= value < (w + dropped) * (ten + 5) = hi.
  std::uint64_t lo[6], hi[6];
  // Most literals have at most 19 digits: w in one limb.
  const bool one_limb = m <= 19;
  if (one_limb) {
    Limb_Multiply<1, 3>(w, ten, lo);
    lo[4] = lo[5] = 0;
  } else {
    Limb_Multiply<3, 3>(w, ten, lo);
  }
  std::uint64_t w_up[4] = {w[0], w[1], w[2], 0};
  Limb_Multiply_Add(w_up, 1, dropped);
  if (dropped != 0) {  // more than 57 digits
    Limb_Multiply<3, 3>(w_up, ten, hi);
  } else {
    for (std::size_t i = 0; i < 6; ++i) hi[i] = lo[i];
  }
  // + 5 * (w + dropped), below 2^193.
  Limb_Multiply_Add(w_up, 5, 0);
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < 6; ++i) {
    const std::uint64_t add = i < 4 ? w_up[i] : 0;
    std::uint64_t sum = hi[i] + add;
    std::uint64_t out = sum < add ? 1 : 0;
    sum += carry;
    out += sum < carry ? 1 : 0;
    hi[i] = sum;
    carry = out;
  }
  const Rounded_Value low = Round_Limbs<T>(lo, 6, e);
  const Rounded_Value high = Round_Limbs<T>(hi, 6, e);
  Rounded = Same_Rounding(low, high) ? low : Decide_Exactly<T>(Digits, Count, Scale, low);
  return false;
}

}  // namespace vesk::textio::detail
