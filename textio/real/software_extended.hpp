// The extended arithmetic of the real builder done on 64-bit integers, for
// platforms whose long double is not the x87 format (or when the build asks
// for it). Every operation gives the bits that the x87 unit gives with a
// 64-bit significand, rounding to nearest and every exception masked, over
// the format's whole range:
//
// - a result is rounded to nearest, ties to even, to a 64-bit significand;
// - one below the smallest normal, 2^-16382, is the exact result rounded
//   once to a multiple of the smallest subnormal, 2^-16445 (which may give
//   zero, or carry up to the smallest normal);
// - one that rounds to 2^16384 or more is an infinity, and an infinity stays
//   one through every operation.
//
// A value is Significand * 2^(Exponent - 63) with the leading bit of the
// significand set, also for a subnormal, whose plain int exponent is then
// below -16382. An exponent above the range is the infinity, one below
// -16445 zero (Zero is 2^-(2^28): millions of products by 10^22 stay below
// the subnormals), so that the comparisons and the products need no case of
// their own. Only a quotient checks the range, on its operand; the addition
// of one half cannot leave it. Truncated takes a value below 2^63.
//
// What the builder reaches of this. Its products are of values below 10^18
// by at most 10^22 and its quotients of values of at least 10^2 by at most
// 10^22, so no result overflows, none is zero and no quotient is subnormal.
// A float or a double is a normal extended value, and every product of one
// is at least 2^-1074: its images never meet a subnormal. A long double can
// be an extended subnormal. Fixed notation with an effective Aft A below 22
// multiplies it by 10^A, which leaves it subnormal when it is below
// 2^-16382 / 10^A, and adds one half to that (the digits are then zeros);
// every other path compares it with a power and multiplies it by 10^22
// first, which makes it normal. So the subnormal operands of Times_Power,
// Plus_Half and Below_Power and the subnormal products are reached; the
// infinity, zero, the subnormal quotients and the overflows are tested on
// the arithmetic alone.
#pragma once

#include <bit>
#include <cstdint>

#include "textio/real/extended_arithmetic.hpp"
#include "textio/real/wide_integer.hpp"

namespace vesk::textio::detail {

// 10^k for 0 <= k <= 22 as a normalised significand d (5^k shifted up to the
// top bit; 5^22 < 2^52, so each power is exact), its exponent and what the
// products and quotients by it need:
// - Short_Of_Top: ceil(2^127 / d) - 1, the largest significand whose product
//   by d stays below 2^127 (all of them for d = 2^63);
// - Inverse[s]: floor(2^(191 + s) / d) less 2^128 when s = 1, the scaled
//   reciprocal of d for a dividend below d (s = 1) or not (s = 0); 2^128 - 1
//   for d = 2^63, s = 0, which is one short of it;
// - Reciprocal: d's 64-bit reciprocal for the exact division.
struct Ten_Power {
  std::uint64_t Significand;
  int Exponent;
  std::uint64_t Short_Of_Top;
  Wide Inverse[2];
  std::uint64_t Reciprocal;
};

// floor(n * 2^128 / d) for n < d: two 128 / 64 divisions.
constexpr Wide Scaled_Quotient(std::uint64_t n, std::uint64_t d) noexcept {
  const Quotient high = Divide_Wide_Portable(n, 0, d);
  return {high.Value, Divide_Wide_Portable(high.Remainder, 0, d).Value};
}

constexpr Ten_Power Make_Ten_Power(int k) noexcept {
  std::uint64_t five = 1;
  for (int i = 0; i < k; ++i) five *= 5;
  const int zeros = std::countl_zero(five);
  const std::uint64_t d = five << zeros;
  constexpr std::uint64_t top = std::uint64_t{1} << 63;
  if (d == top) {
    return {d,
            k + 63 - zeros,
            ~std::uint64_t{0},
            {{~std::uint64_t{0}, ~std::uint64_t{0}}, {0, 0}},
            Reciprocal(d)};
  }
  // 2^127 = d * q + r with 0 < r < d (d is not a power of two), so
  // ceil(2^127 / d) - 1 = q; 2^191 / d = (2^63 * 2^128) / d with 2^63 < d;
  // 2^192 / d = 2^128 + ((2^64 - d) * 2^128) / d.
  return {d,
          k + 63 - zeros,
          Divide_Wide_Portable(top, 0, d).Value,
          {Scaled_Quotient(top, d), Scaled_Quotient(0 - d, d)},  // see Over_Power
          Reciprocal(d)};
}

inline constexpr Ten_Power Ten_Powers[] = {
    Make_Ten_Power(0),  Make_Ten_Power(1),  Make_Ten_Power(2),  Make_Ten_Power(3),
    Make_Ten_Power(4),  Make_Ten_Power(5),  Make_Ten_Power(6),  Make_Ten_Power(7),
    Make_Ten_Power(8),  Make_Ten_Power(9),  Make_Ten_Power(10), Make_Ten_Power(11),
    Make_Ten_Power(12), Make_Ten_Power(13), Make_Ten_Power(14), Make_Ten_Power(15),
    Make_Ten_Power(16), Make_Ten_Power(17), Make_Ten_Power(18), Make_Ten_Power(19),
    Make_Ten_Power(20), Make_Ten_Power(21), Make_Ten_Power(22)};

class Software_Extended {
 public:
  // The exponents of the normal values, and those of zero and the infinity:
  // beyond any exponent that a product or a quotient of the others reaches,
  // and beyond the range still after many.
  static constexpr int Min_Exponent = 1 - Extended_Bias;
  static constexpr int Max_Exponent = Extended_Bias;
  static constexpr int Zero_Exponent = -(1 << 28);
  static constexpr int Infinity_Exponent = 1 << 20;

  static constexpr Software_Extended Zero() noexcept { return {Top, Zero_Exponent}; }
  static constexpr Software_Extended Infinity() noexcept { return {Top, Infinity_Exponent}; }

  static void Set_Mode() noexcept {}

  static constexpr Software_Extended Of(float f) noexcept {
    const auto bits = std::bit_cast<std::uint32_t>(f);
    const int biased = static_cast<int>(bits >> 23) & 0xFF;
    const std::uint64_t fraction = bits & 0x7F'FFFF;
    if (biased == 0) {  // subnormal: fraction * 2^-149
      const int zeros = std::countl_zero(fraction);
      return {fraction << zeros, 63 - zeros - 149};
    }
    return {(fraction | 0x80'0000) << 40, biased - 127};
  }

  static constexpr Software_Extended Of(double d) noexcept {
    const auto bits = std::bit_cast<std::uint64_t>(d);
    const int biased = static_cast<int>(bits >> 52) & 0x7FF;
    const std::uint64_t fraction = bits & 0xF'FFFF'FFFF'FFFF;
    if (biased == 0) {  // subnormal: fraction * 2^-1074
      const int zeros = std::countl_zero(fraction);
      return {fraction << zeros, 63 - zeros - 1074};
    }
    return {(fraction | 0x10'0000'0000'0000) << 11, biased - 1023};
  }

  // A subnormal (biased exponent 0) is Significand * 2^-16445, as is a
  // pseudo-denormal (the same with the leading bit set). An infinity and a
  // zero significand are taken too, so that the tests can start from them.
  static constexpr Software_Extended Of(const Extended_Value& e) noexcept {
    if (e.Significand == 0 || e.Biased_Exponent == Extended_Special_Exponent) [[unlikely]] {
      return e.Significand == 0 ? Zero() : Infinity();
    }
    const int zeros = std::countl_zero(e.Significand);
    const int biased = e.Biased_Exponent == 0 ? 1 : e.Biased_Exponent;
    return {e.Significand << zeros, biased - Extended_Bias - zeros};
  }

  // The value in the format's fields (positive): what the x87 unit would
  // hold.
  constexpr Extended_Value Fields() const noexcept {
    if (exponent_ < Min_Exponent - 63) return {0, 0, false};
    if (exponent_ > Max_Exponent) return {Top, Extended_Special_Exponent, false};
    if (exponent_ < Min_Exponent) return {significand_ >> (Min_Exponent - exponent_), 0, false};
    return {significand_, exponent_ + Extended_Bias, false};
  }

  // No check of the range here: a normal operand's product by 10^k is at
  // least the operand, and a subnormal's is a whole number of units, exact
  // in 64 bits or itself normal, so the plain rounding is the unit's. A
  // product beyond the largest value keeps its exponent above the range,
  // which the other operations and Fields take as the infinity.
  constexpr Software_Extended Times_Power(int k) const noexcept {
    const Ten_Power& p = Ten_Powers[k];
    // The product is in [2^126, 2^128); whether it reaches 2^127 follows
    // from the operand, so that test runs beside the multiplication, and a
    // product below it is shifted up by one after: nothing waits before the
    // multiplication. A shift and a mask, not a branch: either way is as
    // likely.
    const unsigned short_of_top = significand_ <= p.Short_Of_Top ? 1 : 0;
    const Wide product = Multiply_Wide(significand_, p.Significand);
    const std::uint64_t high =
        (product.High << short_of_top) | ((product.Low >> 63) & short_of_top);
    return Rounded_Exact(high, product.Low << short_of_top,
                         exponent_ + p.Exponent + 1 - static_cast<int>(short_of_top));
  }

  // x * y for any two values but zero times the infinity (a NaN on the
  // unit): the tests' way to every rounding of a result, since no product
  // or quotient by a power of ten ends just below the smallest normal (see
  // Rounded_Outside).
  constexpr Software_Extended Times(const Software_Extended& y) const noexcept {
    const Product_Bits product = Product(*this, y);
    if (exponent_ > Max_Exponent || y.exponent_ > Max_Exponent) return Infinity();
    if (!Normal_Before_Rounding(product.Exponent)) [[unlikely]] {
      return Rounded_Outside(product.High, product.Low, false, product.Exponent);
    }
    return Rounded(product.High, product.Low, false, product.Exponent);
  }

  // The quotient's 64 bits and the next 64 come from the dividend times the
  // power's scaled reciprocal: with m the significand and s whether m < d,
  // m * Inverse[s] (+ m * 2^192 when s = 1) is q * 2^128 + f * 2^64 + g and
  // lies below m * 2^(191 + s) / d, the quotient Q times 2^128, by at most
  // m < 2^64. Dropping g, Q = q + f / 2^64 + e with 0 <= e < 2^-63. And Q
  // is never that close to a tie: Q less a half-integer n + 1/2 is
  // (m * 2^(64 + s) - (2n + 1) * d) / 2d, a whole multiple of 2^z / 2d
  // (z, d's trailing zeros, at least 12 for k >= 1) and not zero, since an
  // odd multiple of d has z factors two; so at least 2^-53 away. For k = 0,
  // Q is m. So f's top bit alone rounds it.
  constexpr Software_Extended Over_Power(int k) const noexcept {
    // From an operand at least 2^75 above the smallest normal, and not
    // beyond the largest, the quotient is normal.
    if (static_cast<unsigned>(exponent_ - (Min_Exponent + 75)) >
        static_cast<unsigned>(Max_Exponent - (Min_Exponent + 75))) [[unlikely]] {
      return Over_Power_Outside(significand_, exponent_, k);
    }
    const Ten_Power& p = Ten_Powers[k];
    // The quotient by both reciprocals, then the one for the operand picked:
    // the comparison with d runs beside the products instead of before them.
    const bool below = significand_ < p.Significand;
    const std::uint64_t not_below_q = Rounded_Quotient(significand_, p.Inverse[0]);
    const std::uint64_t below_q = Rounded_Quotient(significand_, p.Inverse[1]) + significand_;
    const std::uint64_t q = below ? below_q : not_below_q;
    const int exponent = exponent_ - p.Exponent - (below ? 1 : 0);
    if (q == 0) [[unlikely]]
      return {Top, exponent + 1};
    return {q, exponent};
  }

  // The sum is at least 1/2 and at most the operand plus one unit in its
  // last place, so it stays in the range; an infinity stays one.
  constexpr Software_Extended Plus_Half() const noexcept {
    // From 1 to 2^63 one half is a bit of the significand: the sum is exact
    // unless it carries out of the top.
    if (static_cast<unsigned>(exponent_) < 63) [[likely]] {
      const std::uint64_t sum = significand_ + (Top >> (exponent_ + 1));
      if (sum >= significand_) [[likely]]
        return {sum, exponent_};
    }
    return Sum(*this, Software_Extended(Top, -1));
  }

  constexpr bool Below_Power(int k) const noexcept {
    const Ten_Power& p = Ten_Powers[k];
    return exponent_ < p.Exponent || (exponent_ == p.Exponent && significand_ < p.Significand);
  }

  constexpr std::uint64_t Truncated() const noexcept {
    return exponent_ < 0 ? 0 : significand_ >> (63 - exponent_);
  }

  friend constexpr bool operator==(const Software_Extended&, const Software_Extended&) = default;

 private:
  static constexpr std::uint64_t Top = std::uint64_t{1} << 63;

  constexpr Software_Extended(std::uint64_t significand, int exponent) noexcept
      : significand_(significand), exponent_(exponent) {}

  // Whether a result with this exponent before rounding is normal and stays
  // below 2^16384 however it rounds: one comparison for both ends.
  static constexpr bool Normal_Before_Rounding(int exponent) noexcept {
    return static_cast<unsigned>(exponent - Min_Exponent) <
           static_cast<unsigned>(Max_Exponent - Min_Exponent);
  }

  struct Product_Bits {
    std::uint64_t High, Low;
    int Exponent;  // High's, as a value's
  };

  // The exact product, shifted so that High's top bit is set.
  static constexpr Product_Bits Product(const Software_Extended& x,
                                        const Software_Extended& y) noexcept {
    Wide product = Multiply_Wide(x.significand_, y.significand_);
    int exponent = x.exponent_ + y.exponent_;
    // The product of two normalised significands is in [2^126, 2^128):
    // shift it up by one unless its top bit is set. Branch-free, since
    // either case is as likely.
    const unsigned low_top = static_cast<unsigned>(~product.High >> 63);
    exponent += static_cast<int>(1 - low_top);
    product.High = (product.High << low_top) | ((product.Low >> 63) & low_top);
    product.Low <<= low_top;
    return {product.High, product.Low, exponent};
  }

  static constexpr Software_Extended Incremented(std::uint64_t significand, bool up,
                                                 int exponent) noexcept {
    significand += up ? 1 : 0;
    if (significand == 0) [[unlikely]]
      return {Top, exponent + 1};
    return {significand, exponent};
  }

  // high : low, exact, rounded to nearest, ties to even: up when low is at
  // least one half, and a tie (rare) taken back to even after.
  static constexpr Software_Extended Rounded_Exact(std::uint64_t high, std::uint64_t low,
                                                   int exponent) noexcept {
    std::uint64_t kept = high + (low >> 63);
    if (low == Top) [[unlikely]]
      kept &= ~std::uint64_t{1};
    if (kept == 0) [[unlikely]]
      return {Top, exponent + 1};
    return {kept, exponent};
  }

  // The top 64 bits of m * inverse / 2^128, the dropped f's top bit added
  // (see Over_Power); it wraps to 0 when the quotient carries to 2^64.
  static constexpr std::uint64_t Rounded_Quotient(std::uint64_t m, const Wide& inverse) noexcept {
    const Wide upper = Multiply_Wide(m, inverse.High);
    const Wide lower = Multiply_Wide(m, inverse.Low);
    const std::uint64_t f = upper.Low + lower.High;
    return upper.High + (f < upper.Low ? 1 : 0) + (f >> 63);
  }

  // The quotient by 10^k through the exact division, for an operand whose
  // quotient may leave the normal range. Static, so that the caller's value
  // need not be in memory for it.
  [[gnu::cold, gnu::noinline]] static constexpr Software_Extended Over_Power_Outside(
      std::uint64_t significand, int operand_exponent, int k) noexcept {
    if (operand_exponent > Max_Exponent) return Infinity();
    const Ten_Power& p = Ten_Powers[k];
    const std::uint64_t d = p.Significand;
    // Scale the dividend so that the quotient has exactly 64 bits.
    const unsigned not_below = significand >= d ? 1 : 0;
    const int exponent = operand_exponent - p.Exponent - static_cast<int>(1 - not_below);
    const Quotient q =
        Divide_By_Reciprocal(significand >> not_below,
                             (significand << 63) & (0 - std::uint64_t{not_below}), d, p.Reciprocal);
    // The next 64 bits of the quotient, and whether anything is left.
    const Quotient next = Divide_By_Reciprocal(q.Remainder, 0, d, p.Reciprocal);
    return Rounded_Outside(q.Value, next.Value, next.Remainder != 0, exponent);
  }

  static constexpr bool Rounds_Up(std::uint64_t kept, std::uint64_t rest, bool sticky) noexcept {
    return rest > Top || (rest == Top && (sticky || (kept & 1) != 0));
  }

  // Rounds high : low (the bits below the significand) and a sticky bit for
  // anything lower still.
  static constexpr Software_Extended Rounded(std::uint64_t high, std::uint64_t low, bool sticky,
                                             int exponent) noexcept {
    return Incremented(high, Rounds_Up(high, low, sticky), exponent);
  }

  // Rounded, for a result (high's top bit set) whose exponent is outside the
  // normal range or at its top: an infinity when the rounded value reaches
  // 2^16384; below 2^-16382, the bits shifted down to the subnormal unit
  // 2^-16445 and rounded there once.
  //
  // The carry of that rounding into the smallest normal needs an exact
  // result within half a unit below 2^63 units. A subnormal times 10^k is a
  // whole number of units; a quotient m * 2^t / 5^k (m < 2^64, 5^k < 2^(t+1)
  // for its 64 bits) lies at least 2^t / 5^k > 1/2 unit below 2^63 units
  // when it is below. So only Times of other factors carries.
  // Out of line: inlined, it would crowd the hot path's registers.
  [[gnu::cold, gnu::noinline]] static constexpr Software_Extended Rounded_Outside(
      std::uint64_t high, std::uint64_t low, bool sticky, int exponent) noexcept {
    if (exponent >= Min_Exponent) {
      const Software_Extended r = Rounded(high, low, sticky, exponent);
      return r.exponent_ > Max_Exponent ? Infinity() : r;
    }
    const int shift = Min_Exponent - exponent;
    std::uint64_t kept = 0, rest = 0;
    if (shift < 64) {
      kept = high >> shift;
      rest = (high << (64 - shift)) | (low >> shift);
      sticky = sticky || (low << (64 - shift)) != 0;
    } else if (shift == 64) {
      rest = high;
      sticky = sticky || low != 0;
    } else if (shift < 128) {
      rest = high >> (shift - 64);
      sticky = sticky || (high << (128 - shift)) != 0 || low != 0;
    } else {
      sticky = true;
    }
    kept += Rounds_Up(kept, rest, sticky) ? 1 : 0;
    if (kept == 0) return Zero();
    // Normalised again; a carry to 2^63 is the smallest normal.
    const int zeros = std::countl_zero(kept);
    return {kept << zeros, Min_Exponent - zeros};
  }

  static constexpr Software_Extended Sum(Software_Extended a, Software_Extended b) noexcept {
    if (a.exponent_ < b.exponent_) {
      const Software_Extended t = a;
      a = b;
      b = t;
    }
    const unsigned distance = static_cast<unsigned>(a.exponent_ - b.exponent_);
    // b aligned to a, as high : low plus a sticky bit.
    std::uint64_t high = 0, low = 0;
    bool sticky = false;
    if (distance == 0) {
      high = b.significand_;
    } else if (distance < 64) {
      high = b.significand_ >> distance;
      low = b.significand_ << (64 - distance);
    } else if (distance == 64) {
      low = b.significand_;
    } else if (distance < 128) {
      low = b.significand_ >> (distance - 64);
      sticky = (b.significand_ << (128 - distance)) != 0;
    } else {
      sticky = b.significand_ != 0;
    }
    high += a.significand_;
    int exponent = a.exponent_;
    if (high < a.significand_) {  // carry out of the top bit
      sticky = sticky || (low & 1) != 0;
      low = (low >> 1) | (high << 63);
      high = (high >> 1) | Top;
      ++exponent;
    }
    return Rounded(high, low, sticky, exponent);
  }

  std::uint64_t significand_;
  int exponent_;
};

static_assert(Extended_Arithmetic<Software_Extended>);

}  // namespace vesk::textio::detail
