// The extended arithmetic of the real builder done on 64-bit integers, for
// platforms whose long double is not the x87 format (or when the build asks
// for it). Every operation rounds to nearest, ties to even, to a 64-bit
// significand, and so gives the bits that the x87 unit gives.
//
// A value is Significand * 2^(Exponent - 63) with the leading bit of the
// significand set: positive and normal only. The exponent is a plain int and
// nothing checks the extended format's range (2^-16382 .. 2^16384); the
// builder's values stay between the smallest float subnormal (2^-149) and
// about 10^40 (a value below 10^18 times 10^22), so every result is normal
// and no rounding ever meets the range's ends. Of takes a positive finite
// float, never zero; Truncated a value below 2^63.
#pragma once

#include <bit>
#include <cstdint>

#include "textio/real/extended_arithmetic.hpp"
#include "textio/real/wide_integer.hpp"

namespace vesk::textio::detail {

// 10^k for 0 <= k <= 22 as a normalised significand (5^k shifted up to the
// top bit; 5^22 < 2^52, so each power is exact), its exponent and the
// significand's reciprocal for division.
struct Ten_Power {
  std::uint64_t Significand;
  int Exponent;
  std::uint64_t Reciprocal;
};

constexpr Ten_Power Make_Ten_Power(int k) noexcept {
  std::uint64_t five = 1;
  for (int i = 0; i < k; ++i) five *= 5;
  const int zeros = std::countl_zero(five);
  const std::uint64_t significand = five << zeros;
  return {significand, k + 63 - zeros, Reciprocal(significand)};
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
  // Significand * 2^(exponent - 63); the significand's top bit must be set.
  static constexpr Software_Extended From_Parts(std::uint64_t significand, int exponent) noexcept {
    return Software_Extended(significand, exponent);
  }
  constexpr std::uint64_t Significand() const noexcept { return significand_; }
  constexpr int Exponent() const noexcept { return exponent_; }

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

  // A subnormal (biased exponent 0) is Significand * 2^-16445, and is made
  // normal here: the exponent is a plain int.
  static constexpr Software_Extended Of(const Extended_Value& e) noexcept {
    const int zeros = std::countl_zero(e.Significand);
    const int biased = e.Biased_Exponent == 0 ? 1 : e.Biased_Exponent;
    return {e.Significand << zeros, biased - Extended_Bias - zeros};
  }

  constexpr Software_Extended Times_Power(int k) const noexcept {
    const Ten_Power& p = Ten_Powers[k];
    Wide product = Multiply_Wide(significand_, p.Significand);
    int exponent = exponent_ + p.Exponent;
    // The product of two normalised significands is in [2^126, 2^128):
    // shift it up by one unless its top bit is set. Branch-free, since
    // either case is as likely.
    const unsigned low_top = static_cast<unsigned>(~product.High >> 63);
    exponent += static_cast<int>(1 - low_top);
    product.High = (product.High << low_top) | ((product.Low >> 63) & low_top);
    product.Low <<= low_top;
    return Rounded(product.High, product.Low, false, exponent);
  }

  constexpr Software_Extended Over_Power(int k) const noexcept {
    const Ten_Power& p = Ten_Powers[k];
    const std::uint64_t d = p.Significand;
    int exponent = exponent_ - p.Exponent;
    // Scale the dividend so that the quotient has exactly 64 bits.
    const unsigned not_below = significand_ >= d ? 1 : 0;
    exponent -= static_cast<int>(1 - not_below);
    const Quotient q = Divide_By_Reciprocal(significand_ >> not_below,
                                            (significand_ << 63) & (0 - std::uint64_t{not_below}),
                                            d, p.Reciprocal);
    // The remainder decides: above, at or below half of the divisor.
    const std::uint64_t other = d - q.Remainder;
    const bool up = q.Remainder > other || (q.Remainder == other && (q.Value & 1) != 0);
    return Incremented(q.Value, up, exponent);
  }

  constexpr Software_Extended Plus_Half() const noexcept {
    return Sum(*this, Software_Extended(std::uint64_t{1} << 63, -1));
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
  constexpr Software_Extended(std::uint64_t significand, int exponent) noexcept
      : significand_(significand), exponent_(exponent) {}

  static constexpr Software_Extended Incremented(std::uint64_t significand, bool up,
                                                 int exponent) noexcept {
    significand += up ? 1 : 0;
    if (significand == 0) [[unlikely]]
      return {std::uint64_t{1} << 63, exponent + 1};
    return {significand, exponent};
  }

  // Rounds high : low (the bits below the significand) and a sticky bit for
  // anything lower still.
  static constexpr Software_Extended Rounded(std::uint64_t high, std::uint64_t low, bool sticky,
                                             int exponent) noexcept {
    constexpr std::uint64_t half = std::uint64_t{1} << 63;
    const bool up = low > half || (low == half && (sticky || (high & 1) != 0));
    return Incremented(high, up, exponent);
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
      sticky = true;
    }
    high += a.significand_;
    int exponent = a.exponent_;
    if (high < a.significand_) {  // carry out of the top bit
      sticky = sticky || (low & 1) != 0;
      low = (low >> 1) | (high << 63);
      high = (high >> 1) | (std::uint64_t{1} << 63);
      ++exponent;
    }
    return Rounded(high, low, sticky, exponent);
  }

  std::uint64_t significand_;
  int exponent_;
};

static_assert(Extended_Arithmetic<Software_Extended>);

}  // namespace vesk::textio::detail
