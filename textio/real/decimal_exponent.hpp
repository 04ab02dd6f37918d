// The decimal exponent of a real value, read from its bits through a table:
// the hint with which the real builder's normalisation computes its power of
// ten directly instead of searching for it. Internal to textio.
#pragma once

#include <bit>
#include <cstdint>

#include "textio/real/extended_value.hpp"
#include "textio/real/wide_integer.hpp"

namespace vesk::textio::detail {

// A hint for a value whose decimal exponent is not known.
inline constexpr int No_Hint = -100000;

// A binade [2^e, 2^(e+1)) holds at most one power of ten. For each binade: the
// decimal exponent of its values below that power, and the bits of the
// smallest float not below it, found from a double within a few units of its
// last place (no float but an exact power lies between the two).
struct Binade_Entry {
  std::uint32_t First_Above;  // 0xFFFFFFFF: no power of ten in the binade
  std::int16_t Exponent_Below;
  bool Exact;  // the power is itself a single-precision value
};

struct Binade_Table {
  Binade_Entry Of[277];  // binary exponents -149 .. 127
};

constexpr double Power_Of(double base, int n) {
  double p = 1.0;
  for (int i = 0; i < (n < 0 ? -n : n); ++i) p *= base;
  return n < 0 ? 1.0 / p : p;
}

inline constexpr Binade_Table Binades = [] {
  Binade_Table t{};
  int n = -46;
  for (int e = -149; e <= 127; ++e) {
    while (Power_Of(10.0, n) < Power_Of(2.0, e)) ++n;
    const double power = Power_Of(10.0, n);
    Binade_Entry entry{0xFFFF'FFFFU, static_cast<std::int16_t>(n - 1), false};
    if (power < Power_Of(2.0, e + 1)) {
      // Every float of the binade is a multiple of this unit.
      const double unit = Power_Of(2.0, (e < -126 ? -126 : e) - 23);
      const double steps = power / unit;  // exact: a scaling by a power of two
      auto whole = static_cast<std::uint32_t>(steps);
      entry.Exact = n >= 0 && static_cast<double>(whole) == steps;
      if (static_cast<double>(whole) < steps) ++whole;
      entry.First_Above = std::bit_cast<std::uint32_t>(static_cast<float>(whole * unit));
    }
    t.Of[e + 149] = entry;
  }
  return t;
}();

// floor(log10 |V|) for a finite nonzero V, as Adjust_Scale's hint; No_Hint
// for the powers of ten 1 .. 10^10, which are exact single-precision values.
inline int Decimal_Exponent_Hint(float V) noexcept {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(V) & 0x7FFF'FFFFU;
  const int binary =
      bits >= 0x80'0000U ? static_cast<int>(bits >> 23) - 127 : 31 - std::countl_zero(bits) - 149;
  const Binade_Entry& entry = Binades.Of[binary + 149];
  if (entry.Exact && bits == entry.First_Above) return No_Hint;
  return entry.Exponent_Below + (bits >= entry.First_Above);
}

// The bits of the double nearest 10^p, or of one of its two neighbours, for
// p = -324 .. 308 (0 for 10^-324, which is below half the smallest
// subnormal). 10^p is approached by a 64-bit significand that is multiplied
// or divided by ten p times, each result truncated: at most 324 truncations
// of 2^-63, so it stays within 2^-54 (relative), half a unit in the last
// place of a double, of the power, and rounding it gives the nearest double
// or the one beside it.
struct Double_Power_Table {
  std::uint64_t Bits[633];

  static constexpr int First = -324;
  constexpr std::uint64_t operator[](int p) const noexcept { return Bits[p - First]; }
};

constexpr std::uint64_t Double_Bits_Of(std::uint64_t m, int b) noexcept {
  // m * 2^(b - 63), m's top bit set.
  if (b >= -1022) {
    std::uint64_t kept = (m >> 11) + ((m >> 10) & 1);
    if (kept >> 53) {
      kept >>= 1;
      ++b;
    }
    return (static_cast<std::uint64_t>(b + 1023) << 52) | (kept & 0xF'FFFF'FFFF'FFFFU);
  }
  // A subnormal: its bits are its multiple of 2^-1074.
  const int shift = -1011 - b;
  if (shift > 64) return 0;
  const std::uint64_t kept = shift == 64 ? 0 : m >> shift;
  return kept + ((m >> (shift - 1)) & 1);
}

inline constexpr Double_Power_Table Double_Powers = [] {
  Double_Power_Table t{};
  std::uint64_t m = std::uint64_t{1} << 63;
  int b = 0;
  for (int p = 0; p <= 308; ++p) {
    t.Bits[p - t.First] = Double_Bits_Of(m, b);
    const Wide w = Multiply_Wide(m, 10);
    const int shift = std::bit_width(w.High);
    m = (w.High << (64 - shift)) | (w.Low >> shift);
    b += shift;
  }
  m = std::uint64_t{1} << 63;
  b = 0;
  for (int p = -1; p >= t.First; --p) {
    const std::uint64_t high = m / 10;
    const std::uint64_t low = Divide_Wide_Portable(m % 10, 0, 10).Value;
    const int shift = std::countl_zero(high);
    m = (high << shift) | (low >> (64 - shift));
    b -= shift;
    t.Bits[p - t.First] = Double_Bits_Of(m, b);
  }
  return t;
}();

// floor(log10 |V|) for a finite nonzero double V, as Adjust_Scale's hint;
// No_Hint within 4 units in the last place of a power of ten. A binade
// [2^e, 2^(e+1)) starts at or above 10^k, k = floor(e * log10 2), and ends
// below 10^(k+2); so the exponent is k or k + 1, and one comparison with the
// double nearest 10^(k+1) tells them apart once V is clear of it.
inline int Decimal_Exponent_Hint(double V) noexcept {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(V) & 0x7FFF'FFFF'FFFF'FFFFU;
  const int binary =
      bits >> 52 != 0 ? static_cast<int>(bits >> 52) - 1023 : 63 - std::countl_zero(bits) - 1074;
  // floor(e * log10 2) for |e| < 2620; the shift of a negative product is a
  // floor too.
  const int k = (binary * 78913) >> 18;
  const std::uint64_t below = Double_Powers[k], above = Double_Powers[k + 1];
  // |bits - power| <= 4, with the difference taken modulo 2^64.
  if (bits - below + 4 <= 8 || bits - above + 4 <= 8) return No_Hint;
  return k + (bits > above);
}

// An 80-bit value or a power of ten near one: Significand * 2^(Exponent -
// 63), the significand's top bit set.
struct Binary_Value {
  std::uint64_t Significand;
  int Exponent;
};

// 10^(27q) for q = -184 .. 182, which with a last factor 10^r, 0 <= r < 27,
// reaches every power of ten near an 80-bit value (10^-4968 .. 10^4940):
// each reached from 1 by q products or quotients by 10^27 = 5^27 * 2^27
// (5^27 < 2^63) on a 128-bit significand, each result truncated, and its
// top 64 bits kept, also truncated: below the power by less than 2^-62
// (relative).
struct Coarse_Power_Table {
  Binary_Value Of[367];

  static constexpr int First = -184;
  static constexpr int Step = 27;
};

inline constexpr Coarse_Power_Table Coarse_Powers = [] {
  Coarse_Power_Table t{};
  constexpr std::uint64_t five = 7'450'580'596'923'828'125U;  // 5^27
  constexpr std::uint64_t top = std::uint64_t{1} << 63;
  // The value is (high : low) * 2^(exponent - 127).
  std::uint64_t high = top, low = 0;
  int exponent = 0;
  t.Of[-t.First] = {high, exponent};
  for (int q = 1; q - t.First < 367; ++q) {
    const Wide a = Multiply_Wide(low, five), b = Multiply_Wide(high, five);
    const std::uint64_t middle = a.High + b.Low;
    const std::uint64_t upper = b.High + (middle < a.High ? 1 : 0);  // the top limb, not 0
    const int shift = std::bit_width(upper);                         // the bits beyond 128
    high = (upper << (64 - shift)) | (middle >> shift);
    low = (middle << (64 - shift)) | (a.Low >> shift);
    exponent += shift + t.Step;
    t.Of[q - t.First] = {high, exponent};
  }
  high = top;
  low = 0;
  exponent = 0;
  for (int q = -1; q >= t.First; --q) {
    // (high : low : 0) / 5^27: a quotient of one or two bits above 128.
    const std::uint64_t upper = high / five;
    const Quotient middle = Divide_Wide_Portable(high % five, low, five);
    const std::uint64_t bottom = Divide_Wide_Portable(middle.Remainder, 0, five).Value;
    const int shift = std::bit_width(upper);
    high = (upper << (64 - shift)) | (middle.Value >> shift);
    low = (middle.Value << (64 - shift)) | (bottom >> shift);
    exponent += shift - 64 - t.Step;
    t.Of[q - t.First] = {high, exponent};
  }
  return t;
}();

// 10^r for r = 0 .. 26: 5^r shifted up to the top bit, exact.
struct Fine_Power_Table {
  Binary_Value Of[Coarse_Power_Table::Step];
};

inline constexpr Fine_Power_Table Fine_Powers = [] {
  Fine_Power_Table t{};
  std::uint64_t five = 1;
  for (int r = 0; r < Coarse_Power_Table::Step; ++r, five *= 5) {
    const int zeros = std::countl_zero(five);
    t.Of[r] = {five << zeros, r + 63 - zeros};
  }
  return t;
}();

// 10^p for p = -4968 .. 4940, below it by less than 2^-61 (relative).
constexpr Binary_Value Truncated_Power_Of_Ten(int p) noexcept {
  // The division of a count from 10^-4968, which is not negative: a
  // product and a shift.
  constexpr int step = Coarse_Power_Table::Step;
  const auto n = static_cast<unsigned>(p - Coarse_Power_Table::First * step);
  const Binary_Value& coarse = Coarse_Powers.Of[n / step];
  const Binary_Value& fine = Fine_Powers.Of[n % step];
  // The product of the two is in [2^126, 2^128).
  const Wide product = Multiply_Wide(coarse.Significand, fine.Significand);
  if ((product.High >> 63) != 0) return {product.High, coarse.Exponent + fine.Exponent + 1};
  return {(product.High << 1) | (product.Low >> 63), coarse.Exponent + fine.Exponent};
}

// Whether V lies within 2^14 of its own units (2^(e - 63), e its exponent)
// of the power P, a relative 2^-49 at most: P in V's binade, or in the one
// above or below it, where the distance crosses 2^e or 2^(e + 1).
inline constexpr std::uint64_t Near_Units = std::uint64_t{1} << 14;

constexpr bool Near_Power(const Binary_Value& v, const Binary_Value& power) noexcept {
  constexpr std::uint64_t near = Near_Units;
  constexpr std::uint64_t top = std::uint64_t{1} << 63;
  const std::uint64_t m = v.Significand, p = power.Significand;
  if (power.Exponent == v.Exponent) return (m > p ? m - p : p - m) <= near;
  // Above: P - V is 2 (p - 2^63) + (2^64 - m) units.
  if (power.Exponent == v.Exponent + 1) {
    const std::uint64_t a = p - top, b = 0 - m;
    return a <= near && b <= near && 2 * a + b <= near;
  }
  // Below: V - P is (m - 2^63) + (2^64 - p) / 2 units.
  if (power.Exponent == v.Exponent - 1) {
    const std::uint64_t a = m - top, b = 0 - p;
    return a <= near && b <= 2 * near && 2 * a + b <= 2 * near;
  }
  return false;
}

// floor(log10 V) for a finite nonzero 80-bit value V, as Adjust_Scale's
// hint; No_Hint within 2^14 units in the last place of a power of ten. V's
// binade [2^e, 2^(e+1)) starts at or above 10^k, k = floor(e * log10 2),
// and ends below 10^(k+2); so the exponent is k or k + 1, and one
// comparison with 10^(k+1), taken to 64 bits, tells them apart once V is
// clear of it and of 10^k.
inline int Decimal_Exponent_Hint(const Extended_Value& e) noexcept {
  // A subnormal (biased exponent 0) is Significand * 2^-16445.
  const int zeros = std::countl_zero(e.Significand);
  const int biased = e.Biased_Exponent == 0 ? 1 : e.Biased_Exponent;
  const Binary_Value v = {e.Significand << zeros, biased - Extended_Bias - zeros};
  // floor(e * log10 2) for -16445 <= e <= 16383, with log10 2 to 48 bits:
  // the product is off by 2^-34 at most, and for no such e but 0 is
  // e * log10 2 within 2^-16 of a whole number.
  const int k =
      static_cast<int>((static_cast<std::int64_t>(v.Exponent) * 84'732'411'018'727) >> 48);
  const Binary_Value above = Truncated_Power_Of_Ten(k + 1);
  if (Near_Power(v, above)) return No_Hint;
  // 10^k <= 2^e <= V: V is that near it only at the bottom of its binade.
  if (v.Significand - (std::uint64_t{1} << 63) <= Near_Units &&
      Near_Power(v, Truncated_Power_Of_Ten(k)))
    return No_Hint;
  const bool at_or_above = above.Exponent < v.Exponent ||
                           (above.Exponent == v.Exponent && v.Significand >= above.Significand);
  return k + (at_or_above ? 1 : 0);
}

}  // namespace vesk::textio::detail
