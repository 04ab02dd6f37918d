#include "tests/real_reference.hpp"

#include <bit>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "tests/uint128.hpp"

namespace vesk::test {

using textio::detail::Extended_Value;

namespace {

constexpr std::uint64_t Top = std::uint64_t{1} << 63;
// The unit of the subnormals, 2^-16445, and the largest exponent of a
// normalised significand's last bit, (2^64 - 1) * 2^16320 being the largest
// finite value.
constexpr int Subnormal_Unit = -16445;
constexpr int Max_Unit = 16320;

int Bit_Length(U128 v) {
  const auto high = static_cast<std::uint64_t>(v >> 64);
  if (high != 0) return 128 - std::countl_zero(high);
  return 64 - std::countl_zero(static_cast<std::uint64_t>(v));
}

Reference_Extended Infinity() {
  return {Top, 0, true};
}

// v * 2^exponent, exactly, when it has at most 64 bits.
Reference_Extended Exact(U128 v, int exponent) {
  if (v == 0) return {0, 0};
  const int shift = 64 - Bit_Length(v);
  if (shift < 0) std::abort();
  return {static_cast<std::uint64_t>(v) << shift, exponent - shift};
}

// v * 2^exponent plus something positive below v's last bit when `sticky`,
// rounded to 64 bits, ties to even, and to a multiple of the subnormal unit
// at the least; an infinity from 2^16384 on.
Reference_Extended Round(U128 v, int exponent, bool sticky) {
  if (v == 0) {
    if (sticky) std::abort();  // no caller drops bits from a zero
    return {0, 0};
  }
  const int length = Bit_Length(v);
  int drop = length - 64;
  if (exponent + drop < Subnormal_Unit) drop = Subnormal_Unit - exponent;
  if (drop <= 0) {
    if (sticky) std::abort();  // no caller drops bits from a short value
    const Reference_Extended r = Exact(v, exponent);
    return r.Exponent > Max_Unit ? Infinity() : r;
  }
  U128 kept = 0;
  bool up = false;
  if (drop > length) {
    // v is below a quarter of the last kept bit (drop >= length + 1).
  } else {
    kept = drop == 128 ? U128{0} : v >> drop;
    const U128 rest = drop == 128 ? v : v & ((U128{1} << drop) - 1);
    const U128 half = U128{1} << (drop - 1);
    up = rest > half || (rest == half && (sticky || (kept & 1) != 0));
  }
  if (up) kept += 1;
  if (kept == 0) return {0, 0};
  if (Bit_Length(kept) == 65) {  // the carry out of 2^64 - 1
    kept >>= 1;
    ++drop;
  }
  const Reference_Extended r = Exact(kept, exponent + drop);
  return r.Exponent > Max_Unit ? Infinity() : r;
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

const Reference_Extended One_Half = {Top, -64};

}  // namespace

Reference_Extended Reference_Extended::Of(float f) noexcept {
  return Of(Extended_Of(f));
}

Reference_Extended Reference_Extended::Of(double d) noexcept {
  return Of(Extended_Of(d));
}

Reference_Extended Reference_Extended::Of(const Extended_Value& e) noexcept {
  if (e.Biased_Exponent == textio::detail::Extended_Special_Exponent) {
    if (e.Significand != Top) std::abort();
    return Infinity();
  }
  const int biased = e.Biased_Exponent == 0 ? 1 : e.Biased_Exponent;
  return Round(e.Significand, biased - textio::detail::Extended_Bias - 63, false);
}

Reference_Extended Reference_Extended::Power(int k) noexcept {
  U128 p = 1;
  for (int i = 0; i < k; ++i) p *= 10;
  return Round(p, 0, false);
}

Reference_Extended Reference_Extended::Times_Power(int k) const noexcept {
  if (Infinite) return *this;
  const Reference_Extended p = Power(k);
  return Round(U128{Significand} * p.Significand, Exponent + p.Exponent, false);
}

// Long division, one quotient bit at a time, to 66 bits past the integer
// part of the significands' quotient; the remainder is the sticky bit.
Reference_Extended Reference_Extended::Over_Power(int k) const noexcept {
  if (Infinite || Significand == 0) return *this;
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
  if (Infinite) return *this;
  if (Significand == 0) return One_Half;
  return Add(*this, One_Half);
}

bool Reference_Extended::Below_Power(int k) const noexcept {
  if (Infinite) return false;
  return Significand == 0 || Less(*this, Power(k));
}

std::uint64_t Reference_Extended::Truncated() const noexcept {
  if (Infinite) std::abort();
  if (Exponent >= 0) return Significand << Exponent;
  if (Exponent <= -64) return 0;
  return Significand >> -Exponent;
}

Extended_Value Reference_Extended::Fields() const noexcept {
  if (Infinite) return {Top, textio::detail::Extended_Special_Exponent, false};
  if (Significand == 0) return {0, 0, false};
  const int biased = Exponent + 63 + textio::detail::Extended_Bias;
  if (biased >= 1) return {Significand, biased, false};
  return {Significand >> (1 - biased), 0, false};
}

namespace {

// The fields of an IEEE binary value with `fraction_bits` fraction bits and
// the given exponent bias: rounded by the model where it has more than 64
// significant bits or lies outside the extended range.
Extended_Value From_Binary(bool negative, int biased, U128 fraction, int fraction_bits, int bias,
                           int special) {
  if (biased == special) {
    // An infinity; any NaN is the quiet one.
    return {fraction == 0 ? Top : Top | (Top >> 1), textio::detail::Extended_Special_Exponent,
            negative};
  }
  if (biased == 0 && fraction == 0) return {0, 0, negative};
  const U128 significand = biased == 0 ? fraction : fraction | (U128{1} << fraction_bits);
  Extended_Value e =
      Round(significand, (biased == 0 ? 1 : biased) - bias - fraction_bits, false).Fields();
  e.Negative = negative;
  return e;
}

}  // namespace

Extended_Value Extended_Of(float V) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(V);
  return From_Binary((bits >> 31) != 0, static_cast<int>((bits >> 23) & 0xFF), bits & 0x7F'FFFFU,
                     23, 127, 0xFF);
}

Extended_Value Extended_Of(double V) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(V);
  return From_Binary((bits >> 63) != 0, static_cast<int>((bits >> 52) & 0x7FF),
                     bits & 0xF'FFFF'FFFF'FFFFU, 52, 1023, 0x7FF);
}

Extended_Value Extended_Of(long double V) {
#if LDBL_MANT_DIG == 53
  return Extended_Of(static_cast<double>(V));
#elif LDBL_MANT_DIG == 64
  // The x87 format in memory: the significand, then the sign and the
  // exponent in 16 bits, little-endian.
  unsigned char bytes[sizeof V];
  std::memcpy(bytes, &V, sizeof bytes);
  std::uint64_t significand;
  std::uint16_t top;
  std::memcpy(&significand, bytes, 8);
  std::memcpy(&top, bytes + 8, 2);
  return {significand, top & 0x7FFF, (top >> 15) != 0};
#elif LDBL_MANT_DIG == 113
  // binary128: sign, 15 exponent bits and 112 fraction bits, in the
  // platform's byte order.
  std::uint64_t halves[2];
  static_assert(sizeof halves == sizeof V);
  std::memcpy(halves, &V, sizeof halves);
  const bool little = std::endian::native == std::endian::little;
  const std::uint64_t high = halves[little ? 1 : 0], low = halves[little ? 0 : 1];
  const U128 fraction = (U128{high & 0xFFFF'FFFF'FFFFU} << 64) | U128{low};
  return From_Binary((high >> 63) != 0, static_cast<int>((high >> 48) & 0x7FFF), fraction, 112,
                     16383, 0x7FFF);
#else
#error "an unknown long double"
#endif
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

std::string Reference_Image(const Extended_Value& V, int Fore, int Aft, int Exp) {
  const int a = Aft == 0 ? 1 : Aft;
  const std::string minus = V.Negative ? "-" : "";

  // An exponent of all ones with anything but the leading bit is a NaN; so
  // are the encodings that the x87 unit refuses as operands: a normal
  // exponent without the leading bit (unnormals, pseudo-zeros) and an
  // infinity without it.
  const bool special = V.Biased_Exponent == textio::detail::Extended_Special_Exponent;
  const bool refused = V.Biased_Exponent != 0 && (V.Significand & Top) == 0;
  if (special || refused) {
    const std::string text = refused || V.Significand != Top ? "NaN" : V.Negative ? "-Inf" : "+Inf";
    const int width = Fore + 1 + Aft + (Exp > 0 ? Exp + 1 : 0);
    return text + std::string(width > static_cast<int>(text.size()) ? width - text.size() : 0, '*');
  }
  if (V.Significand == 0) {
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

std::string Reference_Image(float V, int Fore, int Aft, int Exp) {
  return Reference_Image(Extended_Of(V), Fore, Aft, Exp);
}

std::string Reference_Image(double V, int Fore, int Aft, int Exp) {
  return Reference_Image(Extended_Of(V), Fore, Aft, Exp);
}

std::string Reference_Image(long double V, int Fore, int Aft, int Exp) {
  return Reference_Image(Extended_Of(V), Fore, Aft, Exp);
}

}  // namespace vesk::test
