// Both extended arithmetics against the exact integer model
// (tests/real_reference) over the 80-bit range: every operation on the
// families of values where roundings are decided, then the real builder's
// images of doubles and long doubles on both arithmetics against the
// model's.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/real_reference.hpp"
#include "textio/real/extended_value.hpp"
#include "textio/real/real_image.hpp"
#include "textio/real/software_extended.hpp"

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
#include "tests/equivalence/compare_paths.hpp"
// Defined only where long double is the x87 80-bit type: an x86 target with a 64-bit significand.
// It gates every use of Hardware_Extended below, so other targets still build and check the
// software arithmetic alone.
#define VESK_TEST_X87 1
#endif

namespace {

using vesk::test::Reference_Extended;
using vesk::textio::detail::Extended_Value;
using vesk::textio::detail::Software_Extended;

// The explicit integer bit of an 80-bit significand: set in a normal value, clear in a subnormal
// one. 1.0 is {Top, 16383}, and one unit in the last place is an increment of the significand by
// 1.
constexpr std::uint64_t Top = std::uint64_t{1} << 63;
constexpr std::uint64_t All_Ones = ~std::uint64_t{0};

// The sign is left out, so a comparison of two descriptions says nothing about it; callers that
// care compare Negative themselves.
std::string Describe(const Extended_Value& e) {
  char text[48];
  std::snprintf(text, sizeof text, "0x%04X:%016llX", static_cast<unsigned>(e.Biased_Exponent),
                static_cast<unsigned long long>(e.Significand));
  return text;
}

struct Family {
  const char* Name;
  std::vector<Extended_Value> Values;
};

// x and its neighbours up to `reach` units away within its binade (or,
// for a subnormal, below the leading bit).
void Add_With_Neighbours(std::vector<Extended_Value>& values, const Extended_Value& x, int reach) {
  for (int d = -reach; d <= reach; ++d) {
    Extended_Value y = x;
    // A negative d becomes a large unsigned number, and the modular addition then subtracts.
    y.Significand += static_cast<std::uint64_t>(static_cast<std::int64_t>(d));
    // Comparing the top bit catches both ways out of the binade. From Top, a step down clears the
    // bit; from All_Ones, a step up wraps to 0 and clears it too. From significand 1, two steps
    // down wrap to All_Ones and set it. One step down from 1 gives 0 with the bit unchanged, which
    // is why zero needs its own test.
    const bool same_binade = (y.Significand & Top) == (x.Significand & Top);
    if (same_binade && y.Significand != 0) values.push_back(y);
  }
}

std::vector<Family> Families() {
  std::vector<Family> families;

  Family powers{"powers of ten from 10^-4951 to 10^4932 and their neighbours", {}};
  {
    // The model's own powers: near enough to put values beside them.
    std::vector<Reference_Extended> p = {Reference_Extended::Power(0)};
    // Both walks start at 1 and move one power at a time, each step rounding the previous result.
    // The errors add up, so the entries are close to the powers of ten but need not be the nearest
    // values.
    Reference_Extended up = p[0], down = p[0];
    for (int n = 1; n <= 4951; ++n) {
      down = down.Over_Power(1);
      // Near the bottom of the range the walk may round to zero, which has no neighbours worth
      // testing and stays zero from then on.
      if (down.Significand != 0) p.push_back(down);
      if (n <= 4932) p.push_back(up = up.Times_Power(1));
    }
    for (const Reference_Extended& power : p) {
      Add_With_Neighbours(powers.Values, power.Fields(), 2);
    }
  }
  families.push_back(powers);

  Family ties{"products by 10^k that are exact ties, and their neighbours", {}};
  // A fixed seed makes a failure repeatable from run to run with the same standard library.
  std::mt19937_64 random(4951);
  for (int k = 2; k <= 22; ++k) {
    std::uint64_t five = 1;
    for (int i = 0; i < k; ++i) five *= 5;
    // m * 5^k an odd 65-bit number: x * 10^k lies halfway between two
    // values; at the bottom of the range the halfway point is on the
    // subnormal grid instead.
    for (int i = 0; i < 40; ++i) {
      // The bounds put m * 5^k at roughly 2^64 to 2^65: for k = 22 m runs from 7737 to 15475. The
      // final | 1 makes m odd, and odd times odd is odd, so the lowest bit of a 65-bit product is
      // 1 and lies exactly half a unit below a 64-bit significand.
      const std::uint64_t m = (std::uniform_int_distribution<std::uint64_t>(
                                  (Top / five) * 2 + 1, All_Ones / five * 2)(random)) |
                              1;
      // Shifting m until its leading bit reaches Top normalizes it. This only scales by a power of
      // two, so the product is still a tie.
      const int zeros = std::countl_zero(m);
      // Exponents 1 and 2 send the divisions into the subnormals. The highest one leaves 80
      // binades free, enough for 10^22, which is a little over 2^73, so the products stay finite.
      for (const int biased : {1, 2, 40, 16383, 16383 + 60, 0x7FFE - 80}) {
        Add_With_Neighbours(ties.Values, {m << zeros, biased, false}, 1);
      }
    }
  }
  families.push_back(ties);

  Family boundaries{"the subnormal and normal boundaries, the largest and smallest values", {}};
  // Top and All_Ones with exponent 0 are pseudo-denormals: they have the integer bit set and the
  // same value as with exponent 1. The three double limits are normal numbers here, since the
  // extended exponent range is far wider.
  for (const Extended_Value& e :
       {Extended_Value{1, 0, false}, Extended_Value{Top - 1, 0, false},
        Extended_Value{Top >> 1, 0, false}, Extended_Value{Top, 0, false},
        Extended_Value{All_Ones, 0, false}, Extended_Value{Top, 1, false},
        Extended_Value{All_Ones, 1, false}, Extended_Value{Top, 0x7FFE, false},
        Extended_Value{All_Ones, 0x7FFE, false}, vesk::test::Extended_Of(DBL_MIN),
        vesk::test::Extended_Of(DBL_MAX), vesk::test::Extended_Of(DBL_TRUE_MIN)}) {
    Add_With_Neighbours(boundaries.Values, e, 3);
  }
  // Every subnormal power of two, from 2^-16445 for bit 0 to 2^-16383 for bit 62.
  for (int i = 0; i < 63; ++i) boundaries.Values.push_back({std::uint64_t{1} << i, 0, false});
  boundaries.Values.push_back({Top, 0x7FFF, false});  // the infinity
  families.push_back(boundaries);
  return families;
}

// Compares one arithmetic's every operation on x with the model's.
template <class X, class Fields>
std::string Difference(const Extended_Value& x, Fields fields) {
  // Both sides start from the same fields, and `fields` turns a result of X back into them. The
  // first mismatch is returned as text; an empty string means that all operations agree.
  const X a = X::Of(x);
  const Reference_Extended m = Reference_Extended::Of(x);
  const auto differ = [&](const char* operation, int k, const Extended_Value& got,
                          const Extended_Value& expected) {
    return Describe(x) + " " + operation + " " + std::to_string(k) + ": " + Describe(got) +
           ", model " + Describe(expected);
  };
  // The sign is not compared: the families hold only non-negative values.
  const auto same = [](const Extended_Value& a, const Extended_Value& b) {
    return a.Significand == b.Significand && a.Biased_Exponent == b.Biased_Exponent;
  };
  for (int k = 0; k <= 22; ++k) {
    if (!same(fields(a.Times_Power(k)), m.Times_Power(k).Fields())) {
      return differ("Times_Power", k, fields(a.Times_Power(k)), m.Times_Power(k).Fields());
    }
    if (!same(fields(a.Over_Power(k)), m.Over_Power(k).Fields())) {
      return differ("Over_Power", k, fields(a.Over_Power(k)), m.Over_Power(k).Fields());
    }
    if (a.Below_Power(k) != m.Below_Power(k)) {
      // The two truth values travel in the significand, so that differ can print them as 0 or 1.
      return differ("Below_Power", k, {a.Below_Power(k), 0, false}, {m.Below_Power(k), 0, false});
    }
  }
  if (!same(fields(a.Plus_Half()), m.Plus_Half().Fields())) {
    return differ("Plus_Half", 0, fields(a.Plus_Half()), m.Plus_Half().Fields());
  }
  // From this exponent on x is at least 2^63 and its integer part no longer fits a signed 64-bit
  // integer, so Truncated is compared only below it. The infinity is excluded the same way.
  if (x.Biased_Exponent < vesk::textio::detail::Extended_Bias + 63 &&
      a.Truncated() != m.Truncated()) {
    return differ("Truncated", 0, {a.Truncated(), 0, false}, {m.Truncated(), 0, false});
  }
  return {};
}

template <class X, class Fields>
void Check_Families(Fields fields) {
  for (const Family& family : Families()) {
    int failures = 0;
    for (const Extended_Value& x : family.Values) {
      const std::string difference = Difference<X>(x, fields);
      if (difference.empty()) continue;
      ADD_FAILURE() << family.Name << ": " << difference;
      // Ends this family only; the next one starts with a fresh count, so one broken operation
      // cannot flood the log or hide the other families.
      if (++failures == 10) break;
    }
  }
}

TEST(Extended_Model, TheSoftwareArithmeticRoundsLikeTheModel) {
  Check_Families<Software_Extended>([](const Software_Extended& x) { return x.Fields(); });
}

#if defined(VESK_TEST_X87)
TEST(Extended_Model, TheX87UnitRoundsLikeTheModel) {
  // Set before the first hardware operation, because x87 results depend on the precision and
  // rounding in its control word.
  vesk::textio::detail::Hardware_Extended::Set_Mode();
  Check_Families<vesk::textio::detail::Hardware_Extended>(
      [](const vesk::textio::detail::Hardware_Extended& x) {
        return vesk::equivalence::Fields_Of(x.Value());
      });
}
#endif

// The model's conversions: a double exactly, its subnormals made normal;
// where long double is binary128, a value rounded to 64 bits, ties to even,
// and beyond the extended range an infinity or the nearest subnormal.
TEST(Extended_Model, ConversionsToTheExtendedFormat) {
  struct Case {
    double Value;
    Extended_Value Expected;
  };
  // For example, -2.5 is -1.25 * 2^1: the exponent is 16383 + 1 and the significand 1.25 * 2^63,
  // or 0xA000'0000'0000'0000. DBL_MAX has 53 one bits, hence All_Ones << 11.
  const Case doubles[] = {
      {1.0, {Top, 16383, false}},
      {-2.5, {0xA000'0000'0000'0000, 16384, true}},
      {DBL_TRUE_MIN, {Top, 16383 - 1074, false}},
      {DBL_MIN, {Top, 16383 - 1022, false}},
      {DBL_MAX, {All_Ones << 11, 16383 + 1023, false}},
      {-0.0, {0, 0, true}},
  };
  for (const Case& c : doubles) {
    const Extended_Value e = vesk::test::Extended_Of(c.Value);
    EXPECT_EQ(Describe(e), Describe(c.Expected)) << c.Value;
    // Describe drops the sign, so without this line -0.0 would match +0.0.
    EXPECT_EQ(e.Negative, c.Expected.Negative) << c.Value;
  }
#if LDBL_MANT_DIG == 113
  struct Quad_Case {
    const char* Name;
    std::uint64_t High, Low;  // the binary128 bits
    Extended_Value Expected;
  };
  // The extended significand keeps the integer bit, the 48 fraction bits of High and the top 15
  // bits of Low; the other 49 bits decide the rounding. Bit 48 of Low is therefore exactly half a
  // unit: 0x0001 at the top of Low is a tie, and 0x0003 is one and a half units, which goes to the
  // even 2. In the subnormals the same bit is worth 2^-16446, half of the smallest extended value.
  const Quad_Case quads[] = {
      {"1 + 2^-64, a tie, to even",
       0x3FFF'0000'0000'0000,
       0x0001'0000'0000'0000,
       {Top, 16383, false}},
      {"1 + 3 * 2^-64, a tie, to even",
       0x3FFF'0000'0000'0000,
       0x0003'0000'0000'0000,
       {Top + 2, 16383, false}},
      {"1 + 2^-64 + 2^-112 rounds up",
       0x3FFF'0000'0000'0000,
       0x0001'0000'0000'0001,
       {Top + 1, 16383, false}},
      {"the largest binary128 is infinite", 0x7FFE'FFFF'FFFF'FFFF, All_Ones, {Top, 0x7FFF, false}},
      {"just below the 80-bit largest stays finite",
       0x7FFE'FFFF'FFFF'FFFF,
       0xFFFE'FFFF'FFFF'FFFF,
       {All_Ones, 0x7FFE, false}},
      {"2^-16446, a tie, is zero", 0, std::uint64_t{1} << 48, {0, 0, false}},
      {"the smallest binary128 subnormal is zero", 0, 1, {0, 0, false}},
      {"a binary128 subnormal of 0.75 units is the smallest subnormal",
       0,
       std::uint64_t{3} << 47,
       {1, 0, false}},
  };
  for (const Quad_Case& c : quads) {
    std::uint64_t halves[2];
    // memcpy takes the halves in memory order, and the low half comes first on a little-endian
    // machine.
    const bool little = std::endian::native == std::endian::little;
    halves[little ? 1 : 0] = c.High;
    halves[little ? 0 : 1] = c.Low;
    long double v;
    std::memcpy(&v, halves, sizeof v);
    EXPECT_EQ(Describe(vesk::test::Extended_Of(v)), Describe(c.Expected)) << c.Name;
  }
#endif
}

// The builder's images against the model's, on both arithmetics.

std::string Fields_Text(double v) {
  return Describe(vesk::test::Extended_Of(v));
}

std::string Fields_Text(long double v) {
  const Extended_Value e = vesk::test::Extended_Of(v);
  return (e.Negative ? "-" : "") + Describe(e);
}

template <class X, class T>
std::string Builder_Image(T v, int fore, int aft, int exp) {
  // The builder writes through a bare pointer, so the string first gets the full buffer length for
  // T and is then cut to the length the builder returns.
  std::string image(static_cast<std::size_t>(vesk::textio::detail::Image_Buffer_Length_Of<T>),
                    '\0');
  const int n = vesk::textio::detail::Build_Real_Image<X>(v, image.data(), 0, fore, aft, exp);
  image.resize(static_cast<std::size_t>(n));
  return image;
}

// Exp 0 selects the fixed form, any other Exp the scientific one. A scientific image shows Aft + 1
// digits, and a fixed one with Aft 0 still has one fraction digit.
struct Widths {
  int Fore, Aft, Exp;
};

// Checks every value of a family in every format on both paths; reports
// the first few differences.
template <class T>
void Check_Images(const char* family, const std::vector<T>& values,
                  const std::vector<Widths>& formats) {
  int failures = 0;
  for (const T v : values) {
    for (const Widths& w : formats) {
      const std::string expected = vesk::test::Reference_Image(v, w.Fore, w.Aft, w.Exp);
      const auto check = [&](const char* path, const std::string& image) {
        // The count rises only on a mismatch, because || stops at an equal image. Both paths share
        // it, and after ten reports the remaining values are still run but silently.
        if (image == expected || ++failures > 10) return;
        ADD_FAILURE() << family << ", " << path << ": " << Fields_Text(v) << " Fore " << w.Fore
                      << " Aft " << w.Aft << " Exp " << w.Exp << "\n  got      \"" << image
                      << "\"\n  expected \"" << expected << "\"";
      };
      check("software", Builder_Image<Software_Extended>(v, w.Fore, w.Aft, w.Exp));
#if defined(VESK_TEST_X87)
      check("x87", Builder_Image<vesk::textio::detail::Hardware_Extended>(v, w.Fore, w.Aft, w.Exp));
#endif
    }
  }
}

// Scientific with 2, 6, 17 and 18 digits from the value and 37 in all;
// fixed with one, two, 17, 23 and 40 fraction digits.
const std::vector<Widths> Formats = {{2, 1, 3}, {2, 5, 3}, {2, 16, 2}, {2, 17, 5}, {3, 36, 1},
                                     {2, 0, 0}, {2, 2, 0}, {2, 17, 0}, {2, 23, 0}, {2, 40, 0}};

template <class T>
std::vector<T> With_Neighbours(const std::vector<T>& values, int reach) {
  std::vector<T> all;
  for (T v : values) {
    T below = v, above = v;
    all.push_back(v);
    for (int i = 0; i < reach; ++i) {
      // Stepping toward zero stops there: the neighbours of the smallest subnormal are zeros,
      // never values of the other sign.
      below = std::nextafter(below, T{0});
      above = std::nextafter(above, std::numeric_limits<T>::infinity());
      all.push_back(below);
      // Above the largest finite value comes infinity, which Check_Specials covers.
      if (std::isfinite(above)) all.push_back(above);
    }
  }
  return all;
}

template <class T>
T Parsed(const std::string& text) {
  // Each type has its own parser so that the text is rounded once, straight to T. Going through
  // long double and then to double could round twice.
  if constexpr (std::is_same_v<T, double>) {
    return std::strtod(text.c_str(), nullptr);
  } else {
    return std::strtold(text.c_str(), nullptr);
  }
}

template <class T>
std::vector<T> Powers_Of_Ten(int lowest, int highest, int step) {
  std::vector<T> powers;
  for (int n = lowest; n <= highest; n += step) {
    const T p = Parsed<T>("1e" + std::to_string(n));
    // Exponents past either end of T's range parse as zero or infinity and are dropped, so callers
    // may pass a range slightly too wide.
    if (p != 0 && std::isfinite(p)) powers.push_back(p);
  }
  return powers;
}

// Values whose digits end in an exact decimal half at the rounding
// position: v * 10^a = k * 25^a / 2 for an odd k (v = k * 5^a / 2^(a+1)),
// and (2N + 1) * 10^j / 2 for the scientific digits of N; with the format
// that rounds there, the tie rounds away from zero.
template <class T>
void Check_Ties(const char* family, int significand_bits) {
  std::mt19937_64 random(25);
  std::vector<T> values;
  std::vector<std::pair<T, Widths>> cases;
  // Integers up to this limit are exact in T. Both loops keep the odd part of their values within
  // it, since a rounded value would no longer be a tie.
  const long double limit = std::ldexp(1.0L, significand_bits);
  for (int a = 1; a <= 27; ++a) {
    const long double five = std::pow(5.0L, a);
    for (int i = 0; i < 20; ++i) {
      const auto room = static_cast<std::uint64_t>(limit / five);
      // No room is left once 5^a nears the limit. With 53 bits the last useful a is 22, where room
      // is 3; at 23 it is 0.
      if (room < 2) break;
      const std::uint64_t k = (random() % room) | 1;
      // With a = 1 and k = 1 this is 5 / 4 = 1.25, halfway between 1.2 and 1.3 when one fraction
      // digit is asked for, so 1.3 is expected.
      const T v = static_cast<T>(std::ldexp(static_cast<long double>(k) * five, -(a + 1)));
      cases.push_back({v, {2, a, 0}});
    }
  }
  for (int digits = 2; digits <= 18; ++digits) {
    for (int j = 0; j <= 25; ++j) {
      std::uint64_t n = 1;
      // The leading 1 fixes the number of digits, and 18 digits still fit in 64 bits.
      for (int d = 1; d < digits; ++d) n = n * 10 + random() % 10;
      // This is (n + 1/2) * 10^j, with 10^j split into 5^j and a power of two that costs no
      // significand bits. For n = 13 and j = 0 it is 13.5, a tie between 1.3E+01 and 1.4E+01 when
      // Aft is 1.
      const long double v =
          (2.0L * static_cast<long double>(n) + 1) * std::pow(5.0L, j) * std::ldexp(1.0L, j - 1);
      // The odd part only grows with j, so no later j can fit either.
      if ((2.0L * static_cast<long double>(n) + 1) * std::pow(5.0L, j) >= limit) break;
      cases.push_back({static_cast<T>(v), {2, digits - 1, 2}});
    }
  }
  for (const auto& [v, w] : cases) {
    // Each tie is checked only in the format that rounds at its half. The negated value shows that
    // the rounding goes away from zero and not upward, and the neighbours show that a value just
    // off the tie follows its true side.
    Check_Images(family, With_Neighbours<T>({v, -v}, 1), {w});
  }
}

template <class T>
void Check_Specials(const char* family) {
  const T inf = std::numeric_limits<T>::infinity();
  const std::vector<T> values = {inf,
                                 -inf,
                                 std::numeric_limits<T>::quiet_NaN(),
                                 -std::numeric_limits<T>::quiet_NaN(),
                                 std::numeric_limits<T>::signaling_NaN(),
                                 T{0},
                                 -T{0}};
  // The widths run from 0 to 255 so that padding, or the lack of it, is compared at both ends.
  Check_Images(family, values,
               {{2, 5, 3}, {4, 0, 0}, {0, 0, 0}, {0, 0, 1}, {255, 255, 255}, {255, 255, 0}});
}

// The largest and smallest values and the subnormal boundary, with the
// widest widths: scientific and fixed with Aft 255 (the fixed image of the
// largest long double has thousands of integer digits).
template <class T>
void Check_Extremes(const char* family) {
  using L = std::numeric_limits<T>;
  std::vector<T> values = With_Neighbours<T>({L::max(), L::min(), L::denorm_min()}, 2);
  values.push_back(L::denorm_min() * 3);
  // The largest subnormal; the subtraction is exact.
  values.push_back(L::min() - L::denorm_min());
  // The count is taken first because the loop appends to the vector it reads.
  const std::size_t count = values.size();
  for (std::size_t i = 0; i < count; ++i) values.push_back(-values[i]);
  Check_Images(family, values,
               {{255, 255, 255}, {255, 255, 0}, {0, 255, 0}, {1, 0, 0}, {2, 5, 3}, {0, 17, 1}});
}

TEST(Real_Images_Against_The_Model, Doubles) {
  Check_Images("powers of ten and their neighbours",
               With_Neighbours(Powers_Of_Ten<double>(-323, 308, 1), 2), Formats);
  Check_Ties<double>("decimal ties and their neighbours", 53);
  Check_Extremes<double>("the largest and smallest doubles");
  Check_Specials<double>("infinities, NaNs and zeros");
}

TEST(Real_Images_Against_The_Model, LongDoubles) {
  // For the 80-bit type this is -4931 - 18 - 3 = -4952, just below the smallest subnormal;
  // Powers_Of_Ten drops what parses as zero.
  constexpr int lowest = std::numeric_limits<long double>::min_exponent10 -
                         std::numeric_limits<long double>::digits10 - 3;
  constexpr int highest = std::numeric_limits<long double>::max_exponent10;
  Check_Images("powers of ten and their neighbours",
               With_Neighbours(Powers_Of_Ten<long double>(lowest, highest, 5), 1),
               {{2, 5, 3}, {2, 17, 2}, {2, 2, 0}, {2, 23, 0}});
  // Capped at 64 bits even for a wider long double: a tie with a longer odd part would be rounded
  // on conversion to the extended format and stop being a tie.
  Check_Ties<long double>("decimal ties and their neighbours",
                          std::numeric_limits<long double>::digits < 64
                              ? std::numeric_limits<long double>::digits
                              : 64);
  Check_Extremes<long double>("the largest and smallest long doubles");
  Check_Specials<long double>("infinities, NaNs and zeros");
}

#if defined(VESK_TEST_X87)
// The 80-bit encodings that no arithmetic makes: pseudo-denormals are
// written as their value, unnormals, pseudo-zeros, pseudo-infinities and
// pseudo-NaNs as NaN; with the extended subnormal boundary around them.
TEST(Real_Images_Against_The_Model, ExtendedEncodings) {
  std::vector<long double> values;
  for (const std::uint16_t sign : {std::uint16_t{0}, std::uint16_t{0x8000}}) {
    // Exponent 0 with the top bit set is a pseudo-denormal. A nonzero exponent below 0x7FFF with
    // that bit clear is an unnormal, or a pseudo-zero if the significand is 0. With 0x7FFF and the
    // bit clear, 0 is a pseudo-infinity and 1 a pseudo-NaN, while Top | 1 is an ordinary NaN.
    for (const Extended_Value& e :
         {Extended_Value{1, 0, false}, Extended_Value{2, 0, false},
          Extended_Value{Top - 1, 0, false}, Extended_Value{Top, 0, false},
          Extended_Value{All_Ones, 0, false}, Extended_Value{Top, 1, false},
          Extended_Value{Top + 1, 1, false}, Extended_Value{Top - 1, 1, false},
          Extended_Value{0, 1, false}, Extended_Value{Top >> 1, 0x3FFF, false},
          Extended_Value{0, 0x7FFF, false}, Extended_Value{1, 0x7FFF, false},
          Extended_Value{Top | 1, 0x7FFF, false}, Extended_Value{All_Ones, 0x7FFE, false}}) {
      // The sign goes into bit 15 of the word that holds the exponent; the Negative field of these
      // entries is not used.
      values.push_back(vesk::equivalence::Long_Double_Of(
          e.Significand, static_cast<std::uint16_t>(sign | e.Biased_Exponent)));
    }
  }
  Check_Images("80-bit encodings", values, Formats);
}
#endif
}  // namespace
