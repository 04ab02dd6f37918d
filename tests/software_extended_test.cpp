// Each operation of the software extended arithmetic against the same
// operation on the x87 unit (64-bit significand, round to nearest), bit for
// bit, over edge and random inputs; and its wide integer helpers against
// the compiler's 128-bit integers.
#include "textio/real/software_extended.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "textio/real/wide_integer.hpp"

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

std::uint64_t Random_Significand(std::mt19937_64& random) {
  return random() | Top;
}

// The exponents the real builder reaches (2^-149 .. about 10^40) and a margin.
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

long double To_Long_Double(Software_Extended x) {
  unsigned char bytes[sizeof(long double)] = {};
  const std::uint64_t significand = x.Significand();
  const auto biased = static_cast<std::uint16_t>(x.Exponent() + 16383);
  std::memcpy(bytes, &significand, sizeof significand);
  std::memcpy(bytes + 8, &biased, sizeof biased);
  long double value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// The bits of an x87 value as the software arithmetic holds them.
Software_Extended From_Long_Double(long double value) {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &value, sizeof bytes);
  std::uint64_t significand;
  std::uint16_t biased;
  std::memcpy(&significand, bytes, sizeof significand);
  std::memcpy(&biased, bytes + 8, sizeof biased);
  return Software_Extended::From_Parts(significand, (biased & 0x7FFF) - 16383);
}

testing::AssertionResult Same(const char* operation, Software_Extended input, int k,
                              Software_Extended soft, long double hard) {
  const Software_Extended expected = From_Long_Double(hard);
  if (soft == expected) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << operation << " of 0x" << std::hex << input.Significand() << std::dec << " * 2^("
         << input.Exponent() << " - 63), k " << k << ": software 0x" << std::hex
         << soft.Significand() << std::dec << " 2^" << soft.Exponent() << ", x87 0x" << std::hex
         << expected.Significand() << std::dec << " 2^" << expected.Exponent();
}

// Exact 10^k in the unit: every power up to 10^22 fits its 64 bits.
long double Ten_To(int k) {
  long double power = 1;
  for (int i = 0; i < k; ++i) power *= 10;
  return power;
}

// Inputs for the products and quotients: edges at a few exponents, then
// random values, then values whose product with 5^k is an exact tie or just
// beside one.
std::vector<Software_Extended> Inputs(std::mt19937_64& random, int k) {
  std::vector<Software_Extended> inputs;
  for (const std::uint64_t significand : Edge_Significands) {
    for (const int exponent : {-149, -1, 0, 63, 130}) {
      inputs.push_back(Software_Extended::From_Parts(significand, exponent));
    }
  }
  for (int i = 0; i < 200'000; ++i) {
    inputs.push_back(
        Software_Extended::From_Parts(Random_Significand(random), Random_Exponent(random)));
  }
  std::uint64_t five = 1;
  for (int i = 0; i < k; ++i) five *= 5;
  if (k >= 2) {
    // m * 5^k an odd 65-bit number: the rounding of x * 10^k is a tie.
    const std::uint64_t low = (Top / five) * 2 + 1, high = All_Ones / five * 2;
    for (int i = 0; i < 2'000; ++i) {
      std::uint64_t m = std::uniform_int_distribution<std::uint64_t>(low, high)(random) | 1;
      for (const std::uint64_t neighbour : {m - 1, m, m + 1}) {
        const int zeros = std::countl_zero(neighbour);
        inputs.push_back(
            Software_Extended::From_Parts(neighbour << zeros, Random_Exponent(random)));
      }
    }
  }
  return inputs;
}

TEST_F(Software_Extended_Against_X87, ConversionOfFloats) {
  std::vector<std::uint32_t> patterns = {0x0000'0001, 0x0000'0002, 0x0000'0003, 0x007F'FFFF,
                                         0x0040'0000, 0x0080'0000, 0x0080'0001, 0x3F80'0000,
                                         0x4007'EF9E, 0x7F7F'FFFF, 0x7F7F'FFFE, 0x0000'8000};
  for (std::uint32_t bits = 1; bits < 0x7F80'0000; bits += 997) patterns.push_back(bits);
  for (const std::uint32_t bits : patterns) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    const Software_Extended soft = Software_Extended::Of(f);
    ASSERT_TRUE(Same("Of", Software_Extended::From_Parts(bits, 0), 0, soft, f))
        << "float bits 0x" << std::hex << bits;
  }
}

TEST_F(Software_Extended_Against_X87, ProductsAndQuotientsByPowersOfTen) {
  for (int k = 0; k <= 22; ++k) {
    const long double power = Ten_To(k);
    for (const Software_Extended x : Inputs(random_, k)) {
      const long double hard = To_Long_Double(x);
      ASSERT_TRUE(Same("Times_Power", x, k, x.Times_Power(k), hard * power));
      ASSERT_TRUE(Same("Over_Power", x, k, x.Over_Power(k), hard / power));
    }
  }
}

TEST_F(Software_Extended_Against_X87, QuotientsOfPowerMultiples) {
  // x = m * 10^k exactly, and its neighbours: exact quotients and the
  // remainders of one unit either way.
  for (int k = 1; k <= 22; ++k) {
    std::uint64_t five = 1;
    for (int i = 0; i < k; ++i) five *= 5;
    const int spare = std::countl_zero(five);
    for (int i = 0; i < 5'000; ++i) {
      const std::uint64_t m = (random_() >> (64 - spare)) | 1;
      const std::uint64_t multiple = m * five;
      const int zeros = std::countl_zero(multiple);
      const int exponent = Random_Exponent(random_);
      for (const std::uint64_t significand :
           {(multiple << zeros) - 1, multiple << zeros, (multiple << zeros) + 1}) {
        if (significand < Top) continue;
        const auto x = Software_Extended::From_Parts(significand, exponent);
        ASSERT_TRUE(Same("Over_Power", x, k, x.Over_Power(k), To_Long_Double(x) / Ten_To(k)));
      }
    }
  }
}

TEST_F(Software_Extended_Against_X87, AdditionOfOneHalf) {
  std::vector<Software_Extended> inputs;
  for (const std::uint64_t significand : Edge_Significands) {
    for (int exponent = -140; exponent <= 130; ++exponent) {
      inputs.push_back(Software_Extended::From_Parts(significand, exponent));
    }
  }
  // Odd integers from 2^63 up: x + 1/2 is a tie; 2^64 - 1 carries.
  for (const std::uint64_t odd : {Top + 1, Top + 3, All_Ones, All_Ones - 2}) {
    inputs.push_back(Software_Extended::From_Parts(odd, 63));
  }
  for (int i = 0; i < 1'000'000; ++i) {
    // Most between 2^-70 and 2^70, where the two operands overlap.
    const int exponent = i % 2 == 0 ? std::uniform_int_distribution<int>(-70, 70)(random_)
                                    : Random_Exponent(random_);
    inputs.push_back(Software_Extended::From_Parts(Random_Significand(random_), exponent));
  }
  for (const Software_Extended x : inputs) {
    ASSERT_TRUE(Same("Plus_Half", x, 0, x.Plus_Half(), To_Long_Double(x) + 0.5L));
  }
}

TEST_F(Software_Extended_Against_X87, ComparisonWithPowersOfTen) {
  for (int k = 0; k <= 22; ++k) {
    const long double power = Ten_To(k);
    const Software_Extended exact = From_Long_Double(power);
    std::vector<Software_Extended> inputs = {exact};
    const auto below = std::nextafter(power, 0.0L), above = std::nextafter(power, 1e30L);
    inputs.push_back(From_Long_Double(below));
    inputs.push_back(From_Long_Double(above));
    for (int i = 0; i < 20'000; ++i) {
      const int exponent = exact.Exponent() + std::uniform_int_distribution<int>(-2, 2)(random_);
      inputs.push_back(Software_Extended::From_Parts(Random_Significand(random_), exponent));
    }
    for (const Software_Extended x : inputs) {
      ASSERT_EQ(x.Below_Power(k), To_Long_Double(x) < power)
          << "0x" << std::hex << x.Significand() << std::dec << " 2^" << x.Exponent() << ", k "
          << k;
    }
  }
}

TEST_F(Software_Extended_Against_X87, Truncation) {
  std::vector<Software_Extended> inputs;
  for (const std::uint64_t significand : Edge_Significands) {
    for (int exponent = -3; exponent <= 62; ++exponent) {
      inputs.push_back(Software_Extended::From_Parts(significand, exponent));
    }
  }
  for (int i = 0; i < 200'000; ++i) {
    const int exponent = std::uniform_int_distribution<int>(-5, 62)(random_);
    inputs.push_back(Software_Extended::From_Parts(Random_Significand(random_), exponent));
  }
  for (const Software_Extended x : inputs) {
    const long double value = To_Long_Double(x);
    long double whole = 0;
    // Truncation toward zero, bit by bit from the top, exact in the unit.
    for (long double bit = 0x1p62L; bit >= 1; bit /= 2) {
      if (whole + bit <= value) whole += bit;
    }
    ASSERT_EQ(x.Truncated(), static_cast<std::uint64_t>(whole))
        << "0x" << std::hex << x.Significand() << std::dec << " 2^" << x.Exponent();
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
