// The decimal exponent of a single-precision value, read from its bits
// through a table on the binary exponent: the hint with which the real
// builder's normalisation computes its power of ten directly instead of
// searching for it. Internal to textio.
#pragma once

#include <bit>
#include <cstdint>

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

}  // namespace vesk::textio::detail
