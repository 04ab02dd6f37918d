// Decimal literals for long double where rounding is hardest: midpoints
// between neighbouring long doubles written out in full, or cut, and one
// unit either side; random literals at any exponent; the edges of the
// range. Shared by long_double_check and literal_input_test.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace vesk::test {

constexpr int Long_Double_Bits = LDBL_MANT_DIG;
// The longest literal these write, within what Get reads.
constexpr std::size_t Longest = 760;

// A nonnegative integer in base 10^9, least significant limb first.
using Decimal = std::vector<std::uint32_t>;

inline void Times(Decimal& X, std::uint32_t Factor, std::uint32_t Add = 0) {
  std::uint64_t carry = Add;
  for (std::uint32_t& limb : X) {
    const std::uint64_t t = std::uint64_t{limb} * Factor + carry;
    limb = static_cast<std::uint32_t>(t % 1000000000);
    carry = t / 1000000000;
  }
  for (; carry != 0; carry /= 1000000000)
    X.push_back(static_cast<std::uint32_t>(carry % 1000000000));
}

inline std::string Digits_Of(const Decimal& X) {
  if (X.empty()) return "0";
  std::string s = std::to_string(X.back());
  for (std::size_t i = X.size() - 1; i-- > 0;) {
    const std::string limb = std::to_string(X[i]);
    s += std::string(9 - limb.size(), '0') + limb;
  }
  return s;
}

// The decimal digits of (2m + 1) * 2^(q - 1), the midpoint above the
// positive finite X, and the power of ten of the last.
struct Expansion {
  std::string Digits;
  long Scale = 0;
};

inline Expansion Midpoint_Above(long double X) {
  int e = 0;
  long double f = std::frexp(X, &e);  // X = f * 2^e, 0.5 <= f < 1
  constexpr int P = Long_Double_Bits;
  long q = e - P;
  if (X == 0 || q < LDBL_MIN_EXP - P) {  // subnormal: the last bit is that of the smallest
    f = std::ldexp(f, static_cast<int>(q - (LDBL_MIN_EXP - P)));
    q = LDBL_MIN_EXP - P;
  }
  // m = f * 2^P in 32-bit steps, then 2m + 1.
  Decimal b;
  int left = P;
  while (left > 0) {
    const int step = left < 32 ? left : 32;
    f = std::ldexp(f, step);
    const long double whole = std::floor(f);
    f -= whole;
    // b := b * 2^step + whole, the factor in halves of at most 16 bits.
    for (int k = step; k > 0; k -= 16) Times(b, std::uint32_t{1} << (k < 16 ? k : 16));
    Times(b, 1, static_cast<std::uint32_t>(whole));
    left -= step;
  }
  Times(b, 2, 1);
  Expansion x;
  long k = q - 1;
  for (; k >= 29; k -= 29) Times(b, std::uint32_t{1} << 29);
  for (; k > 0; --k) Times(b, 2);
  for (; k <= -13; k += 13, x.Scale -= 13) Times(b, 1220703125);
  for (; k < 0; ++k, --x.Scale) Times(b, 5);
  x.Digits = Digits_Of(b);
  return x;
}

// Digits * 10^Scale as a literal: d.ddd...E+x.
inline std::string Literal(const std::string& Digits, long Scale) {
  std::string s = Digits.substr(0, 1);
  if (Digits.size() > 1) s += "." + Digits.substr(1);
  const long exponent = Scale + static_cast<long>(Digits.size()) - 1;
  return s + (Digits.size() > 1 ? "" : ".0") + "E" + std::to_string(exponent);
}

// The digits with one unit added in the last, or taken from it (not 0).
inline std::string Plus_One(std::string D) {
  std::size_t i = D.size();
  while (i-- > 0) {
    if (D[i] != '9') {
      ++D[i];
      return D;
    }
    D[i] = '0';
  }
  return "1" + D;
}

inline std::string Minus_One(std::string D) {
  std::size_t i = D.size();
  while (i-- > 0) {
    if (D[i] != '0') {
      --D[i];
      break;
    }
    D[i] = '9';
  }
  if (D.size() > 1 && D[0] == '0') D.erase(0, 1);
  return D;
}

// The midpoint's literals: exact and either side, or cut and cut + 1.
inline void Add_Midpoint_Literals(std::vector<std::string>& To, const Expansion& M,
                                  std::mt19937_64& Random) {
  if (M.Digits.size() <= Longest - 10) {
    To.push_back(Literal(M.Digits, M.Scale));
    To.push_back(Literal(Plus_One(M.Digits), M.Scale));
    if (M.Digits != "1") To.push_back(Literal(Minus_One(M.Digits), M.Scale));
  }
  const std::size_t cut = std::uniform_int_distribution<std::size_t>(20, Longest - 60)(Random);
  if (cut < M.Digits.size()) {
    const long scale = M.Scale + static_cast<long>(M.Digits.size() - cut);
    const std::string head = M.Digits.substr(0, cut);
    To.push_back(Literal(head, scale));
    To.push_back(Literal(Plus_One(head), scale));
  }
}

inline long double Random_Long_Double(std::mt19937_64& Random) {
  constexpr int P = Long_Double_Bits;
  // A random significand and a random exponent over the whole range.
  std::uniform_int_distribution<int> exponent(LDBL_MIN_EXP - P, LDBL_MAX_EXP - 1);
  long double f = 0;
  for (int k = 0; k < P; k += 32) f = f * 4294967296.0L + static_cast<long double>(Random() >> 32);
  f = std::ldexp(f, -((P + 31) / 32) * 32);  // [0, 1)
  const long double v = std::ldexp(0.5L + f / 2, exponent(Random));
  return std::isinf(v) ? LDBL_MAX : v;
}

// A random literal of 1 to 40 significant digits with the given decimal
// exponent (of its first digit).
inline std::string Random_Literal(long Exponent, std::mt19937_64& Random) {
  const int n = std::uniform_int_distribution<int>(1, 40)(Random);
  std::string digits(1, static_cast<char>('1' + Random() % 9));
  for (int k = 1; k < n; ++k) digits += static_cast<char>('0' + Random() % 10);
  return Literal(digits, Exponent - (n - 1));
}

// A long double printed with Digits digits after the point.
inline std::string Printed(long double V, int Digits) {
  char text[128];
  std::snprintf(text, sizeof text, "%.*LE", Digits, V);
  return text;
}

// The edges of the range: the largest finite value and the midpoint past
// it, the smallest normal and subnormal values and half of the smallest,
// each in full or cut and either side, and printed with 0 to 40 digits.
inline std::vector<std::string> Edge_Literals(std::mt19937_64& Random, int Cuts) {
  std::vector<std::string> literals;
  for (int i = 0; i < Cuts; ++i) {
    for (const long double v : {std::nextafter(LDBL_MAX, 0.0L), LDBL_MAX, 0.0L, LDBL_TRUE_MIN,
                                std::nextafter(LDBL_MIN, 0.0L), LDBL_MIN})
      Add_Midpoint_Literals(literals, Midpoint_Above(v), Random);
  }
  for (int digits = 0; digits <= 40; ++digits) {
    for (const long double v : {LDBL_MAX, LDBL_MIN, LDBL_TRUE_MIN})
      literals.push_back(Printed(v, digits));
  }
  return literals;
}

}  // namespace vesk::test
