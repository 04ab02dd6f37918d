// Both extended arithmetics against the exact integer model
// (tests/real_reference) over the 80-bit range: every operation on the
// families of values where roundings are decided.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/real_reference.hpp"
#include "textio/real/extended_value.hpp"
#include "textio/real/software_extended.hpp"

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
#include "tests/equivalence/compare_arithmetic.hpp"
#define VESK_TEST_X87 1
#endif

namespace {

using vesk::test::Reference_Extended;
using vesk::textio::detail::Extended_Value;
using vesk::textio::detail::Software_Extended;

constexpr std::uint64_t Top = std::uint64_t{1} << 63;
constexpr std::uint64_t All_Ones = ~std::uint64_t{0};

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
    y.Significand += static_cast<std::uint64_t>(static_cast<std::int64_t>(d));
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
    Reference_Extended up = p[0], down = p[0];
    for (int n = 1; n <= 4951; ++n) {
      down = down.Over_Power(1);
      if (down.Significand != 0) p.push_back(down);
      if (n <= 4932) p.push_back(up = up.Times_Power(1));
    }
    for (const Reference_Extended& power : p) {
      Add_With_Neighbours(powers.Values, power.Fields(), 2);
    }
  }
  families.push_back(powers);

  Family ties{"products by 10^k that are exact ties, and their neighbours", {}};
  std::mt19937_64 random(4951);
  for (int k = 2; k <= 22; ++k) {
    std::uint64_t five = 1;
    for (int i = 0; i < k; ++i) five *= 5;
    // m * 5^k an odd 65-bit number: x * 10^k lies halfway between two
    // values; at the bottom of the range the halfway point is on the
    // subnormal grid instead.
    for (int i = 0; i < 40; ++i) {
      const std::uint64_t m = (std::uniform_int_distribution<std::uint64_t>(
                                  (Top / five) * 2 + 1, All_Ones / five * 2)(random)) |
                              1;
      const int zeros = std::countl_zero(m);
      for (const int biased : {1, 2, 40, 16383, 16383 + 60, 0x7FFE - 80}) {
        Add_With_Neighbours(ties.Values, {m << zeros, biased, false}, 1);
      }
    }
  }
  families.push_back(ties);

  Family boundaries{"the subnormal and normal boundaries, the largest and smallest values", {}};
  for (const Extended_Value& e :
       {Extended_Value{1, 0, false}, Extended_Value{Top - 1, 0, false},
        Extended_Value{Top >> 1, 0, false}, Extended_Value{Top, 0, false},
        Extended_Value{All_Ones, 0, false}, Extended_Value{Top, 1, false},
        Extended_Value{All_Ones, 1, false}, Extended_Value{Top, 0x7FFE, false},
        Extended_Value{All_Ones, 0x7FFE, false}, vesk::test::Extended_Of(DBL_MIN),
        vesk::test::Extended_Of(DBL_MAX), vesk::test::Extended_Of(DBL_TRUE_MIN)}) {
    Add_With_Neighbours(boundaries.Values, e, 3);
  }
  for (int i = 0; i < 63; ++i) boundaries.Values.push_back({std::uint64_t{1} << i, 0, false});
  boundaries.Values.push_back({Top, 0x7FFF, false});  // the infinity
  families.push_back(boundaries);
  return families;
}

// Compares one arithmetic's every operation on x with the model's.
template <class X, class Fields>
std::string Difference(const Extended_Value& x, Fields fields) {
  const X a = X::Of(x);
  const Reference_Extended m = Reference_Extended::Of(x);
  const auto differ = [&](const char* operation, int k, const Extended_Value& got,
                          const Extended_Value& expected) {
    return Describe(x) + " " + operation + " " + std::to_string(k) + ": " + Describe(got) +
           ", model " + Describe(expected);
  };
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
      return differ("Below_Power", k, {a.Below_Power(k), 0, false}, {m.Below_Power(k), 0, false});
    }
  }
  if (!same(fields(a.Plus_Half()), m.Plus_Half().Fields())) {
    return differ("Plus_Half", 0, fields(a.Plus_Half()), m.Plus_Half().Fields());
  }
  if (x.Biased_Exponent < vesk::textio::detail::Extended_Bias + 62 &&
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
      if (++failures == 10) break;
    }
  }
}

TEST(Extended_Model, TheSoftwareArithmeticRoundsLikeTheModel) {
  Check_Families<Software_Extended>([](const Software_Extended& x) { return x.Fields(); });
}

#if defined(VESK_TEST_X87)
TEST(Extended_Model, TheX87UnitRoundsLikeTheModel) {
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
    EXPECT_EQ(e.Negative, c.Expected.Negative) << c.Value;
  }
#if LDBL_MANT_DIG == 113
  struct Quad_Case {
    const char* Name;
    std::uint64_t High, Low;  // the binary128 bits
    Extended_Value Expected;
  };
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
    const bool little = std::endian::native == std::endian::little;
    halves[little ? 1 : 0] = c.High;
    halves[little ? 0 : 1] = c.Low;
    long double v;
    std::memcpy(&v, halves, sizeof v);
    EXPECT_EQ(Describe(vesk::test::Extended_Of(v)), Describe(c.Expected)) << c.Name;
  }
#endif
}

}  // namespace
