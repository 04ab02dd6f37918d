// Every operation of the software extended arithmetic against the same
// operation on the x87 unit, on operands drawn over the format's whole range:
// the software arithmetic's test samples it, the exhaustive check runs it at
// length.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "textio/real/hardware_extended.hpp"
#include "textio/real/software_extended.hpp"

namespace vesk::equivalence {

using textio::detail::Extended_Value;
using textio::detail::Hardware_Extended;
using textio::detail::Software_Extended;

inline constexpr std::uint64_t Top_Bit = std::uint64_t{1} << 63;
inline constexpr int Top_Biased = 0x7FFE;

// The fields of an x87 value (its magnitude).
inline Extended_Value Fields_Of(long double v) {
  unsigned char bytes[sizeof v];
  std::memcpy(bytes, &v, sizeof bytes);
  Extended_Value e{};
  std::uint16_t top;
  std::memcpy(&e.Significand, bytes, 8);
  std::memcpy(&top, bytes + 8, 2);
  e.Biased_Exponent = top & 0x7FFF;
  return e;
}

inline long double Long_Double_Of(const Extended_Value& e) {
  return Hardware_Extended::Of(e).Value();
}

inline bool Same_Fields(const Extended_Value& a, const Extended_Value& b) {
  return a.Significand == b.Significand && a.Biased_Exponent == b.Biased_Exponent;
}

inline std::string Describe(const Extended_Value& e) {
  char text[48];
  std::snprintf(text, sizeof text, "0x%04X:%016llX", static_cast<unsigned>(e.Biased_Exponent),
                static_cast<unsigned long long>(e.Significand));
  return text;
}

// 10^n for every n whose power is finite or above the smallest subnormal,
// as the unit computes it: near enough to put operands beside the powers.
inline const std::vector<Extended_Value>& Powers_Of_Ten() {
  static const std::vector<Extended_Value> powers = [] {
    Hardware_Extended::Set_Mode();
    std::vector<Extended_Value> p;
    long double x = 1.0L;
    std::vector<Extended_Value> down;
    for (int n = 0; n <= 4951; ++n, x /= 10.0L) down.push_back(Fields_Of(x));
    p.assign(down.rbegin(), down.rend());
    x = 10.0L;
    for (int n = 1; n <= 4932; ++n, x *= 10.0L) p.push_back(Fields_Of(x));
    return p;
  }();
  return powers;
}

// Operands over the whole range: any normal, the bottom and top binades,
// subnormals of every length, pseudo-denormals (subnormals with the leading
// bit set, which the unit takes as such), and values a few units beside a
// power of ten.
inline Extended_Value Random_Operand(std::mt19937_64& random) {
  const std::uint64_t r = random();
  const std::uint64_t significand = random();
  const int choice = static_cast<int>(r % 8);
  const int spread = static_cast<int>((r >> 8) % 80);
  switch (choice) {
    case 0:
    case 1:
      return {significand | Top_Bit, 1 + static_cast<int>((r >> 16) % Top_Biased), false};
    case 2:
      return {significand | Top_Bit, 1 + spread, false};
    case 3:
      return {significand | Top_Bit, Top_Biased - spread, false};
    case 4: {
      const std::uint64_t subnormal = (significand & ~Top_Bit) >> ((r >> 16) % 63);
      return {subnormal == 0 ? 1 : subnormal, 0, false};
    }
    case 5:
      if (spread == 0) return {significand | Top_Bit, 0, false};
      [[fallthrough]];
    default: {
      const std::vector<Extended_Value>& powers = Powers_Of_Ten();
      Extended_Value e = powers[(r >> 16) % powers.size()];
      const auto offset = static_cast<std::int64_t>((r >> 40) % 9) - 4;
      const std::uint64_t moved = e.Significand + static_cast<std::uint64_t>(offset);
      // Stay within the binade (and, for a subnormal, below the top bit).
      if ((moved & Top_Bit) == (e.Significand & Top_Bit) && moved != 0) e.Significand = moved;
      return e;
    }
  }
}

// Compares every operation on x; returns the first difference, or an empty
// string.
inline std::string Compare_Operations(const Extended_Value& x) {
  const Hardware_Extended h = Hardware_Extended::Of(x);
  const Software_Extended s = Software_Extended::Of(x);
  const auto differ = [&](const char* operation, int k, const Extended_Value& hard,
                          const Extended_Value& soft) {
    return Describe(x) + " " + operation + " " + std::to_string(k) + ": x87 " + Describe(hard) +
           ", software " + Describe(soft);
  };
  // A pseudo-denormal keeps its encoding in the unit until an operation;
  // the software arithmetic holds its value.
  const bool pseudo = x.Biased_Exponent == 0 && (x.Significand & Top_Bit) != 0;
  if (!pseudo && !Same_Fields(Fields_Of(h.Value()), s.Fields())) {
    return differ("Of", 0, Fields_Of(h.Value()), s.Fields());
  }
  for (int k = 0; k <= 22; ++k) {
    const Extended_Value hard_product = Fields_Of(h.Times_Power(k).Value());
    const Extended_Value soft_product = s.Times_Power(k).Fields();
    if (!Same_Fields(hard_product, soft_product)) {
      return differ("Times_Power", k, hard_product, soft_product);
    }
    const Extended_Value hard_quotient = Fields_Of(h.Over_Power(k).Value());
    const Extended_Value soft_quotient = s.Over_Power(k).Fields();
    if (!Same_Fields(hard_quotient, soft_quotient)) {
      return differ("Over_Power", k, hard_quotient, soft_quotient);
    }
    if (h.Below_Power(k) != s.Below_Power(k)) {
      return differ("Below_Power", k, {h.Below_Power(k), 0, false}, {s.Below_Power(k), 0, false});
    }
  }
  const Extended_Value hard_sum = Fields_Of(h.Plus_Half().Value());
  const Extended_Value soft_sum = s.Plus_Half().Fields();
  if (!Same_Fields(hard_sum, soft_sum)) return differ("Plus_Half", 0, hard_sum, soft_sum);
  // The unit's truncation takes values below 2^63.
  if (x.Biased_Exponent < textio::detail::Extended_Bias + 63 && h.Truncated() != s.Truncated()) {
    return differ("Truncated", 0, {h.Truncated(), 0, false}, {s.Truncated(), 0, false});
  }
  return {};
}

// x * y on the unit and in software, for operands whose product can land
// anywhere, the subnormal range and beyond the largest finite included.
inline std::string Compare_Product(const Extended_Value& x, const Extended_Value& y) {
  const Extended_Value hard = Fields_Of(Long_Double_Of(x) * Long_Double_Of(y));
  const Extended_Value soft = Software_Extended::Of(x).Times(Software_Extended::Of(y)).Fields();
  if (Same_Fields(hard, soft)) return {};
  return Describe(x) + " times " + Describe(y) + ": x87 " + Describe(hard) + ", software " +
         Describe(soft);
}

// Two operands whose product's binary exponent is near the bottom of the
// range, near its top, or anywhere.
inline void Random_Factors(std::mt19937_64& random, Extended_Value& x, Extended_Value& y) {
  const std::uint64_t r = random();
  x = {random() | Top_Bit, 1 + static_cast<int>(r % Top_Biased), false};
  const int bias = textio::detail::Extended_Bias;
  // The product's biased exponent is about x's + y's - bias.
  int target = 1 + static_cast<int>((r >> 16) % Top_Biased);
  if ((r >> 40) % 4 == 0) target = static_cast<int>((r >> 42) % 140) - 70;
  if ((r >> 40) % 4 == 1) target = Top_Biased + static_cast<int>((r >> 42) % 8) - 4;
  int biased = target - x.Biased_Exponent + bias;
  if (biased < 1) biased = 1;
  if (biased > Top_Biased) biased = Top_Biased;
  y = {random() | Top_Bit, biased, false};
}

}  // namespace vesk::equivalence
