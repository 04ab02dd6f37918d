#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <regex>
#include <span>
#include <string>
#include <utility>
#include <vector>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/integer_fields.hpp>
#include <vesk/textio/real_fields.hpp>

#include "tests/failure_expectations.hpp"
#include "tests/real_reference.hpp"
#include "tests/sink_channel.hpp"
#include "textio/real/extended_value.hpp"
#include "textio/real/real_image.hpp"
#include "textio/runs.hpp"
#if defined(__x86_64__) || defined(__i386__)
#include "textio/real/hardware_extended.hpp"
#endif

namespace vesk::textio {
namespace {

using K = Failure_Kind;
using test::Failure_Of;

constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Smallest = std::numeric_limits<float>::denorm_min();
constexpr float Largest = std::numeric_limits<float>::max();

std::string Image(float v, int fore, int aft, int exp) {
  char buffer[detail::Image_Buffer_Length];
  const int p = Set_Image_Real(v, buffer, 0, fore, aft, exp);
  return std::string(buffer, static_cast<std::size_t>(p));
}

std::string Hex(float v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", std::bit_cast<std::uint32_t>(v));
  return text;
}

struct Field_Case {
  float item;
  int fore, aft, exp;
  const char* image;
};

// The report's two fields, then one of each family: notations, widths that
// grow, rounding half up with its carries, 18 significant digits and the
// zeros after them, zeros, subnormals, the extremes and the special values.
const Field_Case Known_Fields[] = {
    {2.124F, 2, 5, 3, " 2.12400E+00"},
    {2.124F, 3, 6, 6, "  2.124000E+00000"},
    {2.124F, 2, 5, 1, " 2.12400E+0"},
    {2.124F, 2, 0, 3, " 2.1E+00"},
    {2.124F, 2, 0, 0, " 2.1"},
    {2.124F, 2, 5, 0, " 2.12400"},
    {2.124F, 0, 5, 0, "2.12400"},
    {2.124F, 2, 8, 3, " 2.12400007E+00"},
    {2.124F, 2, 8, 0, " 2.12400007"},
    {2.124F, 2, 17, 2, " 2.12400007247924805E+0"},
    {2.124F, 2, 20, 2, " 2.12400007247924805000E+0"},
    {2.124F, 2, 18, 0, " 2.124000072479248050"},
    {-2.124F, 2, 5, 3, "-2.12400E+00"},
    {99.96875F, 2, 2, 3, " 1.00E+02"},
    {99.96875F, 2, 1, 0, "100.0"},
    {9.99995F, 2, 4, 3, " 1.0000E+01"},
    {0.125F, 2, 1, 3, " 1.3E-01"},
    {-0.125F, 2, 1, 3, "-1.3E-01"},
    {0.125F, 2, 2, 0, " 0.13"},
    {0.0F, 2, 5, 3, " 0.00000E+00"},
    {-0.0F, 2, 5, 3, "-0.00000E+00"},
    {0.0F, 2, 0, 0, " 0.0"},
    {-0.0004F, 2, 2, 0, "-0.00"},
    {12345.678F, 2, 2, 0, "12345.68"},
    {1.0F / 3.0F, 2, 8, 3, " 3.33333343E-01"},
    {1.0F / 3.0F, 2, 8, 0, " 0.33333334"},
    {1.0E-38F, 2, 5, 3, " 1.00000E-38"},
    {Smallest, 2, 5, 2, " 1.40130E-45"},
    {Largest, 2, 5, 1, " 3.40282E+38"},
    {1.0E+20F, 2, 2, 0, "100000002004087734000.00"},
    {123456789.0F, 2, 2, 0, "123456792.00"},
    {7.0F, 5, 2, 2, "    7.00E+0"},
    {Inf, 2, 5, 3, "+Inf********"},
    {-Inf, 2, 5, 3, "-Inf********"},
    {NaN, 2, 5, 3, "NaN*********"},
    {Inf, 4, 0, 0, "+Inf*"},
    {NaN, 4, 0, 0, "NaN**"},
    {2.124F, 4, 0, 0, "   2.1"},
};

// More of the same families: the exponent's sign and padding, a sign that
// pushes the field wider, values that round to zero in fixed notation, the
// carry in fixed notation and special values narrower than their text.
const Field_Case Further_Fields[] = {
    {1.0F, 1, 1, 1, "1.0E+0"},
    {1.0F, 0, 1, 4, "1.0E+000"},
    {-1.0F, 0, 1, 3, "-1.0E+00"},
    {-1.0F, 1, 1, 3, "-1.0E+00"},
    {-1.0F, 4, 1, 3, "  -1.0E+00"},
    {1.0E-10F, 2, 2, 2, " 1.00E-10"},
    {1.0E+10F, 2, 2, 5, " 1.00E+0010"},
    {0.0004F, 2, 2, 0, " 0.00"},
    {0.005F, 2, 2, 0, " 0.00"},  // stored just below 0.005
    {0.0051F, 2, 2, 0, " 0.01"},
    {-0.0051F, 0, 2, 0, "-0.01"},
    {0.999F, 2, 2, 0, " 1.00"},
    {9.5F, 0, 0, 0, "9.5"},
    {-9.96F, 2, 1, 0, "-10.0"},
    {0.0F, 3, 2, 1, "  0.00E+0"},
    {-0.0F, 0, 0, 0, "-0.0"},
    {Inf, 0, 0, 0, "+Inf"},
    {-Inf, 1, 1, 0, "-Inf"},
    {-Inf, 1, 1, 1, "-Inf*"},
    {NaN, 0, 0, 1, "NaN"},
    {NaN, 1, 1, 0, "NaN"},
    {-NaN, 2, 5, 3, "NaN*********"},
};

TEST(Set_Image_Real, KnownFields) {
  for (const auto& c : Known_Fields) {
    EXPECT_EQ(Image(c.item, c.fore, c.aft, c.exp), c.image)
        << Hex(c.item) << " Fore " << c.fore << " Aft " << c.aft << " Exp " << c.exp;
  }
}

TEST(Set_Image_Real, FurtherFields) {
  for (const auto& c : Further_Fields) {
    EXPECT_EQ(Image(c.item, c.fore, c.aft, c.exp), c.image)
        << Hex(c.item) << " Fore " << c.fore << " Aft " << c.aft << " Exp " << c.exp;
  }
}

TEST(Set_Image_Real, AppendsAfterTheCursorAndReturnsTheNewOne) {
  char buffer[40];
  std::memset(buffer, '#', sizeof buffer);
  std::memcpy(buffer, "x=", 2);
  const int p = Set_Image_Real(-2.124F, buffer, 2, 2, 5, 3);
  EXPECT_EQ(p, 14);
  EXPECT_EQ(std::string(buffer, 15), "x=-2.12400E+00#");
}

// Fore, Aft and Exp all 255 give the longest images: 767 characters for a
// number in scientific notation, a zero or a special value, 511 for the
// largest value in fixed notation.
TEST(Set_Image_Real, LongestImages) {
  const std::string blanks(254, ' ');
  const std::string exp_zeros(252, '0');
  EXPECT_EQ(Image(2.124F, 255, 255, 255),
            blanks + "2.12400007247924805" + std::string(238, '0') + "E+" + exp_zeros + "00");
  EXPECT_EQ(Image(-Smallest, 255, 255, 255), std::string(253, ' ') + "-1.40129846432481707" +
                                                 std::string(238, '0') + "E-" + exp_zeros + "45");
  EXPECT_EQ(Image(0.0F, 255, 255, 255),
            blanks + "0." + std::string(255, '0') + "E+" + std::string(254, '0'));
  EXPECT_EQ(Image(-Inf, 255, 255, 255), "-Inf" + std::string(763, '*'));
  EXPECT_EQ(Image(NaN, 255, 255, 255).size(), 767U);
  // The bound users size their buffers by is this longest image, no more.
  EXPECT_EQ(Image(2.124F, 255, 255, 255).size(), static_cast<std::size_t>(Max_Real_Image));

  // 39 integer digits, of which the first 18 come from the value.
  EXPECT_EQ(Image(Largest, 255, 255, 0), std::string(216, ' ') + "340282346638528860" +
                                             std::string(21, '0') + "." + std::string(255, '0'));
  EXPECT_EQ(Image(-Largest, 0, 255, 0).size(), 1 + 39 + 1 + 255U);
  // 10^255 times the smallest subnormal has 211 digits, 18 from the value.
  EXPECT_EQ(Image(Smallest, 2, 255, 0),
            " 0." + std::string(44, '0') + "140129846432481707" + std::string(193, '0'));
}

// The builders' moves within one image, in both directions and by every
// length that takes its own branch, against memmove.
TEST(Set_Image_Real, MovesOfCharactersMayOverlapEitherWay) {
  for (int n = 0; n <= 20; ++n) {
    for (int shift = -4; shift <= 4; ++shift) {
      char moved[32], expected[32];
      for (int i = 0; i < 32; ++i) moved[i] = expected[i] = static_cast<char>('a' + i % 26);
      detail::Move_Chars(moved + 6 + shift, moved + 6, n);
      std::memmove(expected + 6 + shift, expected + 6, static_cast<std::size_t>(n));
      EXPECT_EQ(std::string(moved, 32), std::string(expected, 32))
          << n << " characters moved by " << shift;
    }
  }
}

struct String_Case {
  std::size_t length;
  float item;
  int aft, exp;
  const char* contents;  // nullptr: LAYOUT_ERROR
};

// The string form builds with Fore 1 and right-justifies in all of To.
const String_Case String_Fields[] = {
    {12, 2.124F, 5, 3, " 2.12400E+00"}, {11, 2.124F, 5, 3, "2.12400E+00"},
    {10, 2.124F, 5, 3, nullptr},        {12, -2.124F, 5, 3, "-2.12400E+00"},
    {11, -2.124F, 5, 3, nullptr},       {20, 2.124F, 6, 6, "     2.124000E+00000"},
    {12, Inf, 5, 3, " +Inf*******"},    {3, 0.0F, 0, 0, "0.0"},
    {2, 0.0F, 0, 0, nullptr},           {4, -0.0F, 0, 0, "-0.0"},
    {8, 12345.678F, 2, 0, "12345.68"},  {7, 12345.678F, 2, 0, nullptr},
    {0, 0.0F, 0, 0, nullptr},
};

TEST(Put_To_String, RightJustifiesOrRefusesLeavingTheTargetUnchanged) {
  for (const auto& c : String_Fields) {
    std::string target(c.length, '#');
    const auto failure = Failure_Of([&] { Put(std::span<char>(target), c.item, c.aft, c.exp); });
    if (c.contents == nullptr) {
      EXPECT_TRUE(test::Is_Failure_At(failure, K::LAYOUT_ERROR, "real_fields.cpp"));
      EXPECT_EQ(target, std::string(c.length, '#'));
    } else {
      EXPECT_FALSE(failure.has_value()) << c.contents;
      EXPECT_EQ(target, c.contents);
    }
  }
}

// Restores the three settings however the test ends.
class Real_Settings : public ::testing::Test {
 protected:
  void TearDown() override {
    Default_Fore = 2;
    Default_Aft = 5;
    Default_Exp = 3;
  }
};

TEST_F(Real_Settings, AreReadAtEachCall) {
  char target[12];
  Put(target, 2.124F);
  EXPECT_EQ(std::string(target, 12), " 2.12400E+00");
  Default_Aft = 2;
  Default_Exp = 0;
  Put(target, 2.124F);
  EXPECT_EQ(std::string(target, 12), "        2.12");
  Put(target, 2.124F, 1);
  EXPECT_EQ(std::string(target, 12), "         2.1");
  Default_Exp = 1;
  Put(target, 2.124F);
  EXPECT_EQ(std::string(target, 12), "     2.12E+0");
}

TEST(Put_To_String, RefusesAnOutOfRangeWidthBeforeWriting) {
  char target[12] = "unchanged";
  EXPECT_TRUE(test::Is_Failure_At(Failure_Of([&] { Put(target, 1.0F, 256); }), K::CONSTRAINT_ERROR,
                                  "types.hpp", true));
  EXPECT_STREQ(target, "unchanged");
}

using Real_Channel = test::Sink_Channel;

TEST_F(Real_Channel, EachFieldIsOneBlock) {
  Put(file, 2.124F);
  Put(file, 2.124F, 3, 6, 6);
  Put(file, -0.0004F, 0, 2, 0);
  EXPECT_EQ(sink.writes, (std::vector<std::string>{" 2.12400E+00", "  2.124000E+00000", "-0.00"}));
  EXPECT_EQ(Col(file), 35);
}

TEST_F(Real_Channel, OmittedWidthsAreTheSettingsAtTheCall) {
  Default_Fore = 4;
  Default_Exp = 1;
  Put(file, 2.124F);
  Put(file, 2.124F, 1);
  Default_Fore = 2;
  Default_Exp = 3;
  Put(file, 2.124F);
  EXPECT_EQ(sink.writes, (std::vector<std::string>{"   2.12400E+0", "2.12400E+0", " 2.12400E+00"}));
}

TEST_F(Real_Channel, TheCurrentOutputFormReadsTheSelectionAtTheCall) {
  const File_Type previous = Current_Output();
  Set_Output(file);
  Put(2.124F);
  Put(2.124F, 3, 6, 6);
  if (previous) Set_Output(previous);
  EXPECT_EQ(sink.Bytes(), " 2.12400E+00  2.124000E+00000");
}

TEST_F(Real_Channel, AFieldGoesWholeOnTheNextLineOrIsRefused) {
  Set_Line_Length(file, 14);
  Put(file, 2.124F);
  Put(file, 2.124F);
  EXPECT_EQ(sink.Bytes(), " 2.12400E+00\n 2.12400E+00");
  sink.writes.clear();
  EXPECT_TRUE(
      test::Is_Failure_At(Failure_Of([&] { Put(file, 2.124F, 3, 6, 6); }), K::LAYOUT_ERROR));
  EXPECT_TRUE(sink.writes.empty());
}

TEST_F(Real_Channel, AClosedChannelIsRefused) {
  Close(file);
  EXPECT_TRUE(test::Is_Failure_At(Failure_Of([&] { Put(file, 2.124F); }), K::STATUS_ERROR));
}

// A double or a long double has forms of its own, instead of being narrowed
// or taken for an integer or a character; integers and characters keep
// their own forms.
template <class T>
concept Puts_To_Channel = requires(File_Type f, T v) {
  Put(f, v);
};
template <class T>
concept Puts_To_Current = requires(T v) {
  Put(v);
};
template <class T>
concept Puts_To_String = requires(std::span<char> s, T v) {
  Put(s, v);
};

static_assert(Puts_To_Channel<float> && Puts_To_Current<float> && Puts_To_String<float>);
static_assert(Puts_To_Channel<double> && Puts_To_Current<double> && Puts_To_String<double>);
static_assert(Puts_To_Channel<long double> && Puts_To_Current<long double> &&
              Puts_To_String<long double>);
static_assert(Puts_To_Channel<int> && Puts_To_Channel<char> && Puts_To_Current<int>);

TEST_F(Real_Channel, IntegersAndCharactersKeepTheirForms) {
  Put(file, 4251);
  Put(file, 'x');
  Put(file, 7.0F, 1, 1, 0);
  EXPECT_EQ(sink.Bytes(), "       4251x7.0");
}

// The string image is the field that Put writes: to a channel with the same
// widths, and, with Fore 1, into a target as long as the field.
template <typename T>
void Expect_Image_Is_The_Field(File_Type file, test::Sink& sink, T item, int fore, int aft,
                               int exp) {
  SCOPED_TRACE(testing::Message() << static_cast<long double>(item) << " " << fore << " " << aft
                                  << " " << exp);
  const std::string image = textio::Image(item, fore, aft, exp);
  Put(file, item, fore, aft, exp);
  EXPECT_EQ(std::exchange(sink.writes, {}), std::vector<std::string>{image});
  if (fore != 1) return;
  std::string to(image.size(), '*');
  Put(std::span<char>(to.data(), to.size()), item, aft, exp);
  EXPECT_EQ(to, image);
}

TEST_F(Real_Channel, ImageIsTheFieldThatPutWrites) {
  for (const Field_Case& c : Known_Fields) {
    EXPECT_EQ(textio::Image(c.item, c.fore, c.aft, c.exp), c.image);
    Expect_Image_Is_The_Field(file, sink, c.item, c.fore, c.aft, c.exp);
    Expect_Image_Is_The_Field(file, sink, c.item, 1, c.aft, c.exp);
  }
  struct Widths {
    int fore, aft, exp;
  };
  // The longest images of each type among them: 767 characters, and the
  // fixed images of the largest values with Aft 255.
  const Widths widths[] = {{2, 5, 3}, {1, 0, 0},       {1, 17, 2},
                           {4, 2, 0}, {255, 255, 255}, {1, 255, 0}};
  for (const Widths& w : widths) {
    for (double v :
         {2.124, -0.0, 1e300, -std::numeric_limits<double>::max(),
          std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN()})
      Expect_Image_Is_The_Field(file, sink, v, w.fore, w.aft, w.exp);
    for (long double v : {2.124L, -std::numeric_limits<long double>::max(),
                          std::numeric_limits<long double>::min()})
      Expect_Image_Is_The_Field(file, sink, v, w.fore, w.aft, w.exp);
  }
  // The longest image of all, where long double is the 80-bit format (a wider
  // one's largest value is past that range, and written as an infinity).
  if constexpr (std::numeric_limits<long double>::digits == 64) {
    EXPECT_EQ(textio::Image(-std::numeric_limits<long double>::max(), 1, 255, 0).size(),
              static_cast<std::size_t>(Max_Long_Double_Image));
  }
}

TEST_F(Real_Settings, TheImageTakesThemAtTheCall) {
  EXPECT_EQ(textio::Image(2.124F), " 2.12400E+00");
  EXPECT_EQ(textio::Image(2.124), " 2.12400E+00");
  Default_Aft = 2;
  Default_Exp = 0;
  EXPECT_EQ(textio::Image(2.124L), " 2.12");
  EXPECT_EQ(textio::Image(2.124, 4), "   2.12");
  EXPECT_TRUE(test::Is_Failure_At(Failure_Of([] { (void)textio::Image(1.0, 1, 256); }),
                                  K::CONSTRAINT_ERROR, "types.hpp", true));
}

// The builder against the independent model of the same steps, over random
// bit patterns (every exponent, subnormals, both signs) and random widths,
// then over the neighbours of every power of ten, where a rounded product
// can fall on either side of a power.
TEST(Set_Image_Real, AgreesWithTheReferenceModel) {
  std::mt19937_64 random(20261220);
  auto check = [](float v, int fore, int aft, int exp) {
    const std::string image = Image(v, fore, aft, exp);
    const std::string expected = test::Reference_Image(v, fore, aft, exp);
    if (image != expected) {
      ADD_FAILURE() << Hex(v) << " Fore " << fore << " Aft " << aft << " Exp " << exp
                    << "\n  got      \"" << image << "\"\n  expected \"" << expected << "\"";
      return false;
    }
    return true;
  };
  for (int i = 0; i < 200'000; ++i) {
    const std::uint64_t r = random();
    const float v = std::bit_cast<float>(static_cast<std::uint32_t>(r));
    int fore = static_cast<int>((r >> 32) % 6);
    int aft = static_cast<int>((r >> 40) % 24);
    int exp = static_cast<int>((r >> 48) % 5);
    if ((r >> 56) % 8 == 0) {  // the whole range of each width
      fore = static_cast<int>((r >> 32) % 256);
      aft = static_cast<int>((r >> 40) % 256);
      exp = (r >> 63) != 0 ? 0 : static_cast<int>((r >> 48) % 256);
    }
    if (!check(v, fore, aft, exp)) return;
  }
  for (int n = -45; n <= 38; ++n) {
    const float power = std::strtof(("1e" + std::to_string(n)).c_str(), nullptr);
    const auto bits = std::bit_cast<std::uint32_t>(power);
    for (std::uint32_t b = bits - 20; b <= bits + 20; ++b) {
      const float v = std::bit_cast<float>(b);
      if (!std::isfinite(v)) continue;
      for (int aft = 0; aft <= 18; ++aft) {
        if (!check(v, 2, aft, 2)) return;
      }
      for (int aft : {0, 1, 2, 5, 17, 18, 22, 23, 45, 255}) {
        if (!check(v, 2, aft, 0)) return;
      }
    }
  }
}

// Arithmetic that never reaches the target, to drive the normalisation's
// scale guard.
template <bool Always_Below>
struct Runaway {
  static void Set_Mode() noexcept {}
  static Runaway Of(float) noexcept { return {}; }
  static Runaway Of(double) noexcept { return {}; }
  static Runaway Of(const detail::Extended_Value&) noexcept { return {}; }
  Runaway Times_Power(int) const noexcept { return {}; }
  Runaway Over_Power(int) const noexcept { return {}; }
  Runaway Plus_Half() const noexcept { return {}; }
  bool Below_Power(int) const noexcept { return Always_Below; }
  std::uint64_t Truncated() const noexcept { return 0; }
};

TEST(Adjust_Scale, TheScaleGuardRaisesConstraintError) {
  EXPECT_TRUE(test::Is_Failure_At(Failure_Of([] { detail::Adjust_Scale(Runaway<true>{}, 0, 6); }),
                                  K::CONSTRAINT_ERROR, "real_image.hpp"));
  EXPECT_TRUE(test::Is_Failure_At(Failure_Of([] { detail::Adjust_Scale(Runaway<false>{}, 0, 6); }),
                                  K::CONSTRAINT_ERROR, "real_image.hpp"));
  char buffer[detail::Image_Buffer_Length];
  EXPECT_TRUE(test::Is_Failure_At(
      Failure_Of([&] { detail::Build_Real_Image<Runaway<true>>(1.0F, buffer, 0, 2, 5, 3); }),
      K::CONSTRAINT_ERROR, "real_image.hpp"));
  EXPECT_TRUE(test::Is_Failure_At(
      Failure_Of([&] { detail::Build_Real_Image<Runaway<false>>(1.0F, buffer, 0, 2, 5, 0); }),
      K::CONSTRAINT_ERROR, "real_image.hpp"));
}

#if defined(__x86_64__) || defined(__i386__)

std::uint16_t Control_Word() {
  std::uint16_t word;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}

void Load_Control_Word(std::uint16_t word) {
  __asm__ volatile("fldcw %0" : : "m"(word));
}

// Whatever mode the unit was left in, the builder computes with a 64-bit
// significand and rounding to nearest, and gives the caller's mode back.
TEST(Hardware_Extended, TheBuilderSetsTheUnitsModeAndRestoresTheCallers) {
  const std::uint16_t saved = Control_Word();
  // 24-bit significand toward zero; 53-bit to nearest; 24-bit downward.
  for (std::uint16_t mode : {std::uint16_t{0x0C7F}, std::uint16_t{0x027F}, std::uint16_t{0x047F}}) {
    Load_Control_Word(mode);
    char buffer[detail::Image_Buffer_Length];
    const int p = detail::Build_Real_Image<detail::Hardware_Extended>(2.124F, buffer, 0, 2, 17, 2);
    const std::uint16_t after = Control_Word();
    Load_Control_Word(saved);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(p)), " 2.12400007247924805E+0")
        << std::hex << mode;
    EXPECT_EQ(after, mode);
  }
}

// The normalisation's shortcut rests on this: no single-precision value but
// the exact powers 1 .. 10^10 lies within 2^-33 (relative) of a power of
// ten, so products within 2^-59 of the value times a power of ten fall on the
// same side of every power as the exact ones. Only a power's two nearest
// floats can come near it; the long double powers here are within 2^-58.
TEST(Decimal_Exponent_Hint, NoValueComesNearAPowerOfTen) {
  detail::Hardware_Extended::Set_Mode();
  for (int n = -45; n <= 39; ++n) {
    long double power = 1.0L;
    int e = n < 0 ? -n : n;
    for (; e >= 22; e -= 22) power *= 1e22L;
    for (; e > 0; --e) power *= 10.0L;
    if (n < 0) power = 1.0L / power;
    const float nearest = static_cast<float>(power);
    for (float v : {std::nextafter(nearest, 0.0F), nearest, std::nextafter(nearest, Inf)}) {
      if (v == 0.0F || !std::isfinite(v)) continue;
      if (static_cast<long double>(v) == power && n >= 0 && n <= 10) {
        EXPECT_EQ(detail::Decimal_Exponent_Hint(v), detail::No_Hint) << n;
        continue;
      }
      const long double distance = (static_cast<long double>(v) - power) / power;
      EXPECT_GT(distance < 0 ? -distance : distance, 0x1p-33L) << Hex(v) << " near 1e" << n;
      EXPECT_EQ(detail::Decimal_Exponent_Hint(v), v > power ? n : n - 1) << Hex(v);
      EXPECT_EQ(detail::Decimal_Exponent_Hint(-v), v > power ? n : n - 1) << Hex(v);
    }
  }
}

test::Reference_Extended As_Reference(detail::Hardware_Extended x) {
  const long double v = x.Value();
  unsigned char bytes[sizeof v];
  std::memcpy(bytes, &v, sizeof bytes);
  test::Reference_Extended r{};
  std::uint16_t sign_exponent;
  std::memcpy(&r.Significand, bytes, 8);
  std::memcpy(&sign_exponent, bytes + 8, 2);
  r.Exponent = (sign_exponent & 0x7FFF) - 16383 - 63;
  return r;
}

// Each operation of the unit against the model's exact integer arithmetic,
// on working values like the builder's: a float times or over powers of ten.
TEST(Hardware_Extended, EachOperationRoundsLikeTheModel) {
  using H = detail::Hardware_Extended;
  using R = test::Reference_Extended;
  H::Set_Mode();
  std::mt19937_64 random(7);
  for (int i = 0; i < 100'000; ++i) {
    const std::uint64_t r = random();
    const float v = std::bit_cast<float>(static_cast<std::uint32_t>(r) & 0x7F7F'FFFFU);
    if (v == 0.0F) continue;
    H h = H::Of(v);
    R m = R::Of(v);
    ASSERT_EQ(As_Reference(h), m) << Hex(v);
    // A few steps up or down first, as the builder's coarse steps do.
    for (int step = 0; step < static_cast<int>((r >> 32) % 3); ++step) {
      const bool up = ((r >> (40 + step)) & 1) != 0;
      h = up ? h.Times_Power(22) : h.Over_Power(22);
      m = up ? m.Times_Power(22) : m.Over_Power(22);
    }
    const int k = static_cast<int>((r >> 48) % 23);
    ASSERT_EQ(As_Reference(h.Times_Power(k)), m.Times_Power(k)) << Hex(v) << " times 10^" << k;
    ASSERT_EQ(As_Reference(h.Over_Power(k)), m.Over_Power(k)) << Hex(v) << " over 10^" << k;
    ASSERT_EQ(As_Reference(h.Plus_Half()), m.Plus_Half()) << Hex(v);
    ASSERT_EQ(h.Below_Power(k), m.Below_Power(k)) << Hex(v) << " below 10^" << k;
    const H scaled = h.Times_Power(k);
    if (scaled.Below_Power(18)) {
      ASSERT_EQ(scaled.Truncated(), m.Times_Power(k).Truncated()) << Hex(v);
    }
  }
  // Truncation beside integers and halves, where rounding to nearest first
  // must be undone.
  for (float v : {0.25F, 0.5F, 0.75F, 1.0F, 1.5F, 2.5F, 3.5F, 0.49999997F, 0.50000006F, 0.99999994F,
                  16777215.0F, 16777216.0F, 9.999999E17F, Smallest}) {
    for (int k = 0; k <= 18; ++k) {
      const H x = H::Of(v).Times_Power(k);
      if (!x.Below_Power(18)) break;
      EXPECT_EQ(x.Truncated(), R::Of(v).Times_Power(k).Truncated()) << Hex(v) << " times 10^" << k;
      EXPECT_EQ(x.Plus_Half().Truncated(), R::Of(v).Times_Power(k).Plus_Half().Truncated())
          << Hex(v) << " times 10^" << k << " plus one half";
    }
  }
  // The top of the range below 2^63, by 64-bit significands (all ones is
  // 2^63 - 1/2, which rounds to nearest out of the unit's integers).
  for (const std::uint64_t significand :
       {~std::uint64_t{0}, ~std::uint64_t{1}, ~std::uint64_t{2}, std::uint64_t{1} << 63}) {
    const detail::Extended_Value e{significand, detail::Extended_Bias + 62, false};
    EXPECT_EQ(H::Of(e).Truncated(), significand >> 1) << std::hex << significand;
  }
}

#endif

}  // namespace
}  // namespace vesk::textio
