// Each operation of the software extended arithmetic against the same
// operation on the x87 unit (64-bit significand, round to nearest, every
// exception masked), bit for bit, over edge and random inputs of the whole
// 80-bit range; and its wide integer helpers against the compiler's 128-bit
// integers.
#include "textio/real/software_extended.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "textio/real/wide_integer.hpp"

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
#include "tests/equivalence/compare_arithmetic.hpp"
#endif

namespace {

using vesk::textio::detail::Software_Extended;
using vesk::textio::detail::Wide;

constexpr std::uint64_t Top = std::uint64_t{1} << 63;
constexpr std::uint64_t All_Ones = ~std::uint64_t{0};

// Significands where carries, ties and sticky bits are decided.
const std::uint64_t Edge_Significands[] = {Top,
                                           Top + 1,
                                           Top + 2,
                                           Top | 0xFFFF'FFFF,
                                           Top | (Top >> 1),
                                           All_Ones,
                                           All_Ones - 1,
                                           All_Ones - 2,
                                           0xFFFF'FFFF'FFFF'F800,
                                           0xCCCC'CCCC'CCCC'CCCD,
                                           0xA000'0000'0000'0001,
                                           0xFFFF'FFFF'0000'0000,
                                           0x8000'0000'8000'0000};

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
#define VESK_TEST_X87 1

using vesk::equivalence::Compare_Operations;
using vesk::equivalence::Compare_Product;
using vesk::equivalence::Extended_Value;
using vesk::equivalence::Fields_Of;
using vesk::equivalence::Long_Double_Of;

constexpr int Bias = vesk::textio::detail::Extended_Bias;

std::uint64_t Random_Significand(std::mt19937_64& random) {
  return random() | Top;
}

// Exponents of the float range and a margin, where the ties below are made.
int Random_Exponent(std::mt19937_64& random) {
  return std::uniform_int_distribution<int>(-170, 160)(random);
}

class Software_Extended_Against_X87 : public testing::Test {
 protected:
  void SetUp() override {
    // 64-bit significand, round to nearest, every exception masked.
    const std::uint16_t word = 0x037F;
    __asm__ volatile("fldcw %0" : : "m"(word) : "memory");
  }

  std::mt19937_64 random_{20261220};
};

// A normal value Significand * 2^(exponent - 63), the significand's top bit
// set.
Extended_Value Normal(std::uint64_t significand, int exponent) {
  return {significand, exponent + Bias, false};
}

std::string Describe(const Extended_Value& e) {
  return vesk::equivalence::Describe(e);
}

testing::AssertionResult Same(const char* operation, const Extended_Value& input, int k,
                              const Software_Extended& soft, long double hard) {
  const Extended_Value expected = Fields_Of(hard);
  const Extended_Value got = soft.Fields();
  if (got.Significand == expected.Significand && got.Biased_Exponent == expected.Biased_Exponent) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure()
         << operation << " of " << Describe(input) << ", k " << k << ": software " << Describe(got)
         << ", x87 " << Describe(expected);
}

// Exact 10^k in the unit: every power up to 10^22 fits its 64 bits.
long double Ten_To(int k) {
  long double power = 1;
  for (int i = 0; i < k; ++i) power *= 10;
  return power;
}

// Inputs for the products and quotients in the float range: edges at a few
// exponents, then random values, then values whose product with 5^k is an
// exact tie or just beside one.
std::vector<Extended_Value> Inputs(std::mt19937_64& random, int k) {
  std::vector<Extended_Value> inputs;
  for (const std::uint64_t significand : Edge_Significands) {
    for (const int exponent : {-149, -1, 0, 63, 130}) {
      inputs.push_back(Normal(significand, exponent));
    }
  }
  for (int i = 0; i < 100'000; ++i) {
    inputs.push_back(Normal(Random_Significand(random), Random_Exponent(random)));
  }
  std::uint64_t five = 1;
  for (int i = 0; i < k; ++i) five *= 5;
  // Beside the significand from which the product by 10^k reaches 2^127,
  // ceil(2^127 / d), and beside d itself, from which the quotient does not
  // need the dividend's next bit: where the result changes its alignment.
  const std::uint64_t d = five << std::countl_zero(five);
  const std::uint64_t reach =
      d == Top ? 0 : vesk::textio::detail::Divide_Wide_Portable(Top, 0, d).Value + 1;
  for (const std::uint64_t m : {reach - 2, reach - 1, reach, reach + 1, d - 1, d, d + 1}) {
    if (m < Top) continue;
    for (const int exponent : {-149, 0, 130}) inputs.push_back(Normal(m, exponent));
  }
  if (k >= 2) {
    // m * 5^k an odd 65-bit number: the rounding of x * 10^k is a tie.
    const std::uint64_t low = (Top / five) * 2 + 1, high = All_Ones / five * 2;
    for (int i = 0; i < 2'000; ++i) {
      std::uint64_t m = std::uniform_int_distribution<std::uint64_t>(low, high)(random) | 1;
      for (const std::uint64_t neighbour : {m - 1, m, m + 1}) {
        const int zeros = std::countl_zero(neighbour);
        inputs.push_back(Normal(neighbour << zeros, Random_Exponent(random)));
      }
    }
  }
  return inputs;
}

TEST_F(Software_Extended_Against_X87, ConversionOfFloatsAndDoubles) {
  std::vector<std::uint32_t> patterns = {0x0000'0001, 0x0000'0002, 0x0000'0003, 0x007F'FFFF,
                                         0x0040'0000, 0x0080'0000, 0x0080'0001, 0x3F80'0000,
                                         0x4007'EF9E, 0x7F7F'FFFF, 0x7F7F'FFFE, 0x0000'8000};
  for (std::uint32_t bits = 1; bits < 0x7F80'0000; bits += 997) patterns.push_back(bits);
  for (const std::uint32_t bits : patterns) {
    const float f = std::bit_cast<float>(bits);
    ASSERT_TRUE(Same("Of", {bits, 0, false}, 0, Software_Extended::Of(f), f))
        << "float bits 0x" << std::hex << bits;
  }
  // Double subnormals of every length, the normal boundary, the largest,
  // and random patterns over every exponent.
  std::vector<std::uint64_t> doubles = {0x0010'0000'0000'0000, 0x0010'0000'0000'0001,
                                        0x000F'FFFF'FFFF'FFFF, 0x7FEF'FFFF'FFFF'FFFF,
                                        0x3FF0'0000'0000'0000, 0x0000'0000'0000'0001};
  for (int i = 0; i < 52; ++i) {
    doubles.push_back(std::uint64_t{1} << i);
    doubles.push_back((std::uint64_t{1} << i) | 1);
  }
  for (int i = 0; i < 200'000; ++i) {
    const std::uint64_t bits = random_() & 0x7FFF'FFFF'FFFF'FFFF;
    if ((bits >> 52) != 0x7FF && bits != 0) doubles.push_back(bits);
  }
  for (const std::uint64_t bits : doubles) {
    const double d = std::bit_cast<double>(bits);
    ASSERT_TRUE(Same("Of", {bits, 0, false}, 0, Software_Extended::Of(d), d))
        << "double bits 0x" << std::hex << bits;
  }
}

// Every operation on operands over the whole range: subnormals and
// pseudo-denormals, the bottom and top binades (whose products and quotients
// underflow to subnormals or zero, and overflow to infinity), values beside
// the powers of ten from 10^-4951 to 10^4932.
TEST_F(Software_Extended_Against_X87, EveryOperationOverTheWholeRange) {
  std::vector<Extended_Value> inputs = {{1, 0, false},        {2, 0, false},
                                        {3, 0, false},        {Top - 1, 0, false},
                                        {Top, 0, false},      {All_Ones, 0, false},
                                        {Top, 1, false},      {Top + 1, 1, false},
                                        {All_Ones, 1, false}, {All_Ones, 0x7FFE, false},
                                        {Top, 0x7FFE, false}, {All_Ones - 1, 0x7FFE, false}};
  for (int i = 0; i < 250'000; ++i) inputs.push_back(vesk::equivalence::Random_Operand(random_));
  for (const Extended_Value& x : inputs) {
    const std::string difference = Compare_Operations(x);
    ASSERT_TRUE(difference.empty()) << difference;
  }
}

TEST_F(Software_Extended_Against_X87, ProductsAndQuotientsByPowersOfTen) {
  for (int k = 0; k <= 22; ++k) {
    const long double power = Ten_To(k);
    for (const Extended_Value& x : Inputs(random_, k)) {
      const Software_Extended soft = Software_Extended::Of(x);
      const long double hard = Long_Double_Of(x);
      ASSERT_TRUE(Same("Times_Power", x, k, soft.Times_Power(k), hard * power));
      ASSERT_TRUE(Same("Over_Power", x, k, soft.Over_Power(k), hard / power));
    }
  }
}

TEST_F(Software_Extended_Against_X87, QuotientsOfPowerMultiples) {
  // x = m * 10^k exactly, and its neighbours: exact quotients and the
  // remainders of one unit either way; also at the bottom of the range,
  // where the quotients are subnormal.
  for (int k = 1; k <= 22; ++k) {
    std::uint64_t five = 1;
    for (int i = 0; i < k; ++i) five *= 5;
    const int spare = std::countl_zero(five);
    for (int i = 0; i < 5'000; ++i) {
      const std::uint64_t m = (random_() >> (64 - spare)) | 1;
      const std::uint64_t multiple = m * five;
      const int zeros = std::countl_zero(multiple);
      const int exponent = i % 2 == 0 ? Random_Exponent(random_)
                                      : std::uniform_int_distribution<int>(-16382, -16300)(random_);
      for (const std::uint64_t significand :
           {(multiple << zeros) - 1, multiple << zeros, (multiple << zeros) + 1}) {
        if (significand < Top) continue;
        const Extended_Value x = Normal(significand, exponent);
        ASSERT_TRUE(Same("Over_Power", x, k, Software_Extended::Of(x).Over_Power(k),
                         Long_Double_Of(x) / Ten_To(k)));
      }
    }
  }
}

// The unit's rounding of a result below the smallest normal, 2^-16382: the
// exact product rounded once to a multiple of 2^-16445, ties to even, up to
// the smallest normal itself. The factors' product is written in units of
// 2^-16445 (2^65 - 1 = 31 * 8191 * 145295143558111, 2^64 - 1 = 65535 *
// 281479271743489, 2^64 + 1 = 274177 * 67280421310721).
TEST_F(Software_Extended_Against_X87, ResultsBelowTheSmallestNormal) {
  struct Case {
    const char* Name;
    std::uint64_t A;
    int A_Exponent;  // a = A * 2^A_Exponent
    std::uint64_t B;
    int B_Exponent;
    Extended_Value Expected;
  };
  const Case cases[] = {
      {"2^63 - 1/4 units carries to the smallest normal",
       31 * 8191,
       -16000,
       145295143558111,
       -447,
       {Top, 1, false}},
      {"2^63 - 1/2 units, a tie, rounds to even: the smallest normal",
       65535,
       -16000,
       281479271743489,
       -446,
       {Top, 1, false}},
      {"2^62 - 1/8 units rounds up within the subnormals",
       31 * 8191,
       -16000,
       145295143558111,
       -448,
       {Top >> 1, 0, false}},
      {"1/2 + 2^-65 unit rounds to one: the bits below the half count",
       274177,
       -16000,
       67280421310721,
       -510,
       {1, 0, false}},
      {"1/2 unit, a tie, rounds to zero", 1, -16000, 1, -446, {0, 0, false}},
      {"3/4 unit rounds to one", 3, -16000, 1, -447, {1, 0, false}},
      {"3/2 units, a tie, rounds to two", 3, -16000, 1, -446, {2, 0, false}},
      {"5/2 units, a tie, rounds to two", 5, -16000, 1, -446, {2, 0, false}},
      {"a quarter unit is zero", 1, -16000, 1, -447, {0, 0, false}},
  };
  for (const Case& c : cases) {
    const auto value = [](std::uint64_t n, int exponent) {
      const int zeros = std::countl_zero(n);
      return Normal(n << zeros, exponent + 63 - zeros);
    };
    const Extended_Value a = value(c.A, c.A_Exponent), b = value(c.B, c.B_Exponent);
    const Extended_Value hard = Fields_Of(Long_Double_Of(a) * Long_Double_Of(b));
    EXPECT_EQ(Describe(hard), Describe(c.Expected)) << c.Name << " (x87)";
    EXPECT_EQ(Describe(Software_Extended::Of(a).Times(Software_Extended::Of(b)).Fields()),
              Describe(c.Expected))
        << c.Name << " (software)";
  }
}

// Products of any two values, most of them landing in the subnormal range
// or beyond the largest finite value.
TEST_F(Software_Extended_Against_X87, ProductsOfAnyTwoValues) {
  for (int i = 0; i < 1'000'000; ++i) {
    Extended_Value x, y;
    vesk::equivalence::Random_Factors(random_, x, y);
    if (i % 3 == 0) x = vesk::equivalence::Random_Operand(random_);
    const std::string difference = Compare_Product(x, y);
    ASSERT_TRUE(difference.empty()) << difference;
  }
}

// The builder never meets an infinity, zero or an overflow; the arithmetic
// still gives the unit's results for them.
TEST_F(Software_Extended_Against_X87, InfinityZeroAndOverflow) {
  const Extended_Value infinity = {Top, 0x7FFF, false};
  const Extended_Value largest = {All_Ones, 0x7FFE, false};
  const Extended_Value smallest = {1, 0, false};
  for (int k = 0; k <= 22; ++k) {
    for (const Extended_Value& x : {infinity, largest, smallest}) {
      const Software_Extended s = Software_Extended::Of(x);
      const long double h = Long_Double_Of(x);
      ASSERT_TRUE(Same("Times_Power", x, k, s.Times_Power(k), h * Ten_To(k)));
      ASSERT_TRUE(Same("Over_Power", x, k, s.Over_Power(k), h / Ten_To(k)));
      ASSERT_TRUE(Same("Plus_Half", x, k, s.Plus_Half(), h + 0.5L));
      ASSERT_EQ(s.Below_Power(k), h < Ten_To(k)) << Describe(x);
    }
    // Zero, as the quotient of the smallest subnormal gives it, goes on as
    // zero.
    const Software_Extended zero = Software_Extended::Of(smallest).Over_Power(22);
    ASSERT_TRUE(Same("Over_Power", smallest, 22, zero, Long_Double_Of(smallest) / 1e22L));
    ASSERT_TRUE(Same("Times_Power", {0, 0, false}, k, zero.Times_Power(k), 0.0L));
    ASSERT_TRUE(Same("Over_Power", {0, 0, false}, k, zero.Over_Power(k), 0.0L));
    ASSERT_TRUE(Same("Plus_Half", {0, 0, false}, k, zero.Plus_Half(), 0.5L));
    ASSERT_TRUE(zero.Below_Power(k));
    ASSERT_EQ(zero.Truncated(), 0U);
  }
  // The largest value times ten is infinite; the infinity over 10^22 stays
  // one.
  EXPECT_EQ(Describe(Software_Extended::Of(largest).Times_Power(1).Fields()), Describe(infinity));
  EXPECT_EQ(Describe(Software_Extended::Of(largest).Times_Power(1).Over_Power(22).Fields()),
            Describe(infinity));
}

TEST_F(Software_Extended_Against_X87, AdditionOfOneHalf) {
  std::vector<Extended_Value> inputs;
  for (const std::uint64_t significand : Edge_Significands) {
    for (int exponent = -140; exponent <= 130; ++exponent) {
      inputs.push_back(Normal(significand, exponent));
    }
  }
  // Odd integers from 2^63 up: x + 1/2 is a tie; 2^64 - 1 carries.
  for (const std::uint64_t odd : {Top + 1, Top + 3, All_Ones, All_Ones - 2}) {
    inputs.push_back(Normal(odd, 63));
  }
  for (int i = 0; i < 1'000'000; ++i) {
    // Most between 2^-70 and 2^70, where the two operands overlap.
    const int exponent = i % 2 == 0 ? std::uniform_int_distribution<int>(-70, 70)(random_)
                                    : Random_Exponent(random_);
    inputs.push_back(Normal(Random_Significand(random_), exponent));
  }
  for (const Extended_Value& x : inputs) {
    ASSERT_TRUE(
        Same("Plus_Half", x, 0, Software_Extended::Of(x).Plus_Half(), Long_Double_Of(x) + 0.5L));
  }
}

TEST_F(Software_Extended_Against_X87, ComparisonWithPowersOfTen) {
  for (int k = 0; k <= 22; ++k) {
    const long double power = Ten_To(k);
    const Extended_Value exact = Fields_Of(power);
    std::vector<Extended_Value> inputs = {exact, Fields_Of(std::nextafter(power, 0.0L)),
                                          Fields_Of(std::nextafter(power, 1e30L))};
    for (int i = 0; i < 20'000; ++i) {
      const int biased = exact.Biased_Exponent + std::uniform_int_distribution<int>(-2, 2)(random_);
      inputs.push_back({Random_Significand(random_), biased, false});
    }
    for (const Extended_Value& x : inputs) {
      ASSERT_EQ(Software_Extended::Of(x).Below_Power(k), Long_Double_Of(x) < power)
          << Describe(x) << ", k " << k;
    }
  }
}

TEST_F(Software_Extended_Against_X87, Truncation) {
  std::vector<Extended_Value> inputs;
  for (const std::uint64_t significand : Edge_Significands) {
    for (int exponent = -3; exponent <= 62; ++exponent) {
      inputs.push_back(Normal(significand, exponent));
    }
  }
  for (int i = 0; i < 200'000; ++i) {
    const int exponent = std::uniform_int_distribution<int>(-5, 62)(random_);
    inputs.push_back(Normal(Random_Significand(random_), exponent));
  }
  for (const Extended_Value& x : inputs) {
    const long double value = Long_Double_Of(x);
    long double whole = 0;
    // Truncation toward zero, bit by bit from the top, exact in the unit.
    for (long double bit = 0x1p62L; bit >= 1; bit /= 2) {
      if (whole + bit <= value) whole += bit;
    }
    ASSERT_EQ(Software_Extended::Of(x).Truncated(), static_cast<std::uint64_t>(whole))
        << Describe(x);
  }
}

#endif

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 U128;

TEST(Wide_Integers, PortableProductAndQuotientMatchTheCompilers) {
  using namespace vesk::textio::detail;
  std::mt19937_64 random(7);
  std::vector<std::uint64_t> values(std::begin(Edge_Significands), std::end(Edge_Significands));
  for (const std::uint64_t v : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{5},
                                std::uint64_t{0xFFFF'FFFF}, std::uint64_t{0x1'0000'0000}}) {
    values.push_back(v);
  }
  for (int i = 0; i < 100'000; ++i) values.push_back(random() >> (random() % 64));
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::uint64_t a = values[i], b = values[(i * 7919 + 13) % values.size()];
    const U128 product = static_cast<U128>(a) * b;
    const Wide portable = Multiply_Wide_Portable(a, b);
    ASSERT_EQ(portable.High, static_cast<std::uint64_t>(product >> 64)) << a << " * " << b;
    ASSERT_EQ(portable.Low, static_cast<std::uint64_t>(product)) << a << " * " << b;

    if (b == 0) continue;
    // Dividends below b * 2^64, so that the quotient fits in 64 bits.
    const std::uint64_t high = a % b, low = random();
    const U128 dividend = (static_cast<U128>(high) << 64) | low;
    const Quotient q = Divide_Wide_Portable(high, low, b);
    ASSERT_EQ(q.Value, static_cast<std::uint64_t>(dividend / b))
        << high << ":" << low << " / " << b;
    ASSERT_EQ(q.Remainder, static_cast<std::uint64_t>(dividend % b))
        << high << ":" << low << " / " << b;
    if (b >> 63 == 0) continue;
    const Quotient r = Divide_By_Reciprocal(high, low, b, Reciprocal(b));
    ASSERT_EQ(r.Value, q.Value) << high << ":" << low << " / " << b;
    ASSERT_EQ(r.Remainder, q.Remainder) << high << ":" << low << " / " << b;
  }
}
#endif

}  // namespace
