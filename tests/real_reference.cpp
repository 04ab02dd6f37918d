#include "tests/real_reference.hpp"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "tests/uint128.hpp"

namespace vesk::test {

namespace {

int Bit_Length(U128 v) {
  const auto high = static_cast<std::uint64_t>(v >> 64);
  if (high != 0) return 128 - std::countl_zero(high);
  return 64 - std::countl_zero(static_cast<std::uint64_t>(v));
}

// v * 2^exponent plus something positive below v's last bit when `sticky`,
// rounded to 64 bits, ties to even.
Reference_Extended Round(U128 v, int exponent, bool sticky) {
  if (v == 0) std::abort();
  const int length = Bit_Length(v);
  if (length <= 64) {
    if (sticky) std::abort();  // no caller drops bits from a short value
    const int shift = 64 - length;
    return {static_cast<std::uint64_t>(v) << shift, exponent - shift};
  }
  const int drop = length - 64;
  std::uint64_t kept = static_cast<std::uint64_t>(v >> drop);
  const U128 rest = v & ((U128{1} << drop) - 1);
  const U128 half = U128{1} << (drop - 1);
  const bool up = rest > half || (rest == half && (sticky || (kept & 1) != 0));
  int e = exponent + drop;
  if (up) {
    ++kept;
    if (kept == 0) {
      kept = std::uint64_t{1} << 63;
      ++e;
    }
  }
  return {kept, e};
}

Reference_Extended Add(Reference_Extended a, Reference_Extended b) {
  if (a.Exponent < b.Exponent) std::swap(a, b);
  // Both aligned to a unit 63 bits below a's last bit.
  const U128 wide_a = U128{a.Significand} << 63;
  const int distance = a.Exponent - b.Exponent;
  U128 wide_b = 0;
  bool sticky = false;
  if (distance <= 63) {
    wide_b = U128{b.Significand} << (63 - distance);
  } else if (distance - 63 < 64) {
    const int drop = distance - 63;
    wide_b = b.Significand >> drop;
    sticky = (b.Significand & ((std::uint64_t{1} << drop) - 1)) != 0;
  } else {
    sticky = true;
  }
  return Round(wide_a + wide_b, a.Exponent - 63, sticky);
}

bool Less(Reference_Extended a, Reference_Extended b) {
  return a.Exponent != b.Exponent ? a.Exponent < b.Exponent : a.Significand < b.Significand;
}

}  // namespace

Reference_Extended Reference_Extended::Of(float f) noexcept {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(f) & 0x7FFF'FFFFU;
  const std::uint32_t biased = bits >> 23;
  const std::uint32_t fraction = bits & 0x7F'FFFFU;
  if (biased == 0) return Round(fraction, -149, false);
  return Round(fraction | 0x80'0000U, static_cast<int>(biased) - 150, false);
}

Reference_Extended Reference_Extended::Of(double d) noexcept {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(d) & 0x7FFF'FFFF'FFFF'FFFFU;
  const auto biased = static_cast<int>(bits >> 52);
  const std::uint64_t fraction = bits & 0xF'FFFF'FFFF'FFFFU;
  if (biased == 0) return Round(fraction, -1074, false);
  return Round(fraction | 0x10'0000'0000'0000U, biased - 1075, false);
}

Reference_Extended Reference_Extended::Of(const textio::detail::Extended_Value& e) noexcept {
  return Round(e.Significand, (e.Biased_Exponent == 0 ? 1 : e.Biased_Exponent) - 16383 - 63, false);
}

Reference_Extended Reference_Extended::Power(int k) noexcept {
  U128 p = 1;
  for (int i = 0; i < k; ++i) p *= 10;
  return Round(p, 0, false);
}

Reference_Extended Reference_Extended::Times_Power(int k) const noexcept {
  const Reference_Extended p = Power(k);
  return Round(U128{Significand} * p.Significand, Exponent + p.Exponent, false);
}

// Long division, one quotient bit at a time, to 66 bits past the integer
// part of the significands' quotient; the remainder is the sticky bit.
Reference_Extended Reference_Extended::Over_Power(int k) const noexcept {
  const Reference_Extended p = Power(k);
  U128 quotient = Significand / p.Significand;
  U128 remainder = Significand % p.Significand;
  for (int bit = 0; bit < 66; ++bit) {
    remainder <<= 1;
    quotient <<= 1;
    if (remainder >= p.Significand) {
      remainder -= p.Significand;
      quotient |= 1;
    }
  }
  return Round(quotient, Exponent - p.Exponent - 66, remainder != 0);
}

Reference_Extended Reference_Extended::Plus_Half() const noexcept {
  return Add(*this, {std::uint64_t{1} << 63, -64});
}

bool Reference_Extended::Below_Power(int k) const noexcept {
  return Less(*this, Power(k));
}

std::uint64_t Reference_Extended::Truncated() const noexcept {
  if (Exponent >= 0) return Significand << Exponent;
  if (Exponent <= -64) return 0;
  return Significand >> -Exponent;
}

namespace {

using X = Reference_Extended;

struct Normalised {
  X value;
  int scale;  // the magnitude is value * 10^scale
};

// Scales x to `digits` integer digits and adds one half, step by step as
// the library does: by 10^22 while that stays short of the target, then a
// bisection over 10^1 .. 10^22 that may end one factor of ten off, then
// that one factor of ten, then the carry after the half.
Normalised Normalise(X x, int digits) {
  int scale = 0;
  const bool grow = x.Below_Power(digits - 1);
  const bool shrink = !grow && !x.Below_Power(digits);
  if (grow || shrink) {
    auto apply = [grow](X v, int k) { return grow ? v.Times_Power(k) : v.Over_Power(k); };
    auto short_of_target = [&](X v) {
      return grow ? v.Below_Power(digits - 1) : !v.Below_Power(digits);
    };
    while (short_of_target(apply(x, 22))) {
      x = apply(x, 22);
      scale += grow ? -22 : 22;
      if (scale < -5000 || scale > 5000) std::abort();
    }
    int lo = 1;
    int hi = 22;
    int m = 0;
    X y = x;
    while (true) {
      m = (lo + hi) / 2;
      y = apply(x, m);
      const bool too_small = y.Below_Power(digits - 1);
      const bool too_big = !too_small && !y.Below_Power(digits);
      if (!too_small && !too_big) break;
      if (lo >= hi) {
        if (too_small) {
          y = y.Times_Power(1);
          m += grow ? 1 : -1;
        } else {
          y = y.Over_Power(1);
          m += grow ? -1 : 1;
        }
        break;
      }
      // Growing, a value too small needs a larger power; shrinking, a
      // smaller one.
      if (too_small == grow) {
        lo = m + 1;
      } else {
        hi = m - 1;
      }
    }
    x = y;
    scale += grow ? -m : m;
  }
  x = x.Plus_Half();
  if (!x.Below_Power(digits)) {
    x = x.Over_Power(1);
    ++scale;
  }
  return {x, scale};
}

std::string Integer_Digits(X x) {
  return std::to_string(x.Truncated());
}

std::string Right_Justified(const std::string& text, int width) {
  const int blanks = width - static_cast<int>(text.size());
  return std::string(blanks > 0 ? static_cast<std::size_t>(blanks) : 0, ' ') + text;
}

std::string Zeros(int n) {
  return std::string(n > 0 ? static_cast<std::size_t>(n) : 0, '0');
}

std::string Exponent_Part(int e, int exp) {
  const std::string digits = std::to_string(std::abs(e));
  return std::string("E") + (e < 0 ? '-' : '+') + Zeros(exp - 1 - static_cast<int>(digits.size())) +
         digits;
}

}  // namespace

std::string Reference_Image(float V, int Fore, int Aft, int Exp) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(V);
  const bool negative = (bits >> 31) != 0;
  const int a = Aft == 0 ? 1 : Aft;
  const std::string minus = negative ? "-" : "";

  if ((bits & 0x7F80'0000U) == 0x7F80'0000U) {
    const std::string text = (bits & 0x7F'FFFFU) != 0 ? "NaN" : negative ? "-Inf" : "+Inf";
    const int width = Fore + 1 + Aft + (Exp > 0 ? Exp + 1 : 0);
    return text + std::string(width > static_cast<int>(text.size()) ? width - text.size() : 0, '*');
  }
  if ((bits & 0x7FFF'FFFFU) == 0) {
    std::string image = Right_Justified(minus + "0", Fore) + "." + Zeros(a);
    if (Exp > 0) image += "E+" + Zeros(Exp - 1 > 1 ? Exp - 1 : 1);
    return image;
  }

  const X magnitude = X::Of(V);
  if (Exp > 0) {
    const int taken = a + 1 < 18 ? a + 1 : 18;
    const Normalised n = Normalise(magnitude, taken);
    const std::string digits = Integer_Digits(n.value) + Zeros(a + 1 - taken);
    // n.scale is the power of the last digit taken from the value.
    const int exponent = n.scale + taken - 1;
    return Right_Justified(minus + digits.substr(0, 1), Fore) + "." + digits.substr(1) +
           Exponent_Part(exponent, Exp);
  }

  // Fixed: the magnitude times 10^a as an integer, then the point put back.
  X x = magnitude;
  int pending = a;
  std::string digits;
  bool done = false;
  while (x.Below_Power(18) && !done) {
    if (pending == 0) {
      digits = Integer_Digits(x.Plus_Half());
      done = true;
    } else {
      const int k = pending > 21 ? 22 : pending;
      x = x.Times_Power(k);
      pending -= k;
    }
  }
  if (!done) {
    const Normalised n = Normalise(x, 18);
    digits = Integer_Digits(n.value) + Zeros(n.scale + pending);
  }
  const int d = static_cast<int>(digits.size());
  const std::string integer_part = d > a ? digits.substr(0, static_cast<std::size_t>(d - a)) : "0";
  const std::string fraction =
      d > a ? digits.substr(static_cast<std::size_t>(d - a)) : Zeros(a - d) + digits;
  return Right_Justified(minus + integer_part, Fore) + "." + fraction;
}

}  // namespace vesk::test
