// The real builder on the software extended arithmetic against the same
// builder on the x87 unit: byte-identical images for the edge families of
// single-precision values and a strided sample of all bit patterns, in each
// format of the exhaustive check (tests/equivalence), and for random
// doubles and 80-bit patterns.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/equivalence/compare_paths.hpp"

namespace {

using namespace vesk::equivalence;

// The sanitizers' builds (threads' too: these samples run on one) check the
// code paths on a small sample; the plain build checks the values.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

// Under qemu the x87 unit is itself emulated, slowly, and under wine the
// samples repeat the Linux build's; the full samples run on x86-64 Linux, and
// a tenth of them serves the other builds.
#if defined(VESK_EMULATED)
constexpr int Sample_Divisor = 10;
#else
constexpr int Sample_Divisor = 1;
#endif

std::uint32_t Bits_Of(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

float Parsed(const std::string& text) {
  return std::strtof(text.c_str(), nullptr);
}

// Each pattern, its negative and its neighbours one and two units away.
void Add_With_Neighbours(std::vector<std::uint32_t>& patterns, std::uint32_t bits) {
  for (const std::uint32_t sign : {0U, 0x8000'0000U}) {
    for (std::uint32_t d = 0; d <= 4; ++d) {
      const std::uint32_t magnitude = (bits & 0x7FFF'FFFFU) + d - 2;
      if (magnitude <= 0x7F80'0000U) patterns.push_back(sign | magnitude);
    }
  }
}

struct Family {
  const char* Name;
  std::vector<std::uint32_t> Patterns;
};

std::vector<Family> Edge_Families() {
  std::vector<Family> families;

  families.push_back({"zeros, infinities and NaNs",
                      {0x0000'0000, 0x8000'0000, 0x7F80'0000, 0xFF80'0000, 0x7FC0'0000, 0xFFC0'0000,
                       0x7F80'0001, 0xFF80'0001, 0x7FFF'FFFF, 0xFFFF'FFFF, 0x7FA0'0000}});

  Family subnormals{"subnormals and the smallest normals", {}};
  for (std::uint32_t bits = 1; bits <= 64; ++bits) Add_With_Neighbours(subnormals.Patterns, bits);
  for (int i = 0; i < 23; ++i) Add_With_Neighbours(subnormals.Patterns, 1U << i);
  Add_With_Neighbours(subnormals.Patterns, 0x007F'FFFF);
  Add_With_Neighbours(subnormals.Patterns, 0x0080'0000);
  families.push_back(subnormals);

  Family powers{"powers of ten and their neighbours", {}};
  for (int k = -45; k <= 38; ++k) {
    Add_With_Neighbours(powers.Patterns, Bits_Of(Parsed("1e" + std::to_string(k))));
  }
  families.push_back(powers);

  Family largest{"the largest finite values", {}};
  Add_With_Neighbours(largest.Patterns, 0x7F7F'FFFD);
  families.push_back(largest);

  // Decimal halves at the rounding position of each format: n5 * 10^e with
  // n of 1, 5, 6, 12, 17 and 18 digits, all nines among them (the carry
  // into a new leading digit); and exact binary halves such as 0.125.
  Family ties{"values near ties", {}};
  std::mt19937_64 random(4251);
  for (const int digits : {1, 2, 5, 6, 7, 12, 13, 17, 18}) {
    for (int e = -46; e <= 38; ++e) {
      std::string nines(static_cast<std::size_t>(digits), '9');
      std::string any = std::to_string(random() % 9 + 1);
      while (any.size() < static_cast<std::size_t>(digits)) any += std::to_string(random() % 10);
      for (const std::string& n : {nines, any}) {
        Add_With_Neighbours(ties.Patterns, Bits_Of(Parsed("0." + n + "5e" + std::to_string(e))));
      }
    }
  }
  for (std::uint32_t odd = 1; odd < 4096; odd += 2) {
    for (int shift = 1; shift <= 12; ++shift) {
      Add_With_Neighbours(ties.Patterns,
                          Bits_Of(static_cast<float>(odd) / static_cast<float>(1 << shift)));
    }
  }
  families.push_back(ties);
  return families;
}

// Checks every format, or `count` of them from `first` on; reports the
// first few differences.
template <class T>
class Comparison {
 public:
  void Check(const char* family, T value, std::size_t first = 0,
             std::size_t count = std::size(Formats)) {
    for (std::size_t i = 0; i < count; ++i) {
      const Format& format = Formats[(first + i) % std::size(Formats)];
      if (Same_Images(value, format, hard_, soft_) || ++failures_ > 10) continue;
      ADD_FAILURE() << family << ": " << Describe(value, format, hard_, soft_);
    }
  }

 private:
  Image_Of<T> hard_, soft_;
  int failures_ = 0;
};

TEST(Extended_Equivalence, EdgeFamiliesGiveTheSameImages) {
  Comparison<float> comparison;
  for (const Family& family : Edge_Families()) {
    for (const std::uint32_t bits : family.Patterns) {
      comparison.Check(family.Name, std::bit_cast<float>(bits));
    }
  }
}

TEST(Extended_Equivalence, StridedSampleGivesTheSameImages) {
  // A prime stride visits every exponent and a spread of significands.
  const std::uint64_t stride = Sanitized ? 65'521 : Sample_Divisor == 1 ? 1'021 : 10'223;
  Comparison<float> comparison;
  for (std::uint64_t pattern = 12'345; pattern < (std::uint64_t{1} << 32); pattern += stride) {
    comparison.Check("strided sample", std::bit_cast<float>(static_cast<std::uint32_t>(pattern)));
  }
}

// Random doubles over every exponent and beside the powers of ten, each in
// three of the formats in turn.
TEST(Extended_Equivalence, RandomDoublesGiveTheSameImages) {
  std::mt19937_64 random(1074);
  Comparison<double> comparison;
  const int count = Sanitized ? 20'000 : 1'000'000 / Sample_Divisor;
  for (int i = 0; i < count; ++i) {
    comparison.Check("random doubles", Random_Double(random), static_cast<std::size_t>(i) * 3, 3);
  }
}

// Random 80-bit patterns: subnormals, pseudo-denormals, the encodings that
// the unit refuses, the top of the range and values beside powers of ten.
TEST(Extended_Equivalence, RandomExtendedPatternsGiveTheSameImages) {
  std::mt19937_64 random(16445);
  Comparison<long double> comparison;
  const int count = Sanitized ? 10'000 : 250'000 / Sample_Divisor;
  for (int i = 0; i < count; ++i) {
    comparison.Check("random 80-bit patterns", Random_Long_Double(random),
                     static_cast<std::size_t>(i) * 3, 3);
  }
}

}  // namespace
