/*
 * Checks how integers turn into text fields, whether written to a channel, put into a character
 * target, returned as a string or appended at a cursor in a buffer. Tables of chosen values pin
 * exact fields, and seeded random runs compare the library with Integer_Field, which takes its
 * digits from std::to_chars. The channel tests share a fixture: a field goes to its channel, the
 * sink records each write as one string, and Take hands over what was recorded and empties the
 * record. The default width and base outlive a test, so the fixture puts them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <regex>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/channel.hpp>
#include <vesk/textio/integer_fields.hpp>
#include <vesk/textio/integer_images.hpp>
#include <vesk/textio/real_fields.hpp>

#include "tests/failure_expectations.hpp"
#include "tests/integer_reference.hpp"
#include "tests/sink_channel.hpp"

namespace vesk::textio {
namespace {

using test::Integer_Field;

using K = Failure_Kind;
// The lowest value is the hard one: its magnitude, 2147483648, is one more than the type holds, so
// a plain signed negation on the way to its digits would overflow.
constexpr std::int32_t Min32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Max32 = std::numeric_limits<std::int32_t>::max();
// In base 2 this value has a 68-character image: the sign, "2#", 64 digits and the closing "#".
constexpr std::int64_t Min64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t Max64 = std::numeric_limits<std::int64_t>::max();

using test::Failure_Of;

// The settings go back to their defaults after each test.
class Integer_Channel : public test::Sink_Channel {
 protected:
  // GoogleTest runs this even when an ASSERT has ended the test body early, so a test may change
  // the settings and leave them changed.
  void TearDown() override {
    Sink_Channel::TearDown();
    // Eleven places are just enough for any 32-bit value in decimal, as -2147483648 takes all of
    // them.
    Default_Width = 11;
    Default_Base = 10;
  }
};

// The count must not be negative: the cast would turn it into a huge length, which std::string
// refuses by throwing.
std::string Blanks(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}

// One row of a table: the arguments of a Put and the exact field it must give. The item has 64
// bits so that both tables can share the type.
struct Field_Case {
  std::int64_t item;
  // A minimum, not a limit: 4251 in width 3 still comes out as "4251", and width 0 gives the bare
  // image.
  int width;
  // Base 10 gives plain digits; another base is spelled out around them, as in "7#15252#", and
  // those extra characters count towards the width.
  int base;
  std::string field;
};

// Fields of values that fit in 32 bits: both widths must give them.
const std::vector<Field_Case> Fields32 = {
    // The demonstration report's seven calls.
    {4251, 11, 10, "       4251"},
    {4251, 3, 10, "4251"},
    {4251, 16, 10, Blanks(12) + "4251"},
    {4251, 10, 10, "      4251"},
    {4251, 10, 7, "  7#15252#"},
    {4251, 10, 12, "  12#2563#"},
    // Width 0, negatives, widths below the image, based extremes.
    {4251, 0, 10, "4251"},
    {-4251, 8, 10, "   -4251"},
    {-4251, 3, 10, "-4251"},
    {-4251, 5, 10, "-4251"},
    {-4251, 0, 10, "-4251"},
    {4251, 0, 16, "16#109B#"},
    {-4251, 12, 16, "   -16#109B#"},
    {-4251, 9, 16, "-16#109B#"},
    {-4251, 1, 16, "-16#109B#"},
    {0, 0, 10, "0"},
    {0, 1, 10, "0"},
    {0, 5, 2, " 2#0#"},
    {0, 0, 16, "16#0#"},
    {-1, 0, 10, "-1"},
    {-1, 3, 2, "-2#1#"},
    {9, 0, 10, "9"},
    {10, 0, 10, "10"},
    {99, 0, 10, "99"},
    {100, 0, 10, "100"},
    {1000000000, 0, 10, "1000000000"},
    {Max32, 11, 10, " 2147483647"},
    {Min32, 11, 10, "-2147483648"},
    {Min32, 0, 10, "-2147483648"},
    {Min32, 0, 16, "-16#80000000#"},
    {Max32, 0, 16, "16#7FFFFFFF#"},
    {Max32, 0, 8, "8#17777777777#"},
    {Min32, 0, 2, "-2#1" + std::string(31, '0') + "#"},
    {Max32, 0, 2, "2#" + std::string(31, '1') + "#"},
    {Min32, 0, 3, "-3#12112122212110202102#"},
    {255, 0, 16, "16#FF#"},
    {35, 0, 11, "11#32#"},
    {4251, 255, 10, Blanks(251) + "4251"},
    {Min32, 255, 2, Blanks(255 - 36) + "-2#1" + std::string(31, '0') + "#"},
};

// Fields of values that need 64 bits.
const std::vector<Field_Case> Fields64 = {
    {Max64, 0, 10, "9223372036854775807"},
    {Min64, 0, 10, "-9223372036854775808"},
    {Min64, 21, 10, " -9223372036854775808"},
    {Min64, 0, 16, "-16#8000000000000000#"},
    {Max64, 0, 16, "16#7FFFFFFFFFFFFFFF#"},
    {Min64, 0, 2, "-2#1" + std::string(63, '0') + "#"},
    {Max64, 0, 2, "2#" + std::string(63, '1') + "#"},
    {Min64, 70, 2, "  -2#1" + std::string(63, '0') + "#"},
    {Max64, 0, 3, "3#2021110011022210012102010021220101220221#"},
    {std::int64_t{1} << 32, 12, 10, "  4294967296"},
    {-(std::int64_t{1} << 32), 0, 16, "-16#100000000#"},
    {5000000000000000000, 0, 10, "5000000000000000000"},
};

std::string Label(const Field_Case& c) {
  return std::to_string(c.item) + " width " + std::to_string(c.width) + " base " +
         std::to_string(c.base);
}

// The sink keeps every write apart, so a field sent in two pieces, such as its blanks and then its
// digits, would fail here even though the joined text is right.
TEST_F(Integer_Channel, FieldReachesTheChannelInOneWrite) {
  for (const auto& c : Fields32) {
    // The cast loses nothing, because every row of this table fits in 32 bits; the next call sends
    // the same value through the 64-bit form.
    Put(file, static_cast<std::int32_t>(c.item), c.width, c.base);
    Put(file, c.item, c.width, c.base);
    EXPECT_EQ(Take(), (std::vector<std::string>{c.field, c.field})) << Label(c);
  }
  for (const auto& c : Fields64) {
    Put(file, c.item, c.width, c.base);
    EXPECT_EQ(Take(), std::vector<std::string>{c.field}) << Label(c);
  }
}

TEST_F(Integer_Channel, CurrentOutputFormsWriteToTheSelectedChannel) {
  Set_Output(file);
  // With no width given the default of 11 applies, so four digits get seven blanks before them.
  Put(4251);
  Put(-4251, 12, 16);
  Put(Min64, 0, 16);
  EXPECT_EQ(Take(),
            (std::vector<std::string>{"       4251", "   -16#109B#", "-16#8000000000000000#"}));
}

// Changes a setting between calls and expects the very next call to follow it, in the channel,
// current-output and string forms alike. A default captured once would keep giving the earlier
// width or base.
TEST_F(Integer_Channel, DefaultsAreReadWhenEachCallIsMade) {
  Set_Output(file);
  Default_Width = 6;
  Put(file, 42);
  Put(42LL);
  Default_Base = 16;
  // Width 6 and base 16 now both come from the settings, and "16#FF#" fills the six places
  // exactly, so no blank appears.
  Put(file, 255);
  Put(255, 0);
  Put(std::int64_t{255}, 0);
  char to[8];
  // The string form takes its width from the target, not from Default_Width: eight places less six
  // characters leave two blanks. Only the base comes from the settings.
  Put(to, 255);
  Default_Width = 11;
  Default_Base = 10;
  Put(42);
  EXPECT_EQ(Take(), (std::vector<std::string>{"    42", "    42", "16#FF#", "16#FF#", "16#FF#",
                                              Blanks(9) + "42"}));
  EXPECT_EQ(std::string(to, sizeof to), "  16#FF#");
}

TEST_F(Integer_Channel, FieldThatDoesNotFitTheLineStartsANewOne) {
  // Handed over whole: the channel moves the field, it never splits it.
  Set_Line_Length(file, 10);
  // The first field uses 8 of the 10 columns. The second needs 8 and finds 2, so a line end must
  // come before it.
  Put(file, 4251, 8);
  Put(file, 4251, 8);
  std::string bytes;
  // The writes are joined because only the resulting bytes matter here, not how the line end and
  // the field are divided among writes.
  for (const auto& w : Take()) bytes += w;
  EXPECT_EQ(bytes, "    4251\n    4251");
  // A field of 11 is longer than a whole line of 10, so a new line could not help. The call must
  // fail without having written even the line end.
  EXPECT_TRUE(test::Is_Failure_At(Failure_Of([&] { Put(file, 4251, 11); }), K::LAYOUT_ERROR));
  EXPECT_TRUE(Take().empty());
}

TEST_F(Integer_Channel, ChannelFailuresPassThrough) {
  // A default-constructed File_Type stands for no open channel, and the failure for that must come
  // out of Put unchanged.
  EXPECT_TRUE(test::Is_Failure_At(Failure_Of([] { Put(File_Type(), 4251); }), K::STATUS_ERROR));
  // This program creates no standard channels, so no output is selected.
  EXPECT_TRUE(test::Is_Failure_At(Failure_Of([] { Put(std::int64_t{4251}); }), K::STATUS_ERROR));
}

// The failure is expected from types.hpp rather than integer_fields.cpp, which places the range
// check where the width and base values are made, ahead of any formatting.
TEST_F(Integer_Channel, WidthAndBaseOutOfRangeFailBeforeAnythingIsWritten) {
  // The calls are plain function pointers, which lambdas without captures convert to, so the
  // channel has to be passed in as an argument.
  struct Bad {
    const char* what;
    void (*call)(File_Type);
  };
  const Bad cases[] = {
      {"width 256", [](File_Type f) { Put(f, 1, 256); }},
      {"width -1", [](File_Type f) { Put(f, 1, -1); }},
      {"base 1", [](File_Type f) { Put(f, 1, 5, 1); }},
      {"base 17", [](File_Type f) { Put(f, std::int64_t{1}, 5, 17); }},
      {"base 0",
       [](File_Type) {
         char to[4];
         // The string form has no width parameter, so the third argument here is the base. The
         // channel is not used in this row.
         Put(to, 1, Number_Base{0});
       }},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(test::Is_Failure_At(Failure_Of([&] { c.call(file); }), K::CONSTRAINT_ERROR,
                                    "types.hpp", true))
        << c.what;
  }
  // One look after the loop covers every row, since nothing was taken from the sink in between.
  EXPECT_TRUE(Take().empty());
}

// The requires block is never run; it stops the build if one of these calls matches no overload or
// is ambiguous. The calls after it run and show by their output which overload was picked.
TEST_F(Integer_Channel, OverloadsPickIntegersCharactersAndReals) {
  static_assert(requires(File_Type f, std::span<char> to) {
    Put(f, 1);
    Put(f, 1L);
    Put(f, 1LL);
    Put(f, std::int32_t{1});
    Put(f, std::int64_t{1});
    Put(f, short{1});
    Put(f, 1, 5);
    Put(f, 1L, 5, 16);
    Put(1);
    Put(1L);
    Put(1LL, 5);
    // A literal 0 is also a null pointer constant, so it can match parameters that a literal 1
    // cannot.
    Put(0, 5);
    Put(to, 1);
    Put(to, 1L);
    Put(to, 1LL, Number_Base{16});
    Put(f, 'a');
    Put('a');
    Put(f, 1.5f);
    Put(f, 1.5f, 2, 3, 0);
    Put(to, 1.5f);
  });
  // A character must arrive as "A"; taken for an integer it would come out as its code, padded to
  // the default width.
  Put(file, 'A');
  Put(file, 0, 5);
  Put(file, 7L, 3);
  Put(file, 7LL, 3);
  Put(file, std::int64_t{-7}, 3);
  Put(file, std::int32_t{-7}, 3);
  Put(file, short{7}, 3);
  Put(file, 7, 3, 16);
  EXPECT_EQ(Take(),
            (std::vector<std::string>{"A", "    0", "  7", "  7", " -7", " -7", "  7", "16#7#"}));
}

// A type satisfies this only when all three forms accept it with a single value: current output,
// channel and string.
template <typename T>
concept Puttable = requires(T v, File_Type f, std::span<char> to) {
  Put(v);
  Put(f, v);
  Put(to, v);
};
// The wide character types are no numbers; char is a character. A bool is
// written as TRUE or FALSE, never as a number (Compile.BoolBase).
static_assert(!Puttable<char8_t> && !Puttable<char16_t> && !Puttable<char32_t> &&
              !Puttable<wchar_t>);

// Every integer type picks exactly one form, without narrowing: its extreme
// values come out whole, in decimal and in base 16.
TEST_F(Integer_Channel, EveryIntegerTypeWritesItsWholeValue) {
  // The lambda has no parameter to deduce T from, hence the operator()<T>() calls below. Each call
  // adds four writes in a fixed order: lowest and highest in decimal, then highest and lowest in
  // base 16.
  auto extremes = [&]<typename T>() {
    using L = std::numeric_limits<T>;
    static_assert(Puttable<T>);
    Put(file, L::min(), 0);
    Put(file, L::max(), 0);
    Put(file, L::max(), 0, 16);
    Put(file, L::min(), 0, 16);
  };
  // The images follow the order in which the lambda writes them, with the highest value before the
  // lowest in base 16.
  struct Row {
    const char* type;
    std::vector<std::string> images;
  };
  const std::vector<std::string> signed_32 = {"-2147483648", "2147483647", "16#7FFFFFFF#",
                                              "-16#80000000#"};
  const std::vector<std::string> unsigned_32 = {"0", "4294967295", "16#FFFFFFFF#", "16#0#"};
  const std::vector<std::string> signed_64 = {"-9223372036854775808", "9223372036854775807",
                                              "16#7FFFFFFFFFFFFFFF#", "-16#8000000000000000#"};
  const std::vector<std::string> unsigned_64 = {"0", "18446744073709551615", "16#FFFFFFFFFFFFFFFF#",
                                                "16#0#"};
  // long is 32 bits wide on 32-bit targets (i686) and on Windows, 64 elsewhere.
  static_assert(sizeof(long) == 4 || sizeof(long) == 8);
  // Picks the expected images for long and unsigned long, so that one table serves both sizes;
  // with a 4-byte long they are the same as for int and unsigned.
  constexpr bool long_64 = sizeof(long) == 8;
  // The rows must stay in the order of the calls below, because a group of four writes is matched
  // to its row by position alone.
  const Row rows[] = {
      {"signed char", {"-128", "127", "16#7F#", "-16#80#"}},
      {"unsigned char", {"0", "255", "16#FF#", "16#0#"}},
      {"short", {"-32768", "32767", "16#7FFF#", "-16#8000#"}},
      {"unsigned short", {"0", "65535", "16#FFFF#", "16#0#"}},
      {"int", signed_32},
      {"unsigned", unsigned_32},
      {"long", long_64 ? signed_64 : signed_32},
      {"unsigned long", long_64 ? unsigned_64 : unsigned_32},
      {"long long", signed_64},
      {"unsigned long long", unsigned_64},
  };
  extremes.operator()<signed char>();
  extremes.operator()<unsigned char>();
  extremes.operator()<short>();
  extremes.operator()<unsigned short>();
  extremes.operator()<int>();
  extremes.operator()<unsigned>();
  extremes.operator()<long>();
  extremes.operator()<unsigned long>();
  extremes.operator()<long long>();
  extremes.operator()<unsigned long long>();
  const std::vector<std::string> written = Take();
  // This has to be an ASSERT: the loop cuts four writes per row out of the list and would run past
  // its end if some were missing. Ten types make 40 writes.
  ASSERT_EQ(written.size(), 4 * std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].type);
    EXPECT_EQ(std::vector<std::string>(written.begin() + 4 * i, written.begin() + 4 * i + 4),
              rows[i].images);
  }
  // The string form too, for the unsigned ones: 4294967295 fills ten places.
  char to[12];
  // "16#FFFFFFFF#" is exactly 12 characters, so it fills the target; the next Put must then
  // overwrite all of them, ten with blanks.
  Put(std::span<char>(to), 4294967295u, Number_Base{16});
  EXPECT_EQ(std::string(to, sizeof to), "16#FFFFFFFF#");
  Put(std::span<char>(to), std::uint64_t{42});
  EXPECT_EQ(std::string(to, sizeof to), "          42");
}

// Puts a value in a target that starts filled with '*'; the target as it is
// afterwards, and the failure if there was one.
template <typename V>
std::pair<std::string, std::optional<Failure>> Into(std::size_t length, V item,
                                                    Number_Base base = 10) {
  // No integer image contains '*', so every place the call did not write stays visible in the
  // result.
  std::string to(length, '*');
  // Failure_Of catches what Put raises, which lets the caller look at the target after a failure
  // too.
  auto f = Failure_Of([&] { Put(std::span<char>(to.data(), to.size()), item, base); });
  return {to, f};
}

// Lengths of 256 and 300 show that a target may be longer than 255, although a channel Put refuses
// a width of 256.
TEST(Integer_String_Form, FillsTheWholeTargetRightJustified) {
  struct Case {
    std::size_t length;
    std::int64_t item;
    int base;
    std::string target;
  };
  const Case cases[] = {
      {6, 4251, 10, "  4251"},
      {10, 4251, 16, "  16#109B#"},
      {4, 4251, 10, "4251"},
      {5, -4251, 10, "-4251"},
      {8, -4251, 10, "   -4251"},
      {9, -4251, 16, "-16#109B#"},
      {1, 0, 10, "0"},
      {11, Min32, 10, "-2147483648"},
      {36, Min32, 2, "-2#1" + std::string(31, '0') + "#"},
      {255, 4251, 10, Blanks(251) + "4251"},
      {256, -4251, 10, Blanks(251) + "-4251"},
      {300, 4251, 10, Blanks(296) + "4251"},
      {300, Min32, 2, Blanks(264) + "-2#1" + std::string(31, '0') + "#"},
  };
  for (const auto& c : cases) {
    const auto [to32, f32] = Into(c.length, static_cast<std::int32_t>(c.item), c.base);
    EXPECT_FALSE(f32.has_value()) << c.item;
    EXPECT_EQ(to32, c.target);
    const auto [to64, f64] = Into(c.length, c.item, c.base);
    EXPECT_FALSE(f64.has_value()) << c.item;
    EXPECT_EQ(to64, c.target);
  }
  // The image takes 68 of the 300 places, which leaves 232 blanks.
  const auto [to, f] = Into(300, Min64, 2);
  EXPECT_FALSE(f.has_value());
  EXPECT_EQ(to, Blanks(232) + "-2#1" + std::string(63, '0') + "#");
}

// Most lengths are one short of the image, such as 7 for "16#109B#", where an error of one in the
// length check would show. The asterisks prove that the check comes before the first character is
// stored.
TEST(Integer_String_Form, ImageLongerThanTheTargetLeavesItUnchanged) {
  struct Case {
    std::size_t length;
    std::int64_t item;
    int base;
  };
  const Case cases[] = {
      {0, 4251, 10}, {0, 0, 10},     {0, -1, 2},      {3, 4251, 10},  {4, -4251, 10},
      {7, 4251, 16}, {8, -4251, 16}, {10, Min32, 10}, {35, Min32, 2},
  };
  for (const auto& c : cases) {
    // Runs each row through the 32-bit and the 64-bit overload; the items all fit in 32 bits.
    for (const bool wide : {false, true}) {
      const auto [to, f] = wide ? Into(c.length, c.item, c.base)
                                : Into(c.length, static_cast<std::int32_t>(c.item), c.base);
      EXPECT_TRUE(test::Is_Failure_At(f, K::LAYOUT_ERROR, "integer_fields.cpp"))
          << c.item << " in " << c.length;
      EXPECT_EQ(to, std::string(c.length, '*'));
    }
  }
  // This value has 19 digits and a sign, so 19 places are one too few.
  const auto [to, f] = Into(19, Min64, 10);
  EXPECT_TRUE(test::Is_Failure_At(f, K::LAYOUT_ERROR, "integer_fields.cpp"));
  EXPECT_EQ(to, std::string(19, '*'));
}

// Max_Integer_Image is the longest image of any value in any base: a target
// of that many characters holds the longest, one fewer does not.
TEST(Integer_String_Form, MaxIntegerImageIsTheLongestImage) {
  std::size_t longest = 0;
  // The extremes are enough, because for a given sign and base the image only grows with the
  // magnitude. Width 0 keeps blanks out of the lengths measured.
  for (int base = 2; base <= 16; ++base) {
    for (const std::int64_t v : {Min64, Max64, std::int64_t{Min32}, std::int64_t{Max32},
                                 std::int64_t{-1}, std::int64_t{0}})
      longest = std::max(
          {longest, Image(v, 0, base).size(), Image(static_cast<std::int32_t>(v), 0, base).size()});
    // The largest unsigned value has 64 binary digits as well but no sign, so its 67 characters
    // stay one below the longest signed image.
    for (const std::uint64_t u : {std::numeric_limits<std::uint64_t>::max(), std::uint64_t{0}})
      longest = std::max({longest, Image(u, 0, base).size(),
                          Image(static_cast<std::uint32_t>(u), 0, base).size()});
  }
  EXPECT_EQ(longest, static_cast<std::size_t>(Max_Integer_Image));
  const auto [to, f] = Into(Max_Integer_Image, Min64, 2);
  EXPECT_FALSE(f);
  EXPECT_EQ(to, "-2#1" + std::string(63, '0') + "#");
  EXPECT_TRUE(test::Is_Failure_At(Into(Max_Integer_Image - 1, Min64, 2).second, K::LAYOUT_ERROR));
}

// Each builder starts at the cursor it is given and returns the position after its last character,
// so the calls chain: "-4251" moves it from 0 to 5, "7" to 6, and the field of width 12 to 18.
TEST(Integer_Builders, AppendAfterTheCursorAndReturnIt) {
  char s[300];
  std::memset(s, '*', sizeof s);
  int p = Set_Image_Integer(-4251, s, 0);
  p = Set_Image_Unsigned(7, s, p);
  p = Set_Image_Width_Unsigned(4294967295u, 12, s, p);
  p = Set_Image_Based_Unsigned(4294967295u, 16, 0, s, p);
  p = Set_Image_Width_Integer(0, 0, s, p);
  // In the based builders the base comes before the width. Here "-2#1#" has five characters, so
  // width 6 adds one blank.
  p = Set_Image_Based_Integer(-1, 2, 6, s, p);
  p = Set_Image_Long_Long_Unsigned(18446744073709551615u, s, p);
  p = Set_Image_Width_Long_Long_Unsigned(0, 2, s, p);
  p = Set_Image_Based_Long_Long_Unsigned(18446744073709551615u, 16, 0, s, p);
  p = Set_Image_Long_Long_Integer(-1, s, p);
  p = Set_Image_Width_Long_Long_Integer(5, 3, s, p);
  p = Set_Image_Based_Long_Long_Integer(-255, 16, 8, s, p);
  const std::string expected =
      "-4251"
      "7"
      "  4294967295"
      "16#FFFFFFFF#"
      "0"
      " -2#1#"
      "18446744073709551615"
      " 0"
      "16#FFFFFFFFFFFFFFFF#"
      "-1"
      "  5"
      " -16#FF#";
  // An ASSERT, because the cursor serves as a length and an index in the next two lines.
  ASSERT_EQ(p, static_cast<int>(expected.size()));
  EXPECT_EQ(std::string(s, static_cast<std::size_t>(p)), expected);
  // The place after the last field is untouched: the builders add no terminating null.
  EXPECT_EQ(s[p], '*');
}

// A value with a random number of significant bits and a random sign, so
// that short images come up as often as long ones, plus the edges.
template <typename V>
V Random_Value(std::mt19937_64& gen) {
  using U = std::make_unsigned_t<V>;
  constexpr int Bits = sizeof(V) * 8;
  if (gen() % 16 == 0) {
    // The list holds -1, so V has to be a signed type; Compare draws a signed value and converts
    // it for the unsigned builders.
    constexpr V Edges[] = {0, 1, -1, std::numeric_limits<V>::min(), std::numeric_limits<V>::max()};
    return Edges[gen() % 5];
  }
  const int bits = static_cast<int>(gen() % Bits) + 1;
  // Keeps the top bits of the draw: with bits = 5 the shift is 59 and the result lies in 0 .. 31.
  // As bits is at least 1, the shift never reaches 64, which would be undefined.
  U raw = static_cast<U>(gen() >> (64 - bits));
  // The negation is done in the unsigned type, where it wraps; on the signed type it could
  // overflow.
  if (gen() % 2 == 0) raw = static_cast<U>(U{0} - raw);
  return static_cast<V>(raw);
}

// Tells Compare which arguments a builder really uses. One without a base is checked as base 10,
// one without a width as width 0.
struct Builder_Form {
  bool width;  // takes a width
  bool based;  // takes a base
};

// Builds fields of random values, widths, bases and cursors and checks each
// against Reference, stopping at the first mismatch.
template <typename V, typename Build>
void Compare(const char* name, Builder_Form form, Build build) {
  using S = std::make_signed_t<V>;
  // A fixed seed makes a mismatch come back on the next run, and each builder starts from the same
  // sequence.
  std::mt19937_64 gen(20261220);
  // A field ends at 262 at most, from cursor 7 and width 255, so the place after it still lies in
  // the buffer.
  char s[400];
  for (int i = 0; i < 100000; ++i) {
    const V v = static_cast<V>(Random_Value<S>(gen));
    const int base = form.based ? static_cast<int>(gen() % 15) + 2 : 10;
    // A quarter of the widths span 0 .. 255; the rest stay below 24, close to the length of many
    // images, where padding begins or vanishes.
    const int width = !form.width      ? 0
                      : gen() % 4 == 0 ? static_cast<int>(gen() % 256)
                                       : static_cast<int>(gen() % 24);
    const int start = static_cast<int>(gen() % 8);
    std::memset(s, '*', sizeof s);
    const int p = build(v, base, width, s, start);
    // The notation follows the form, not the base: a based builder given base 10 must still write
    // "10#" and "#" around the digits.
    const std::string want = Integer_Field(v, base, width, form.based);
    // A returned cursor before the start would become a huge length in the cast; as an empty
    // string it is reported as a mismatch instead.
    const std::string got(s + start, static_cast<std::size_t>(std::max(p - start, 0)));
    const bool before_kept = std::string(s, static_cast<std::size_t>(start)) ==
                             std::string(static_cast<std::size_t>(start), '*');
    // Besides the field itself, the places before the cursor and the one right after the field
    // must still hold '*'.
    if (got != want || s[p] != '*' || !before_kept) {
      char hex[40];
      // Going through the unsigned type of the same size first keeps the sign from spreading: a
      // 32-bit -1 prints as 0xffffffff, not as sixteen digits.
      std::snprintf(hex, sizeof hex, "0x%llx",
                    static_cast<unsigned long long>(static_cast<std::make_unsigned_t<V>>(v)));
      // FAIL returns from Compare only, so the remaining builders are still checked.
      FAIL() << name << " value " << hex << " base " << base << " width " << width << " cursor "
             << start << ": got [" << got << "] want [" << want << "]";
    }
  }
}

TEST(Integer_Builders, AgreeWithAnIndependentComputation) {
  using I32 = std::int32_t;
  using U32 = std::uint32_t;
  using I64 = std::int64_t;
  using U64 = std::uint64_t;
  constexpr Builder_Form Plain{false, false}, Width{true, false}, Based{true, true};
  // Each lambda fits one builder to the common argument list of value, base, width, buffer and
  // cursor, and leaves unnamed what that builder does not take.
  Compare<I32>("Set_Image_Integer", Plain,
               [](I32 v, int, int, char* s, int p) { return Set_Image_Integer(v, s, p); });
  Compare<U32>("Set_Image_Unsigned", Plain,
               [](U32 v, int, int, char* s, int p) { return Set_Image_Unsigned(v, s, p); });
  Compare<I32>("Set_Image_Width_Integer", Width, [](I32 v, int, int w, char* s, int p) {
    return Set_Image_Width_Integer(v, w, s, p);
  });
  Compare<U32>("Set_Image_Width_Unsigned", Width, [](U32 v, int, int w, char* s, int p) {
    return Set_Image_Width_Unsigned(v, w, s, p);
  });
  Compare<I32>("Set_Image_Based_Integer", Based, [](I32 v, int b, int w, char* s, int p) {
    return Set_Image_Based_Integer(v, b, w, s, p);
  });
  Compare<U32>("Set_Image_Based_Unsigned", Based, [](U32 v, int b, int w, char* s, int p) {
    return Set_Image_Based_Unsigned(v, b, w, s, p);
  });
  Compare<I64>("Set_Image_Long_Long_Integer", Plain, [](I64 v, int, int, char* s, int p) {
    return Set_Image_Long_Long_Integer(v, s, p);
  });
  Compare<U64>("Set_Image_Long_Long_Unsigned", Plain, [](U64 v, int, int, char* s, int p) {
    return Set_Image_Long_Long_Unsigned(v, s, p);
  });
  Compare<I64>("Set_Image_Width_Long_Long_Integer", Width, [](I64 v, int, int w, char* s, int p) {
    return Set_Image_Width_Long_Long_Integer(v, w, s, p);
  });
  Compare<U64>("Set_Image_Width_Long_Long_Unsigned", Width, [](U64 v, int, int w, char* s, int p) {
    return Set_Image_Width_Long_Long_Unsigned(v, w, s, p);
  });
  Compare<I64>("Set_Image_Based_Long_Long_Integer", Based, [](I64 v, int b, int w, char* s, int p) {
    return Set_Image_Based_Long_Long_Integer(v, b, w, s, p);
  });
  Compare<U64>("Set_Image_Based_Long_Long_Unsigned", Based,
               [](U64 v, int b, int w, char* s, int p) {
                 return Set_Image_Based_Long_Long_Unsigned(v, b, w, s, p);
               });
}

// The settings are assigned and read as values; a char or a bool has no
// integer image.
static_assert(std::is_assignable_v<decltype((Default_Width)), int>);
// The inner parentheses make decltype see an expression and yield a reference type, so the test is
// about using the setting itself.
static_assert(std::is_convertible_v<decltype((Default_Base)), Number_Base>);
template <typename T>
concept Has_Image = requires(T v) {
  Image(v);
};
static_assert(Has_Image<int> && Has_Image<short> && Has_Image<unsigned long> &&
              Has_Image<long long>);
// In ordinary calls char and bool promote to int, so this guards against an overload that would
// accept them as numbers.
static_assert(!Has_Image<char> && !Has_Image<bool> && !Has_Image<char8_t>);

// The string image is the field that Put writes: to a channel with the same
// width and base, and into a target as long as the field, for every type.
template <typename T>
void Expect_Image_Is_The_Field(File_Type file, test::Sink& sink, T item) {
  // The widths run from no padding at all to the widest field a channel takes.
  for (int width : {0, 1, 11, 40, 255}) {
    for (int base : {2, 7, 10, 16}) {
      SCOPED_TRACE(testing::Message() << item << " width " << width << " base " << base);
      const std::string image = Image(item, width, base);
      Put(file, item, width, base);
      // Emptying the record here keeps the next round's comparison down to its own single write.
      EXPECT_EQ(std::exchange(sink.writes, {}), std::vector<std::string>{image});
      std::string to(image.size(), '*');
      // The target is exactly as long as the image, blanks included, so the string form must
      // rebuild the same padding from the length alone.
      Put(std::span<char>(to.data(), to.size()), item, Number_Base{base});
      EXPECT_EQ(to, image);
    }
  }
}

TEST_F(Integer_Channel, ImageIsTheFieldThatPutWrites) {
  // The type of the loop variable selects the overloads under test, so these values go through the
  // 32-bit signed ones.
  for (std::int32_t v : {0, 4251, -4251, Min32, Max32}) Expect_Image_Is_The_Field(file, sink, v);
  for (std::int64_t v : {std::int64_t{-1}, Min64, Max64}) Expect_Image_Is_The_Field(file, sink, v);
  for (std::uint32_t v : {0U, 4294967295U}) Expect_Image_Is_The_Field(file, sink, v);
  Expect_Image_Is_The_Field(file, sink, std::numeric_limits<std::uint64_t>::max());
  Expect_Image_Is_The_Field(file, sink, -4251L);
  Expect_Image_Is_The_Field(file, sink, 4251ULL);
  Expect_Image_Is_The_Field(file, sink, static_cast<short>(-4251));
}

TEST_F(Integer_Channel, ImageTakesTheSettingsAtTheCallAndChecksItsArguments) {
  EXPECT_EQ(Image(4251), "       4251");
  EXPECT_EQ(Image(4251, 0, 7), "7#15252#");
  EXPECT_EQ(Image(-4251, 12, 16), "   -16#109B#");
  EXPECT_EQ(Image(4294967295U, 0, 16), "16#FFFFFFFF#");
  EXPECT_EQ(Image(Min64, 0), "-9223372036854775808");
  Default_Width = 8;
  Default_Base = 16;
  // "16#FF#" takes six of the default eight places, hence two blanks; the next call overrides the
  // width but keeps the base.
  EXPECT_EQ(Image(255), "  16#FF#");
  EXPECT_EQ(Image(255LL, 0), "16#FF#");
  EXPECT_TRUE(test::Is_Failure_At(Failure_Of([] { (void)Image(1, 256); }), K::CONSTRAINT_ERROR,
                                  "types.hpp", true));
  EXPECT_TRUE(test::Is_Failure_At(Failure_Of([] { (void)Image(1, 0, 17); }), K::CONSTRAINT_ERROR,
                                  "types.hpp", true));
}

// The string forms against the same computation, with targets of any length.
TEST(Integer_String_Form, AgreesWithAnIndependentComputation) {
  std::mt19937_64 gen(4251);
  for (int i = 0; i < 50000; ++i) {
    const auto v = Random_Value<std::int64_t>(gen);
    const int base = gen() % 3 == 0 ? 10 : static_cast<int>(gen() % 15) + 2;
    // Most targets are shorter than 30, so many images do not fit; one draw in eight allows up to
    // 399 places.
    const std::size_t length = gen() % 8 == 0 ? gen() % 400 : gen() % 30;
    // Width 0 gives the bare image, whose size alone decides whether the call must fail.
    const std::string image = Integer_Field(v, base, 0, base != 10);
    const auto [to, f] = Into(length, v, base);
    // For 4251 in base 10, length 3 expects "***" and a failure, and length 6 expects "  4251" and
    // none.
    const std::string want = image.size() > length
                                 ? std::string(length, '*')
                                 : Integer_Field(v, base, static_cast<int>(length), base != 10);
    if (to != want || f.has_value() != (image.size() > length)) {
      FAIL() << "value " << v << " base " << base << " length " << length << ": got [" << to
             << "] want [" << want << "]";
    }
  }
}

}  // namespace
}  // namespace vesk::textio
