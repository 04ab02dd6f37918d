// Integer and real literals read from channels and strings: what each
// literal gives, what it takes and what it leaves, and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/integer_input.hpp>
#include <vesk/textio/real_fields.hpp>
#include <vesk/textio/real_input.hpp>
#include <vesk/textio/text_input.hpp>

#include "tests/failure_expectations.hpp"
#include "tests/input_file.hpp"
#include "tests/round_trip/double_patterns.hpp"
#include "tests/round_trip/long_double_literals.hpp"
#include "tests/small_stack.hpp"
#include "textio/input/decimal_exact.hpp"
#include "textio/input/decimal_rounding.hpp"
#include "textio/input/exact_binary.hpp"
#include "textio/input/literal_problem.hpp"
#include "textio/input/literal_scan.hpp"

namespace vesk::textio {
namespace {

using K = Failure_Kind;
using test::Failure_Of;
using test::Open_Input;

// Bool and the character types are no numbers to read.
template <typename T>
concept Readable = requires(File_Type f, T& item) {
  Get(f, item, 0);
};
static_assert(Readable<int> && Readable<short> && Readable<signed char> && Readable<long long> &&
              Readable<unsigned long> && Readable<std::uint16_t> && Readable<float> &&
              Readable<long double>);
static_assert(!Readable<bool> && !Readable<wchar_t> && !Readable<char8_t> && !Readable<char16_t> &&
              !Readable<char32_t>);

// The rest of the current line, after what Get took.
std::string Rest_Of_Line(File_Type File) {
  std::array<char, 100> rest{};
  std::size_t last = 0;
  if (End_Of_File(File)) return "<end>";
  Get_Line(File, std::span<char>(rest), last);
  return std::string(rest.data(), last);
}

// Reads Text with Get on a channel (Width 0) and from a string: both give
// the same value, or the same failure; the channel leaves the characters
// after Taken, the string's Last is Taken.
template <typename T>
void Expect_Literal(std::string_view Text, std::optional<T> Value, std::size_t Taken,
                    K Failure = K::DATA_ERROR) {
  SCOPED_TRACE(std::string(Text));
  File_Type file = Open_Input(Text);
  T item{};
  auto failure = Failure_Of([&] { Get(file, item); });
  if (Value) {
    EXPECT_FALSE(failure) << Full_Name(failure->Kind());
    EXPECT_EQ(item, *Value);
  } else {
    EXPECT_TRUE(test::Is_Failure_At(failure, Failure));
  }
  EXPECT_EQ(Rest_Of_Line(file),
            Taken < Text.size() ? std::string(Text.substr(Taken)) : std::string("<end>"));
  Close(file);

  T from_string{};
  std::size_t last = 999;
  auto string_failure = Failure_Of([&] { Get(Text, from_string, last); });
  if (Value) {
    EXPECT_FALSE(string_failure);
    EXPECT_EQ(from_string, *Value);
    EXPECT_EQ(last, Taken);
  } else {
    EXPECT_TRUE(test::Is_Failure_At(string_failure, Failure));
    EXPECT_EQ(last, 999U);
  }

  // Parse reads as the string form does, and throws nothing: on a failure it
  // leaves the item, and tells how far it read, the kind and the reason.
  T parsed = T(42);
  const Parse_Result read = Parse(Text, parsed);
  if (Value) {
    EXPECT_TRUE(read) << read.Reason;
    EXPECT_EQ(parsed, *Value);
    EXPECT_EQ(read.Last, Taken);
    EXPECT_EQ(read.Reason, "");
  } else {
    EXPECT_FALSE(read);
    EXPECT_EQ(read.Kind, Failure);
    EXPECT_EQ(parsed, T(42));
    if (Failure == K::DATA_ERROR) {
      EXPECT_EQ(read.Last, Taken);
    }
    // Get's reason is Parse's, with the offending text.
    ASSERT_TRUE(string_failure);
    EXPECT_FALSE(read.Reason.empty());
    EXPECT_TRUE(string_failure->Reason().starts_with(read.Reason)) << string_failure->Reason();
  }
}

struct Integer_Case {
  const char* text;
  std::optional<std::int64_t> value;
  std::size_t taken;
};

// Read as std::int64_t; the range cases follow.
const Integer_Case integer_cases[] = {
    // Decimal.
    {"4251", 4251, 4},
    {"  -4251 rest", -4251, 7},
    {"+17,", 17, 3},
    {"\t1_000_000", 1000000, 10},
    {"007", 7, 3},
    {"-0", 0, 2},
    {"12E3", 12000, 4},
    {"12e+2x", 1200, 5},
    {"0E99999", 0, 7},
    {"12.5", 12, 2},
    {"9223372036854775807", std::numeric_limits<std::int64_t>::max(), 19},
    {"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), 20},
    // Based.
    {"16#109B#", 4251, 8},
    {"16#ff#", 255, 6},
    {"2#1010#E2", 40, 9},
    {"-7#15252#", -4251, 9},
    {"1_6#F_F#", 255, 8},
    {"16#8000_0000_0000_0000#", std::nullopt, 23},
    {"-16#8000_0000_0000_0000#", std::numeric_limits<std::int64_t>::min(), 24},
    // Not literals: no more is taken than could begin one.
    {"x12", std::nullopt, 0},
    {"-x", std::nullopt, 1},
    {"+-1", std::nullopt, 1},
    {"1__0", std::nullopt, 2},
    {"1_", std::nullopt, 2},
    {"12E", std::nullopt, 3},
    {"12E-3", std::nullopt, 3},
    {"12E_3", std::nullopt, 3},
    {"16#", std::nullopt, 3},
    {"16#FF", std::nullopt, 5},
    {"16#FG#", std::nullopt, 4},
    {"16##", std::nullopt, 3},
    {"#12#", std::nullopt, 0},
    {"16#1.8#", std::nullopt, 4},
    // Scanned whole, without a value.
    {"17#1#", std::nullopt, 5},
    {"1#0#", std::nullopt, 4},
    {"0#0#", std::nullopt, 4},
    {"2#102#", std::nullopt, 6},
    {"10#A#", std::nullopt, 5},
    {"9223372036854775808", std::nullopt, 19},
    {"99999999999999999999999", std::nullopt, 23},
    {"1E19", std::nullopt, 4},
    {"2#1#E63", std::nullopt, 7},
    {"-2#1#E63", std::numeric_limits<std::int64_t>::min(), 8},
};

TEST(Integer_Literal, TakesTheLiteralAndLeavesTheRest) {
  for (const Integer_Case& c : integer_cases)
    Expect_Literal<std::int64_t>(c.text, c.value, c.taken);
}

// Each type's own range, checked once the literal is read.
TEST(Integer_Literal, EveryTypeItsRange) {
  Expect_Literal<std::int32_t>("2147483647", 2147483647, 10);
  Expect_Literal<std::int32_t>("-2147483648", std::numeric_limits<std::int32_t>::min(), 11);
  Expect_Literal<std::int32_t>("2147483648", std::nullopt, 10);
  Expect_Literal<std::uint32_t>("4294967295", 4294967295U, 10);
  Expect_Literal<std::uint32_t>("16#1_0000_0000#", std::nullopt, 15);
  Expect_Literal<std::uint32_t>("-1", std::nullopt, 2);
  Expect_Literal<std::uint32_t>("-0", 0U, 2);
  Expect_Literal<std::uint64_t>("18446744073709551615", std::numeric_limits<std::uint64_t>::max(),
                                20);
  Expect_Literal<std::uint64_t>("18446744073709551616", std::nullopt, 20);
  // Leading zeros: more than 20 digits, the value still in range or not.
  Expect_Literal<std::uint64_t>("00018446744073709551615",
                                std::numeric_limits<std::uint64_t>::max(), 23);
  Expect_Literal<std::uint64_t>("00018446744073709551616", std::nullopt, 23);
  Expect_Literal<std::uint64_t>("99999999999999999999", std::nullopt, 20);
  Expect_Literal<std::int32_t>("-000000000000000000000000000042", -42, 31);
  Expect_Literal<short>("-32768", std::numeric_limits<short>::min(), 6);
  Expect_Literal<short>("32768", std::nullopt, 5);
  Expect_Literal<unsigned short>("65535", 65535, 5);
  Expect_Literal<signed char>("-129", std::nullopt, 4);
  Expect_Literal<unsigned char>("2#1111_1111#", 255, 12);
  Expect_Literal<long long>("-2#1#E63", std::numeric_limits<long long>::min(), 8);
  Expect_Literal<unsigned long>("16#FFFF_FFFF#", 0xFFFFFFFFUL, 13);
}

// Each reader of a T: from a channel, from a string, and Parse's reason.
template <typename T>
std::optional<Failure> From_File(File_Type File) {
  T item;
  return Failure_Of([&] { Get(File, item); });
}
template <typename T>
std::optional<Failure> From_String(std::string_view Text) {
  T item;
  std::size_t last;
  return Failure_Of([&] { Get(Text, item, last); });
}
template <typename T>
std::string_view Parse_Reason(std::string_view Text) {
  T item;
  return Parse(Text, item).Reason;
}

// The reason tells an overflow from bad syntax, and quotes the text, from a
// channel and from a string alike; Parse gives the same words without it.
TEST(Literal, ReasonsTellOverflowFromSyntax) {
  struct Case {
    const char* text;
    std::optional<Failure> (*read_file)(File_Type);
    std::optional<Failure> (*read_string)(std::string_view);
    std::string_view (*parse)(std::string_view);
    const char* words;
  };
  const Case table[] = {
      {"1e400", From_File<double>, From_String<double>, Parse_Reason<double>,
       "past the largest double"},
      {"-1e400", From_File<double>, From_String<double>, Parse_Reason<double>,
       "below the lowest double"},
      {"1e39", From_File<float>, From_String<float>, Parse_Reason<float>, "past the largest float"},
      {"abc", From_File<double>, From_String<double>, Parse_Reason<double>, "not a literal"},
      {"1.5e", From_File<double>, From_String<double>, Parse_Reason<double>, "not a literal"},
      {"70000", From_File<short>, From_String<short>, Parse_Reason<short>,
       "past the largest short"},
      {"-129", From_File<signed char>, From_String<signed char>, Parse_Reason<signed char>,
       "below the lowest signed char"},
      {"4294967296", From_File<unsigned>, From_String<unsigned>, Parse_Reason<unsigned>,
       "past the largest unsigned int"},
      {"2#102#", From_File<int>, From_String<int>, Parse_Reason<int>, "digit not below the base"},
      {"1#0#", From_File<long>, From_String<long>, Parse_Reason<long>, "base outside 2 .. 16"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.text);
    const std::string quoted = std::string(c.words) + ": \"";
    File_Type file = Open_Input(c.text);
    const auto from_file = c.read_file(file);
    Close(file);
    ASSERT_TRUE(from_file);
    EXPECT_TRUE(from_file->Reason().starts_with(quoted)) << from_file->Reason();
    const auto from_string = c.read_string(c.text);
    ASSERT_TRUE(from_string);
    EXPECT_EQ(from_string->Reason(), quoted + c.text + "\"");
    EXPECT_EQ(c.parse(c.text), c.words);
  }
}

// An 8- or 16-bit type's string Get and Parse name the type, also for a value
// past 32 bits; Raise_Parse_Failure raises what Get raises for Parse's result.
TEST(Literal, NarrowTypesNameThemselvesAndParseFailuresRaiseAsGet) {
  struct Case {
    const char* text;
    std::optional<Failure> (*read_string)(std::string_view);
    std::string_view (*parse)(std::string_view);
    const char* words;
  };
  const Case table[] = {
      {"99999999999", From_String<short>, Parse_Reason<short>, "past the largest short"},
      {"-99999999999", From_String<short>, Parse_Reason<short>, "below the lowest short"},
      {"-1", From_String<unsigned char>, Parse_Reason<unsigned char>,
       "below the lowest unsigned char"},
      {"-99999999999", From_String<unsigned short>, Parse_Reason<unsigned short>,
       "below the lowest unsigned short"},
      {"16#FFFF_FFFF_F#", From_String<unsigned short>, Parse_Reason<unsigned short>,
       "past the largest unsigned short"},
      {"2#1#E7", From_String<signed char>, Parse_Reason<signed char>,
       "past the largest signed char"},
      {"1_000", From_String<signed char>, Parse_Reason<signed char>,
       "past the largest signed char"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.text);
    const auto from_string = c.read_string(c.text);
    ASSERT_TRUE(from_string);
    EXPECT_EQ(from_string->Reason(), std::string(c.words) + ": \"" + c.text + "\"");
    EXPECT_EQ(c.parse(c.text), c.words);
  }
  for (const std::string_view text : {"  abc def", "70000", " \n "}) {
    SCOPED_TRACE(std::string(text));
    short item = 5;
    const Parse_Result read = Parse(text, item);
    ASSERT_FALSE(read);
    EXPECT_EQ(item, 5);
    const auto raised = Failure_Of([&] { Raise_Parse_Failure(read, text); });
    const auto got = From_String<short>(text);
    ASSERT_TRUE(raised && got);
    EXPECT_EQ(raised->Kind(), got->Kind());
    EXPECT_EQ(raised->Reason(), got->Reason());
  }
}

TEST(Integer_Literal, EndOfFileBeforeALiteral) {
  for (std::string_view text : {"", "   ", "\n\n", " \n\f \t\n"}) {
    SCOPED_TRACE(std::string(text));
    Expect_Literal<int>(text, std::nullopt, text.size(), K::END_ERROR);
  }
}

// Width 0 passes marks and blanks; a width reads that many characters of
// the line, blanks around the literal allowed.
TEST(Integer_Literal, FromAChannelInFields) {
  File_Type file = Open_Input("  12  345\n\n\f  -7\n 1 2\n  42abc\n99");
  int a = 0, b = 0, c = 0, d = 0;
  Get(file, a, 4);
  Get(file, b, 5);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 345);
  EXPECT_TRUE(End_Of_Line(file));
  Get(file, c);
  EXPECT_EQ(c, -7);
  EXPECT_EQ(Page(file), 2);
  EXPECT_EQ(Col(file), 5);
  Skip_Line(file);
  // "1 2" in a field of 4 is no literal; the whole field is taken.
  EXPECT_TRUE(test::Is_Failure_At(Failure_Of([&] { Get(file, d, 4); }), K::DATA_ERROR));
  EXPECT_TRUE(End_Of_Line(file));
  Skip_Line(file);
  // A field stops at the end of the line.
  EXPECT_TRUE(test::Is_Failure_At(Failure_Of([&] { Get(file, d, 7); }), K::DATA_ERROR));
  EXPECT_EQ(Col(file), 8);
  EXPECT_TRUE(test::Is_Failure_At(Failure_Of([&] { Get(file, d, 9); }), K::DATA_ERROR));
  Skip_Line(file);
  Get(file, d, 9);
  EXPECT_EQ(d, 99);
  EXPECT_TRUE(test::Is_Failure_At(Failure_Of([&] { Get(file, d, 9); }), K::END_ERROR));
  EXPECT_TRUE(test::Is_Failure_At(Failure_Of([&] { Get(file, d); }), K::END_ERROR));
  Close(file);
}

TEST(Integer_Literal, CurrentInput) {
  File_Type file = Open_Input("5 6 7 8 16#A# 2#1# 3 4 5");
  Set_Input(file);
  std::int32_t a;
  std::int64_t b;
  std::uint32_t c;
  std::uint64_t d;
  short e;
  long long g;
  float x;
  double y;
  long double z;
  Get(a);
  Get(b, 2);
  Get(c);
  Get(d);
  Get(e);
  Get(g);
  Get(x);
  Get(y);
  Get(z);
  EXPECT_EQ(a + b + c + d + e + g, 5 + 6 + 7 + 8 + 10 + 1);
  EXPECT_EQ(x + y + z, 12.0L);
  Close(file);
}

// The longest literal read is 767 characters.
TEST(Integer_Literal, LongestLiteral) {
  const std::string longest = std::string(766, '0') + "7";
  Expect_Literal<int>(longest, 7, 767);
  const std::string longer = std::string(767, '0') + "7";
  Expect_Literal<int>(longer, std::nullopt, 767);
}

template <typename T>
struct Real_Case {
  const char* text;
  std::optional<T> value;
  std::size_t taken;
};

const Real_Case<double> double_cases[] = {
    {"2.124", 2.124, 5},
    {" -1.5E+10 x", -1.5e10, 9},
    {"7.0e-3", 7.0e-3, 6},
    {"42", 42.0, 2},
    {"1E2", 100.0, 3},
    {"1_0.2_5", 10.25, 7},
    {"-0.0", -0.0, 4},
    {"0.000_000_1", 1e-7, 11},
    {"1.5.", 1.5, 3},
    {"1.5E1.", 15.0, 5},
    // Based literals, exact in binary or rounded once.
    {"16#1.8#E+1", 24.0, 10},
    {"2#0.1#", 0.5, 6},
    {"2#1.1#E-1", 0.75, 9},
    {"16#F.F#", 15.9375, 7},
    {"8#0.4#e1", 4.0, 8},
    {"3#0.1#", 1.0 / 3.0, 6},
    {"7#0.1#", 1.0 / 7.0, 6},
    {"10#1.5#", 1.5, 7},
    {"16#F.FFFF_FFFF_FFFF_8#E+255", std::numeric_limits<double>::max(), 27},
    {"16#F.FFFF_FFFF_FFFF_C#E+255", std::nullopt, 27},
    {"2#1#E-1074", std::numeric_limits<double>::denorm_min(), 10},
    {"2#1#E-1075", 0.0, 10},
    {"2#1.1#E-1075", std::numeric_limits<double>::denorm_min(), 12},
    {"2#1#E-1022", std::numeric_limits<double>::min(), 10},
    // Decimal range.
    {"1.7976931348623157E308", std::numeric_limits<double>::max(), 22},
    {"1.7976931348623158E308", std::numeric_limits<double>::max(), 22},
    {"1.7976931348623159E308", std::nullopt, 22},
    {"1.0E999999999", std::nullopt, 13},
    {"4.9406564584124654E-324", std::numeric_limits<double>::denorm_min(), 23},
    {"2.4703282292062327E-324", 0.0, 23},
    {"2.4703282292062328E-324", std::numeric_limits<double>::denorm_min(), 23},
    {"-1.0E-999999999", -0.0, 15},
    {"2.2250738585072011E-308", 0x0.fffffffffffffp-1022, 23},
    {"2.2250738585072012E-308", std::numeric_limits<double>::min(), 23},
    // Ties to even: 2^53 + 1 and 2^53 + 3.
    {"9007199254740993", 9007199254740992.0, 16},
    {"9007199254740995", 9007199254740996.0, 16},
    {"9007199254740993.000000000000000000001", 9007199254740994.0, 38},
    // Nineteen digits: 2^63 + 2^10 and 2^63 + 3 * 2^10 are halfway, to
    // even; one more goes up.
    {"9223372036854776832", 0x1p63, 19},
    {"9223372036854778880", 0x1.0000000000002p63, 19},
    {"9223372036854776833", 0x1.0000000000001p63, 19},
    // Just either side of halfway, at 1, in the subnormals, at the top.
    {"1.0000000000000001", 1.0, 18},
    {"1.0000000000000002", 0x1.0000000000001p0, 18},
    {"1234567890123456789", 0x1.12210f47de981p60, 19},
    {"1.234567890123456789E-300", 0x1.a74fe1c1e8908p-997, 25},
    {"3E-324", std::numeric_limits<double>::denorm_min(), 6},
    {"7.4109846876186982E-324", 0x0.0000000000002p-1022, 23},
    {"1.2351641146031163E-323", 0x0.0000000000002p-1022, 23},
    {"1.2351641146031164E-323", 0x0.0000000000003p-1022, 23},
    {"2.2250738585072014E-308", std::numeric_limits<double>::min(), 23},
    {"1797693134862315807E290", std::numeric_limits<double>::max(), 23},
    {"1797693134862315808E290", std::nullopt, 23},
    // Not literals.
    {"1.", std::nullopt, 2},
    {".5", std::nullopt, 0},
    {"1.E5", std::nullopt, 2},
    {"1.5E", std::nullopt, 4},
    {"1.5E+", std::nullopt, 5},
    {"16#1.8", std::nullopt, 6},
    {"16#.8#", std::nullopt, 3},
    {"16#1..8#", std::nullopt, 5},
    {"16#1.8.1#", std::nullopt, 6},
    {"inf", std::nullopt, 0},
    {"+Inf****", std::nullopt, 1},
    {"NaN", std::nullopt, 0},
    {"0x1p3", 0.0, 1},
    {"8#0.8#", std::nullopt, 6},
};

TEST(Real_Literal, DoubleTakesTheLiteralAndLeavesTheRest) {
  for (const auto& c : double_cases) {
    Expect_Literal<double>(c.text, c.value, c.taken);
    if (c.value) {
      double v = 0;
      std::size_t last = 0;
      Get(c.text, v, last);
      EXPECT_EQ(std::signbit(v), std::signbit(*c.value)) << c.text;
    }
  }
}

const Real_Case<float> float_cases[] = {
    {"2.124", 2.124F, 5},
    {"3.40282347E+38", std::numeric_limits<float>::max(), 14},
    {"3.40282357E+38", std::nullopt, 14},
    {"1.40129846E-45", std::numeric_limits<float>::denorm_min(), 14},
    {"7.0E-46", 0.0F, 7},
    {"7.1E-46", std::numeric_limits<float>::denorm_min(), 7},
    {"1.17549435E-38", std::numeric_limits<float>::min(), 14},
    // 1 + 2^-24 is halfway: to even; 1 + 3 * 2^-24: up.
    {"2#1.000_0000_0000_0000_0000_0000_1#", 1.0F, 35},
    {"2#1.000_0000_0000_0000_0000_0000_11#", 1.0F + 0x1p-23F, 36},
    {"2#1.000_0000_0000_0000_0000_0001_1#", 1.0F + 0x1p-22F, 35},
    {"16#F.FFFF_F#E31", std::numeric_limits<float>::max(), 15},
    {"16#F.FFFF_F8#E31", std::nullopt, 16},
    {"2#1#E-149", std::numeric_limits<float>::denorm_min(), 9},
    {"2#1#E-150", 0.0F, 9},
    {"2#11#E-151", std::numeric_limits<float>::denorm_min(), 10},
    {"2#11#E-150", std::numeric_limits<float>::denorm_min() * 2, 10},
    // Just either side of halfway, at 1, at the top, in the subnormals.
    {"1.00000006", 0x1.000002p0F, 10},
    {"1.00000005", 1.0F, 10},
    {"1.00000005960464478", 0x1.000002p0F, 19},
    {"1.00000005960464477", 1.0F, 19},
    {"3.40282356E+38", std::numeric_limits<float>::max(), 14},
    {"2.10194770E-45", std::numeric_limits<float>::denorm_min() * 2, 14},
    {"2.10194769E-45", std::numeric_limits<float>::denorm_min(), 14},
};

TEST(Real_Literal, FloatRoundsOnce) {
  for (const auto& c : float_cases) Expect_Literal<float>(c.text, c.value, c.taken);
}

const Real_Case<long double> long_double_cases[] = {
    {"2.5", 2.5L, 3},
    {"-16#1.8#E+1", -24.0L, 11},
    {"0.1", 0.1L, 3},
    {"1.0E-4000", 1.0E-4000L, 9},
    {"1.0E+4000", 1.0E+4000L, 9},
    {"1.0E+99999", std::nullopt, 10},
    {"1.0E-99999", 0.0L, 10},
};

TEST(Real_Literal, LongDoubleRoundsOnce) {
  for (const auto& c : long_double_cases) Expect_Literal<long double>(c.text, c.value, c.taken);
}

// Where the common literal's short road and the full scanner meet: each
// text with what it gives every integer type, and every real type, from a
// channel, a string and Parse alike. Problem None: a value, or for an
// integer the type's own range decides.
using detail::Literal_Problem;
using detail::Max_Literal;

struct Integer_Meeting {
  std::string text;
  std::size_t last;
  Literal_Problem problem;
  bool negative = false;
  std::uint64_t magnitude = 0;
};

template <typename T>
void Expect_Integer_Meeting(const Integer_Meeting& Case) {
  Literal_Problem problem = Case.problem;
  std::optional<T> value;
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
  if (problem == Literal_Problem::None) {
    if (!Case.negative || Case.magnitude == 0) {
      if (Case.magnitude <= max)
        value = static_cast<T>(Case.magnitude);
      else
        problem = Literal_Problem::Above_Range;
    } else if (std::is_signed_v<T> && Case.magnitude - 1 <= max) {
      value = static_cast<T>(-static_cast<std::int64_t>(Case.magnitude - 1) - 1);
    } else {
      problem = Literal_Problem::Below_Range;
    }
  }
  SCOPED_TRACE(detail::Type_Name<T>());
  Expect_Literal<T>(Case.text, value, Case.last, detail::Problem_Kind(problem));
  T item{};
  EXPECT_EQ(Parse(Case.text, item).Reason, detail::Problem_Words<T>(problem)) << Case.text;
}

TEST(Integer_Literal, WhereTheShortRoadMeetsTheScanner) {
  using P = Literal_Problem;
  constexpr std::uint64_t u64_max = std::numeric_limits<std::uint64_t>::max();
  const Integer_Meeting table[] = {
      // Signs and leading zeros.
      {"0", 1, P::None, false, 0},
      {"-0", 2, P::None, true, 0},
      {"+0", 2, P::None, false, 0},
      {"+127", 4, P::None, false, 127},
      {"-000123", 7, P::None, true, 123},
      {"+-1", 1, P::Not_A_Literal},
      {"--1", 1, P::Not_A_Literal},
      {"-", 1, P::Not_A_Literal},
      {"+", 1, P::Not_A_Literal},
      {"- 1", 1, P::Not_A_Literal},
      {"x", 0, P::Not_A_Literal},
      // Each type's bounds and one past them.
      {"127", 3, P::None, false, 127},
      {"128", 3, P::None, false, 128},
      {"-128", 4, P::None, true, 128},
      {"-129", 4, P::None, true, 129},
      {"255", 3, P::None, false, 255},
      {"256", 3, P::None, false, 256},
      {"32767", 5, P::None, false, 32767},
      {"32768", 5, P::None, false, 32768},
      {"-32768", 6, P::None, true, 32768},
      {"-32769", 6, P::None, true, 32769},
      {"65535", 5, P::None, false, 65535},
      {"65536", 5, P::None, false, 65536},
      {"2147483647", 10, P::None, false, 2147483647},
      {"2147483648", 10, P::None, false, 2147483648},
      {"-2147483648", 11, P::None, true, 2147483648},
      {"-2147483649", 11, P::None, true, 2147483649},
      {"4294967295", 10, P::None, false, 4294967295},
      {"4294967296", 10, P::None, false, 4294967296},
      {"9223372036854775807", 19, P::None, false, 9223372036854775807},
      {"9223372036854775808", 19, P::None, false, 9223372036854775808U},
      {"-9223372036854775808", 20, P::None, true, 9223372036854775808U},
      {"-9223372036854775809", 20, P::None, true, 9223372036854775809U},
      {"18446744073709551615", 20, P::None, false, u64_max},
      {"-18446744073709551615", 21, P::None, true, u64_max},
      {"18446744073709551616", 20, P::Above_Range},
      {"-18446744073709551616", 21, P::Below_Range},
      // 19, 20 and more digits.
      {"1000000000000000000", 19, P::None, false, 1000000000000000000},
      {"9999999999999999999", 19, P::None, false, 9999999999999999999U},
      {"10000000000000000000", 20, P::None, false, 10000000000000000000U},
      {"99999999999999999999", 20, P::Above_Range},
      {"19999999999999999999", 20, P::Above_Range},
      {"-18446744073709551617", 21, P::Below_Range},
      {"01234567890123456789", 20, P::None, false, 1234567890123456789},
      {"-99999999999999999999", 21, P::Below_Range},
      {"100000000000000000000", 21, P::Above_Range},
      {"000000000000000000001", 21, P::None, false, 1},
      {"-0000000000000000000000000000000000000000", 41, P::None, true, 0},
      // One digit past the most an 8- or 16-bit value has, or before what
      // goes on.
      {"1234", 4, P::None, false, 1234},
      {"0127", 4, P::None, false, 127},
      {"-0128", 5, P::None, true, 128},
      {"123456", 6, P::None, false, 123456},
      {"00065535", 8, P::None, false, 65535},
      {"255_", 4, P::Not_A_Literal},
      {"25_5", 4, P::None, false, 255},
      {"127e1", 5, P::None, false, 1270},
      {"32767#", 6, P::Not_A_Literal},
      // Underscores and bases.
      {"1_000", 5, P::None, false, 1000},
      {"1__0", 2, P::Not_A_Literal},
      {"1_", 2, P::Not_A_Literal},
      {"16#FF#", 6, P::None, false, 255},
      {"-16#ff#x", 7, P::None, true, 255},
      {"16#FF", 5, P::Not_A_Literal},
      {"12#", 3, P::Not_A_Literal},
      {"1#0#", 4, P::Bad_Base},
      {"2#2#", 4, P::Bad_Digit},
      // A point and exponents.
      {".5", 0, P::Not_A_Literal},
      {"5.", 1, P::None, false, 5},
      {"12.5", 2, P::None, false, 12},
      {"1E5", 3, P::None, false, 100000},
      {"1e5x", 3, P::None, false, 100000},
      {"-1E+5", 5, P::None, true, 100000},
      {"1E-5", 2, P::Not_A_Literal},
      {"1E", 2, P::Not_A_Literal},
      {"1E+", 3, P::Not_A_Literal},
      {"1Ex", 2, P::Not_A_Literal},
      {"1E_5", 2, P::Not_A_Literal},
      {"1E1_9", 5, P::None, false, 10000000000000000000U},
      {"1E20", 4, P::Above_Range},
      {"-1E20", 5, P::Below_Range},
      {"1E99999", 7, P::Above_Range},
      {"0E999999999999999999999", 23, P::None, false, 0},
      // Just at the longest literal, and one past it.
      {std::string(Max_Literal - 1, '0') + "7", Max_Literal, P::None, false, 7},
      {"-" + std::string(Max_Literal - 2, '0') + "7", Max_Literal, P::None, true, 7},
      {std::string(Max_Literal, '0') + "7", Max_Literal, P::Too_Long},
      {std::string(Max_Literal, '0') + "x", Max_Literal, P::None, false, 0},
      // What follows the literal.
      {"42abc", 2, P::None, false, 42},
      {"42 7", 2, P::None, false, 42},
      {"42-", 2, P::None, false, 42},
      {"42+1", 2, P::None, false, 42},
      {"4,2", 1, P::None, false, 4},
      // Eight digits at once, then the ninth and tenth, and a digit or an
      // extension after them.
      {"12345678", 8, P::None, false, 12345678},
      {"-87654321_0", 11, P::None, true, 876543210},
      {"12345678E1", 10, P::None, false, 123456780},
      {"123456789e1", 11, P::None, false, 1234567890},
      {"9999999999", 10, P::None, false, 9999999999},
      {"-9999999999", 11, P::None, true, 9999999999},
      {"1234567890#", 11, P::Not_A_Literal},
      {"12345678901", 11, P::None, false, 12345678901},
      {"00000000042", 11, P::None, false, 42},
      {"-02147483648", 12, P::None, true, 2147483648},
      {"+0000000000", 11, P::None, false, 0},
      // Blanks and marks before.
      {"   \t42", 6, P::None, false, 42},
      {"\n\f -42", 6, P::None, true, 42},
      {" \n 42x", 5, P::None, false, 42},
      {"", 0, P::End},
      {" \t\n\f", 4, P::End},
  };
  // Each text alone, and with blanks after it, which leave the literal as it
  // is and give a string's reading room for eight digits at a time.
  std::vector<Integer_Meeting> cases;
  for (const Integer_Meeting& c : table) {
    cases.push_back(c);
    cases.push_back(c);
    cases.back().text += std::string(16, ' ');
    if (c.problem == P::End) cases.back().last = cases.back().text.size();
  }
  for (const Integer_Meeting& c : cases) {
    Expect_Integer_Meeting<signed char>(c);
    Expect_Integer_Meeting<unsigned char>(c);
    Expect_Integer_Meeting<short>(c);
    Expect_Integer_Meeting<unsigned short>(c);
    Expect_Integer_Meeting<int>(c);
    Expect_Integer_Meeting<unsigned>(c);
    Expect_Integer_Meeting<long>(c);
    Expect_Integer_Meeting<unsigned long>(c);
    Expect_Integer_Meeting<long long>(c);
    Expect_Integer_Meeting<unsigned long long>(c);
  }
}

template <typename T>
struct Real_Result {
  std::optional<T> value;
  Literal_Problem problem = Literal_Problem::None;
};

struct Real_Meeting {
  std::string text;
  std::size_t last;
  Real_Result<float> f;
  Real_Result<double> d;
  Real_Result<long double> l;
};

template <typename T>
void Expect_Real_Meeting(const std::string& Text, std::size_t Last, const Real_Result<T>& Result) {
  SCOPED_TRACE(detail::Type_Name<T>());
  Expect_Literal<T>(Text, Result.value, Last, detail::Problem_Kind(Result.problem));
  T item{};
  EXPECT_EQ(Parse(Text, item).Reason, detail::Problem_Words<T>(Result.problem));
  if (Result.value) {
    EXPECT_EQ(std::signbit(item), std::signbit(*Result.value));
  }
}

// The literal's nearest float, double and long double, as the compiler
// rounds them; or one problem for the three.
#define VESK_NEAREST(x) \
  {x##F}, {x}, {        \
    x##L                \
  }
#define VESK_REFUSED(p) \
  {{}, p}, {{}, p}, {   \
    {}, p               \
  }

TEST(Real_Literal, WhereTheShortRoadMeetsTheScanner) {
  using P = Literal_Problem;
  const Real_Meeting table[] = {
      // Signs and leading zeros.
      {"0.5", 3, VESK_NEAREST(0.5)},
      {"-0.5", 4, VESK_NEAREST(-0.5)},
      {"+0.5", 4, VESK_NEAREST(0.5)},
      {"123", 3, VESK_NEAREST(123.0)},
      {"-0", 2, VESK_NEAREST(-0.0)},
      {"-0.0E5", 6, VESK_NEAREST(-0.0)},
      {"000.5", 5, VESK_NEAREST(0.5)},
      {"-0001.25E+0001", 14, VESK_NEAREST(-12.5)},
      {"+-1", 1, VESK_REFUSED(P::Not_A_Literal)},
      {"-.5", 1, VESK_REFUSED(P::Not_A_Literal)},
      {"-", 1, VESK_REFUSED(P::Not_A_Literal)},
      {"inf", 0, VESK_REFUSED(P::Not_A_Literal)},
      {"nan", 0, VESK_REFUSED(P::Not_A_Literal)},
      {"0x1p3", 1, VESK_NEAREST(0.0)},
      // Exponents, with or without a point.
      {"1.2345678E+05", 13, VESK_NEAREST(1.2345678E+05)},
      {"1.2345678e-05", 13, VESK_NEAREST(1.2345678e-05)},
      {"1E5", 3, VESK_NEAREST(1E5)},
      {"1e+5", 4, VESK_NEAREST(1e+5)},
      {"1E-5", 4, VESK_NEAREST(1E-5)},
      {".5", 0, VESK_REFUSED(P::Not_A_Literal)},
      {"5.", 2, VESK_REFUSED(P::Not_A_Literal)},
      {"5.x", 2, VESK_REFUSED(P::Not_A_Literal)},
      {"1.E5", 2, VESK_REFUSED(P::Not_A_Literal)},
      {"1.5E", 4, VESK_REFUSED(P::Not_A_Literal)},
      {"1.5E+", 5, VESK_REFUSED(P::Not_A_Literal)},
      {"1.5E-", 5, VESK_REFUSED(P::Not_A_Literal)},
      {"1.5Ex", 4, VESK_REFUSED(P::Not_A_Literal)},
      {"1.5E_1", 4, VESK_REFUSED(P::Not_A_Literal)},
      {"1E", 2, VESK_REFUSED(P::Not_A_Literal)},
      // Underscores and bases.
      {"1.5_5", 5, VESK_NEAREST(1.55)},
      {"1_0.5", 5, VESK_NEAREST(10.5)},
      {"1.5E1_0", 7, VESK_NEAREST(1.5E10)},
      {"1.5__5", 4, VESK_REFUSED(P::Not_A_Literal)},
      {"16#1.8#", 7, VESK_NEAREST(1.5)},
      {"1#", 2, VESK_REFUSED(P::Not_A_Literal)},
      {"1.5#", 3, VESK_NEAREST(1.5)},
      // Many digits.
      {"1234567890123456789", 19, VESK_NEAREST(1234567890123456789.0)},
      {"12345678901234567890", 20, VESK_NEAREST(12345678901234567890.0)},
      {"0.1234567890123456789012345", 27, VESK_NEAREST(0.1234567890123456789012345)},
      {"9007199254740993", 16, VESK_NEAREST(9007199254740993.0)},
      {"1.2345678901234567_8", 20, VESK_NEAREST(1.23456789012345678)},
      {"1.2345678901234567E", 19, VESK_REFUSED(P::Not_A_Literal)},
      {"1.2345678901234567e+5x", 21, VESK_NEAREST(1.2345678901234567e+5)},
      {"1.2345678901234567#", 18, VESK_NEAREST(1.2345678901234567)},
      {"1.2345678901234567.5", 18, VESK_NEAREST(1.2345678901234567)},
      {"1.2345678901234567E400",
       22,
       {{}, P::Above_Range},
       {{}, P::Above_Range},
       {1.2345678901234567E400L}},
      {"-1.2345678901234567E-400", 24, {-0.0F}, {-0.0}, {-1.2345678901234567E-400L}},
      {"16777217", 8, VESK_NEAREST(16777217.0)},
      // The nearest double halfway between two floats, the literal not.
      {"8.09960275888443e-01", 20, VESK_NEAREST(8.09960275888443e-01)},
      {"6.141154527664185", 17, VESK_NEAREST(6.141154527664185)},
      {"3.518727491609752E-3", 20, VESK_NEAREST(3.518727491609752E-3)},
      // Each type's bounds, exponents past them.
      {"3.40282347E+38", 14, VESK_NEAREST(3.40282347E+38)},
      {"3.40282357E+38", 14, {{}, P::Above_Range}, {3.40282357E+38}, {3.40282357E+38L}},
      {"1E39", 4, {{}, P::Above_Range}, {1E39}, {1E39L}},
      {"1.0E-45", 7, VESK_NEAREST(1.0E-45)},
      {"1.0E-46", 7, {0.0F}, {1.0E-46}, {1.0E-46L}},
      {"1.7976931348623157E308",
       22,
       {{}, P::Above_Range},
       {1.7976931348623157E308},
       {1.7976931348623157E308L}},
      {"1.7976931348623159E308",
       22,
       {{}, P::Above_Range},
       {{}, P::Above_Range},
       {1.7976931348623159E308L}},
      {"4.9406564584124654E-324",
       23,
       {0.0F},
       {4.9406564584124654E-324},
       {4.9406564584124654E-324L}},
      {"1E400", 5, {{}, P::Above_Range}, {{}, P::Above_Range}, {1E400L}},
      {"-1E400", 6, {{}, P::Below_Range}, {{}, P::Below_Range}, {-1E400L}},
      {"1E-400", 6, {0.0F}, {0.0}, {1E-400L}},
      {"1E99999", 7, VESK_REFUSED(P::Above_Range)},
      {"-1E99999", 8, VESK_REFUSED(P::Below_Range)},
      {"-1E-99999", 9, {-0.0F}, {-0.0}, {-0.0L}},
      {"0E99999", 7, VESK_NEAREST(0.0)},
      {"1E999999999999999999999", 23, VESK_REFUSED(P::Above_Range)},
      // Just at the longest literal, and one past it.
      {"0." + std::string(Max_Literal - 3, '0') + "1", Max_Literal, {0.0F}, {0.0}, {1E-765L}},
      {"0." + std::string(Max_Literal - 2, '0') + "1", Max_Literal, VESK_REFUSED(P::Too_Long)},
      {"1" + std::string(Max_Literal - 1, '0'),
       Max_Literal,
       {{}, P::Above_Range},
       {{}, P::Above_Range},
       {1E766L}},
      {"1" + std::string(Max_Literal, '0'), Max_Literal, VESK_REFUSED(P::Too_Long)},
      {"1.5E" + std::string(Max_Literal - 5, '0') + "1", Max_Literal, VESK_NEAREST(15.0)},
      // What follows the literal.
      {"1.5x", 3, VESK_NEAREST(1.5)},
      {"1.5 2", 3, VESK_NEAREST(1.5)},
      {"2.5-", 3, VESK_NEAREST(2.5)},
      {"1.5.5", 3, VESK_NEAREST(1.5)},
      {"1.5E1.5", 5, VESK_NEAREST(15.0)},
      {"1.5e1e1", 5, VESK_NEAREST(15.0)},
      {"1.5E+1+1", 6, VESK_NEAREST(15.0)},
      {"7e", 2, VESK_REFUSED(P::Not_A_Literal)},
      // Blanks and marks before.
      {" \t\n\f-2.5", 8, VESK_NEAREST(-2.5)},
      {"", 0, VESK_REFUSED(P::End)},
      {" \n", 2, VESK_REFUSED(P::End)},
  };
  for (const Real_Meeting& c : table) {
    Expect_Real_Meeting(c.text, c.last, c.f);
    Expect_Real_Meeting(c.text, c.last, c.d);
    Expect_Real_Meeting(c.text, c.last, c.l);
  }
}

#undef VESK_NEAREST
#undef VESK_REFUSED

// The longest literals that reach the exact rounding: each base's digits,
// all its largest digit, 767 characters in all, with exponents around the
// smallest subnormal and the largest finite value of T and 1; and the
// longest decimal ones.
template <typename T>
std::vector<std::string> Longest_Literals() {
  constexpr int P = std::numeric_limits<T>::digits;
  constexpr int E_Min = std::numeric_limits<T>::min_exponent - 1;
  constexpr int E_Max = std::numeric_limits<T>::max_exponent - 1;
  std::vector<std::string> literals;
  for (int base = 2; base <= 16; ++base) {
    const char digit = "0123456789ABCDEF"[base - 1];
    for (const int power_of_two : {E_Min - P - 2, E_Min - P, E_Min, 0, E_Max, E_Max + 1}) {
      const long exponent = std::lround(power_of_two / std::log2(base));
      const std::string head = std::to_string(base) + "#" + digit + ".";
      const std::string tail = "#E" + std::string(exponent < 0 ? "-" : "+") +
                               std::to_string(exponent < 0 ? -exponent : exponent);
      literals.push_back(
          head + std::string(detail::Max_Literal - head.size() - tail.size(), digit) + tail);
    }
  }
  for (const char* exponent : {"E-4960", "E-330", "E-50", "E+0", "E+300", "E+4930"}) {
    const std::string tail = exponent;
    literals.push_back("9." + std::string(detail::Max_Literal - 2 - tail.size(), '9') + tail);
  }
  return literals;
}

// What Get makes of each: the value's bytes, or the failure's kind.
template <typename T>
std::vector<std::string> Read_All(const std::vector<std::string>& Literals) {
  std::vector<std::string> results;
  for (const std::string& text : Literals) {
    T item{};
    std::size_t last = 0;
    const auto failure = Failure_Of([&] { Get(text, item, last); });
    if (failure) {
      results.emplace_back(failure->Kind() == K::DATA_ERROR ? "DATA_ERROR" : "another failure");
    } else {
      // The value's own bytes, without the padding of an 80-bit long double.
      constexpr std::size_t bytes = std::numeric_limits<T>::digits == 64 ? 10 : sizeof(T);
      std::string image(bytes, '\0');
      std::memcpy(image.data(), &item, bytes);
      results.push_back(image + std::to_string(last));
    }
  }
  return results;
}

// A thread may be given 16 KiB of stack, its own record and thread-local
// storage included. The longest literals, of every base, take at most
// 5 KiB more of it than a Get that fails on its first character (whose
// raise is the larger part of what a read needs: 3.7 KiB on x86-64, 9 KiB
// on AArch64), and read there what they read here. Where a thread may
// have 16 KiB, the whole thread then leaves 3 KiB of them for the dynamic
// linker's first call through a symbol, which saves the vector registers
// (2.7 KiB with AVX-512).
template <typename T>
void Expect_Read_On_A_Small_Stack(const char* Type) {
  const std::vector<std::string> literals = Longest_Literals<T>();
  const std::vector<std::string> expected = Read_All<T>(literals);
  const auto refused = std::count(expected.begin(), expected.end(), "DATA_ERROR");
  EXPECT_GT(refused, 0);
  EXPECT_LT(refused, static_cast<long>(literals.size()));
  if (!test::Frames_As_Built) return;
  std::vector<std::string> results;
  const auto used = test::Stack_Used([&] { results = Read_All<T>(literals); });
  const std::vector<std::string> at_once = {"x"};
  const auto failing = test::Stack_Used([&] { (void)Read_All<T>(at_once); });
  if (!used || !failing) GTEST_SKIP() << "no thread with a stack of the test's own here";
  std::printf("%s: %zu bytes of stack used, %zu by a read that fails at once\n", Type, *used,
              *failing);
  EXPECT_LE(*used, *failing + 5120) << Type;
  if (test::Stack_May_Be(16384)) {
    EXPECT_LE(*used, 16384U - 3072U) << Type;
  }
  EXPECT_EQ(results, expected) << Type;
}

TEST(Real_Literal, LongestLiteralsFitASmallStack) {
  if (!test::Frames_As_Built)
    std::puts("(the sanitizers' frames are larger: read on this thread only)");
  Expect_Read_On_A_Small_Stack<float>("float");
  Expect_Read_On_A_Small_Stack<double>("double");
  Expect_Read_On_A_Small_Stack<long double>("long double");
}

// The caller's floating-point mode, flags aside: what a read must give
// back as it found it.
struct Unit_Mode {
  int Rounding = 0;
  std::uint64_t Control = 0;  // the x87 control word and MXCSR, or FPCR
  bool operator==(const Unit_Mode&) const = default;
};

#if defined(__x86_64__) || defined(__i386__)
constexpr bool Has_X87 = true;

std::uint16_t X87_Control() {
  std::uint16_t word;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}

void Load_X87_Control(std::uint16_t word) {
  __asm__ volatile("fldcw %0" : : "m"(word) : "memory");
}

std::uint16_t X87_Status() {
  std::uint16_t word;
  __asm__ volatile("fnstsw %0" : "=m"(word));
  return word;
}

void Clear_X87_Flags() {
  __asm__ volatile("fnclex" : : : "memory");
}
#else
constexpr bool Has_X87 = false;
std::uint16_t X87_Control() {
  return 0;
}
void Load_X87_Control(std::uint16_t) {}
std::uint16_t X87_Status() {
  return 0;
}
void Clear_X87_Flags() {}
#endif

#if defined(__SSE2_MATH__)
constexpr bool Has_Sse = true;
std::uint32_t Sse_Control() {
  std::uint32_t word;
  __asm__ volatile("stmxcsr %0" : "=m"(word));
  return word;
}
void Load_Sse_Control(std::uint32_t word) {
  __asm__ volatile("ldmxcsr %0" : : "m"(word) : "memory");
}
#else
constexpr bool Has_Sse = false;
std::uint32_t Sse_Control() {
  return 0;
}
void Load_Sse_Control(std::uint32_t) {}
#endif

Unit_Mode Current_Mode() {
  Unit_Mode mode;
  mode.Rounding = std::fegetround();
#if defined(__aarch64__)
  __asm__ volatile("mrs %0, fpcr" : "=r"(mode.Control));
#else
  mode.Control = (std::uint64_t{X87_Control()} << 32) | (Sse_Control() & ~0x3FU);
#endif
  return mode;
}

// A value's image for a message: its bytes, most significant first.
template <typename T>
std::string Hex(T Value) {
  constexpr std::size_t bytes = std::numeric_limits<T>::digits == 64 ? 10 : sizeof(T);
  unsigned char raw[sizeof(T)];
  std::memcpy(raw, &Value, sizeof(T));
  std::string hex;
  for (std::size_t i = bytes; i-- > 0;) {
    hex += "0123456789abcdef"[raw[i] >> 4];
    hex += "0123456789abcdef"[raw[i] & 15];
  }
  return hex;
}

// Each literal with its nearest float, double and long double, as the
// compiler rounds them: decimal ones that from_chars divides or multiplies
// in the unit, the largest 64-bit integer, and exact halfway cases, decimal
// and based, that go to even.
struct Nearest_Case {
  const char* text;
  float f;
  double d;
  long double l;
};

const Nearest_Case nearest_cases[] = {
    {"3.3", 3.3F, 3.3, 3.3L},
    {"0.1", 0.1F, 0.1, 0.1L},
    {"-0.7", -0.7F, -0.7, -0.7L},
    {"2.124", 2.124F, 2.124, 2.124L},
    {"1E23", 1E23F, 1E23, 1E23L},
    {"4.9E-300", 0.0F, 4.9E-300, 4.9E-300L},
    {"18446744073709551615", 18446744073709551615.0F, 18446744073709551615.0,
     18446744073709551615.0L},
    {"9007199254740993", 9007199254740993.0F, 9007199254740993.0, 9007199254740993.0L},
    {"16#1.000001#", 0x1.000001p0F, 0x1.000001p0, 0x1.000001p0L},
    {"16#1.00000000000000008#", 0x1.00000000000000008p0F, 0x1.00000000000000008p0,
     0x1.00000000000000008p0L},
};

template <typename T>
T Nearest(const Nearest_Case& Case) {
  if constexpr (std::is_same_v<T, float>) {
    return Case.f;
  } else if constexpr (std::is_same_v<T, double>) {
    return Case.d;
  } else {
    return Case.l;
  }
}

// Every literal read as T in the caller's current mode: the nearest T,
// bit for bit, and that mode still in force after each read, and after a
// read that raises.
template <typename T>
void Expect_Nearest_In_Mode(const char* Mode) {
  const Unit_Mode before = Current_Mode();
  for (const Nearest_Case& c : nearest_cases) {
    if (Nearest<T>(c) == 0) continue;
    T item{};
    std::size_t last = 0;
    Get(c.text, item, last);
    const Unit_Mode after = Current_Mode();
    EXPECT_EQ(Hex(item), Hex(Nearest<T>(c))) << c.text << " in " << Mode;
    EXPECT_TRUE(after == before) << c.text << " in " << Mode << ": " << std::hex << after.Control;
  }
  T item{};
  std::size_t last = 0;
  EXPECT_TRUE(
      test::Is_Failure_At(Failure_Of([&] { Get("1.0E+99999", item, last); }), K::DATA_ERROR));
  EXPECT_TRUE(Current_Mode() == before) << Mode;
}

TEST(Real_Literal, NearestInEveryRoundingMode) {
  const int saved = std::fegetround();
  const std::pair<int, const char*> modes[] = {{FE_TONEAREST, "to nearest"},
                                               {FE_UPWARD, "upward"},
                                               {FE_DOWNWARD, "downward"},
                                               {FE_TOWARDZERO, "toward zero"}};
  for (const auto& [mode, name] : modes) {
    ASSERT_EQ(std::fesetround(mode), 0);
    Expect_Nearest_In_Mode<float>(name);
    Expect_Nearest_In_Mode<double>(name);
    Expect_Nearest_In_Mode<long double>(name);
    std::fesetround(saved);
  }
}

// The x87 unit's precision control, which <cfenv> cannot set, and its
// traps: a long double is read with its 64-bit significand in any, and
// the caller's control word comes back; so do its flags when it unmasks
// an exception, which the read's own inexact steps would otherwise leave
// raised to trap at the caller's next instruction.
TEST(Real_Literal, LongDoubleInEveryX87Precision) {
  if (!Has_X87) GTEST_SKIP() << "no x87 unit";
  const std::uint16_t saved = X87_Control();
  // 53 bits to nearest; 24 bits toward zero; 53 bits with the inexact
  // exception unmasked.
  for (const std::uint16_t control :
       {std::uint16_t{0x027F}, std::uint16_t{0x0C7F}, std::uint16_t{0x025F}}) {
    for (const Nearest_Case& c : nearest_cases) {
      if (c.l == 0) continue;
      long double item = 0;
      std::size_t last = 0;
      Clear_X87_Flags();
      Load_X87_Control(control);
      Get(c.text, item, last);
      const std::uint16_t after = X87_Control(), status = X87_Status();
      Clear_X87_Flags();
      Load_X87_Control(saved);
      EXPECT_EQ(Hex(item), Hex(c.l)) << c.text << " under " << std::hex << control;
      EXPECT_EQ(after, control) << c.text;
      if (control == 0x025F) {
        EXPECT_EQ(status & 0x3F, 0) << c.text << " " << std::hex << status;
      }
    }
  }
}

// The same for the SSE unit of float and double: a caller that lets the
// inexact exception trap is not trapped by the read, and finds its flags
// as it left them.
TEST(Real_Literal, FloatAndDoubleWithTheInexactTrapOn) {
  if (!Has_Sse) GTEST_SKIP() << "float and double do not compute on the SSE unit here";
  const std::uint32_t saved = Sse_Control();
  const std::uint32_t trapping = 0x1F80 & ~0x1000U;  // inexact unmasked, no flags
  for (const Nearest_Case& c : nearest_cases) {
    float f = 0;
    double d = 0;
    std::size_t last = 0;
    Load_Sse_Control(trapping);
    Get(c.text, f, last);
    const std::uint32_t after_float = Sse_Control();
    Get(c.text, d, last);
    const std::uint32_t after_double = Sse_Control();
    Load_Sse_Control(saved);
    EXPECT_EQ(Hex(f), Hex(c.f)) << c.text;
    if (c.d != 0) {
      EXPECT_EQ(Hex(d), Hex(c.d)) << c.text;
    }
    EXPECT_EQ(after_float, trapping) << c.text;
    EXPECT_EQ(after_double, trapping) << c.text;
  }
}

// Random decimal literals, short and long, near and far from the ends of
// the range: the exact rounding agrees with std::from_chars for float and
// double, and with the C library's strtold for long double (in the C
// locale of the test).
template <typename T>
void Compare_Decimal(std::mt19937_64& Random, int Count) {
  std::uniform_int_distribution<int> digits(2, 40), digit(0, 9);
  const int max10 = std::numeric_limits<T>::max_exponent10 + 2;
  const int min10 = std::numeric_limits<T>::min_exponent10 - std::numeric_limits<T>::digits10 - 4;
  std::uniform_int_distribution<int> exponent(min10, max10);
  for (int i = 0; i < Count; ++i) {
    std::string text;
    const int n = digits(Random);
    for (int k = 0; k < n; ++k) text += static_cast<char>('0' + digit(Random));
    text.insert(1, ".");
    text += "E" + std::to_string(exponent(Random));
    T expected{};
    bool fits = true;
    if constexpr (std::is_same_v<T, long double>) {
      expected = std::strtold(text.c_str(), nullptr);
      fits = !std::isinf(expected);
    } else {
      std::uint8_t values[64];
      std::size_t count = 0;
      for (char c : text.substr(0, text.find('E'))) {
        if (c != '.') values[count++] = static_cast<std::uint8_t>(c - '0');
      }
      const long scale = std::stol(text.substr(text.find('E') + 1)) - (n - 1);
      fits = detail::Round_To_Binary(values, count, 10, scale, expected) ==
             detail::Rounded_Range::In_Range;
    }
    T item{};
    std::size_t last = 0;
    auto failure = Failure_Of([&] { Get(text, item, last); });
    if (fits) {
      ASSERT_FALSE(failure) << text;
      ASSERT_EQ(item, expected) << text;
    } else {
      ASSERT_TRUE(test::Is_Failure_At(failure, K::DATA_ERROR)) << text;
    }
  }
}

TEST(Real_Literal, DecimalRoundingAgreesWithAnIndependentOne) {
  std::mt19937_64 random(20240612);
  Compare_Decimal<float>(random, 20000);
  Compare_Decimal<double>(random, 20000);
  Compare_Decimal<long double>(random, 5000);
}

// The exact decimal digits of N * 2^K, and the power of ten of the last.
struct Decimal_Expansion {
  std::string Digits;
  int Scale = 0;
};

Decimal_Expansion Decimal_Expansion_Of(std::uint64_t N, int K) {
  std::vector<std::uint32_t> limbs;  // base 10^9, least significant first
  for (; N != 0; N /= 1000000000) limbs.push_back(static_cast<std::uint32_t>(N % 1000000000));
  auto times = [&](std::uint32_t Factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs) {
      const std::uint64_t product = std::uint64_t{limb} * Factor + carry;
      limb = static_cast<std::uint32_t>(product % 1000000000);
      carry = product / 1000000000;
    }
    for (; carry != 0; carry /= 1000000000)
      limbs.push_back(static_cast<std::uint32_t>(carry % 1000000000));
  };
  Decimal_Expansion exact;
  // 2^K is 5^-K / 10^-K for K < 0. In steps of 2^30 and 5^13, then one by
  // one.
  for (; K >= 30; K -= 30) times(std::uint32_t{1} << 30);
  for (; K > 0; --K) times(2);
  for (; K <= -13; K += 13, exact.Scale -= 13) times(1220703125);
  for (; K < 0; ++K, --exact.Scale) times(5);
  if (limbs.empty()) return {"0", 0};
  exact.Digits = std::to_string(limbs.back());
  for (std::size_t i = limbs.size() - 1; i-- > 0;) {
    const std::string limb = std::to_string(limbs[i]);
    exact.Digits += std::string(9 - limb.size(), '0') + limb;
  }
  return exact;
}

// The literals on and just beside the point halfway between the finite T
// whose bits are Pattern and the next one up (or, past the largest, the
// power of two past it): the exact midpoint, which goes to the even one; a
// 1 more after its last digit, up; its last digit 5 made 49, down; and its
// first 16 and 19 digits, down, and those plus one in the last, up, which
// a wider type may round onto the midpoint itself. Those too long for a
// literal are left out.
template <typename T, typename Bits>
void Add_Halfway_Literals(std::vector<std::string>& To, Bits Pattern) {
  constexpr int P = std::numeric_limits<T>::digits;
  constexpr int Bias = std::numeric_limits<T>::max_exponent - 1;
  const auto biased = static_cast<int>(Pattern >> (P - 1));
  const std::uint64_t fraction = Pattern & ((Bits{1} << (P - 1)) - 1);
  const std::uint64_t m = biased == 0 ? fraction : fraction | (std::uint64_t{1} << (P - 1));
  const int e = std::max(biased, 1) - Bias - (P - 1);
  // The midpoint (2m + 1) * 2^(e - 1).
  const Decimal_Expansion half = Decimal_Expansion_Of(2 * m + 1, e - 1);
  const std::string& digits = half.Digits;
  std::vector<std::string> literals = {
      digits + "E" + std::to_string(half.Scale),
      digits + "1E" + std::to_string(half.Scale - 1),
      digits.substr(0, digits.size() - 1) + "49E" + std::to_string(half.Scale - 1),
  };
  for (const std::size_t n : {16U, 19U}) {
    if (digits.size() <= n) continue;
    const std::string exponent =
        "E" + std::to_string(half.Scale + static_cast<int>(digits.size() - n));
    const std::string first = digits.substr(0, n);
    literals.push_back(first + exponent);
    literals.push_back(std::to_string(std::stoull(first) + 1) + exponent);
  }
  for (const std::string& literal : literals) {
    if (literal.size() <= detail::Max_Literal) To.push_back(literal);
  }
}

// Halfway literals around patterns of every exponent (random ones, zero's
// and the largest finite value's) and around those from 2^(P - 6) to
// 2^(P + 3), whose midpoints have few digits; random decimal literals of
// 1 to 40 digits over the whole range, and of 1 to 20 digits with a small
// exponent.
template <typename T>
std::vector<std::string> Hard_Decimal_Literals(std::mt19937_64& Random, int Count) {
  using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
  constexpr int P = std::numeric_limits<T>::digits;
  constexpr int Bias = std::numeric_limits<T>::max_exponent - 1;
  std::vector<std::string> literals;
  const Bits top_finite = static_cast<Bits>(((Bits{1} << (sizeof(T) * 8 - P)) - 2) << (P - 1) |
                                            ((Bits{1} << (P - 1)) - 1));
  Add_Halfway_Literals<T>(literals, Bits{0});
  Add_Halfway_Literals<T>(literals, top_finite);
  std::uniform_int_distribution<Bits> pattern(0, top_finite);
  std::uniform_int_distribution<Bits> near_integers(Bits{Bias + P - 6} << (P - 1),
                                                    Bits{Bias + P + 3} << (P - 1));
  for (int i = 0; i < Count; ++i) {
    Add_Halfway_Literals<T>(literals, pattern(Random));
    Add_Halfway_Literals<T>(literals, near_integers(Random));
  }
  std::uniform_int_distribution<int> digit(0, 9);
  auto add_random = [&](int Longest, int Least_Exponent, int Largest_Exponent) {
    std::string text(1, static_cast<char>('1' + digit(Random) % 9));
    for (int n = std::uniform_int_distribution<int>(1, Longest)(Random); n > 1; --n)
      text += static_cast<char>('0' + digit(Random));
    const int exponent =
        std::uniform_int_distribution<int>(Least_Exponent, Largest_Exponent)(Random);
    literals.push_back(text + "E" + std::to_string(exponent));
  };
  for (int i = 0; i < Count; ++i) {
    add_random(40, std::numeric_limits<T>::min_exponent10 - 45,
               std::numeric_limits<T>::max_exponent10 + 2);
    add_random(20, -30, 30);
  }
  return literals;
}

// What strtod or strtof gives, in the C locale of the test, rounding to
// nearest: an infinity past the largest finite value.
template <typename T>
T C_Library_Nearest(const std::string& Text) {
  if constexpr (std::is_same_v<T, float>) {
    return std::strtof(Text.c_str(), nullptr);
  } else {
    return std::strtod(Text.c_str(), nullptr);
  }
}

// Where the standard library reads float and double with from_chars, Get
// rounds decimal literals with it; elsewhere with the exact rounding. Both
// ways, and Get, give the nearest value, ties to even, as the C library
// does, on the literals where rounding is hardest.
template <typename T>
void Expect_Both_Ways_Nearest(const std::vector<std::string>& Literals) {
  int wrong = 0;
  for (const std::string& text : Literals) {
    const T expected = C_Library_Nearest<T>(text);
    const bool overflow = std::isinf(expected);
    detail::Literal_Parts parts;
    detail::Split_Literal(text.data(), text.size(), parts);
    const long scale = parts.Exponent - static_cast<long>(parts.Fraction_Digits);
    T exact = 0, chosen = 0, plain = 0, got = 0;
    const auto exact_range = detail::exact_decimal::Round(parts, scale, exact);
    const auto chosen_range = detail::decimal_rounding::Round(parts, scale, chosen);
    const bool read_plain =
        detail::decimal_rounding::Read_Plain(text.data(), text.data() + text.size(), plain);
    std::size_t last = 0;
    const auto failure = Failure_Of([&] { Get(text, got, last); });
    const auto in_range =
        overflow ? detail::Rounded_Range::Overflow : detail::Rounded_Range::In_Range;
    bool right = exact_range == in_range && chosen_range == in_range;
    right = right && (!read_plain || (!overflow && Hex(plain) == Hex(expected)));
    if (overflow) {
      right = right && test::Is_Failure_At(failure, K::DATA_ERROR);
    } else {
      right = right && Hex(exact) == Hex(expected) && Hex(chosen) == Hex(expected) && !failure &&
              Hex(got) == Hex(expected) && last == text.size();
    }
    if (!right && ++wrong <= 10) {
      ADD_FAILURE() << text << ": nearest " << Hex(expected) << ", exact " << Hex(exact)
                    << ", this build's way " << Hex(chosen) << ", Get " << Hex(got);
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(Real_Literal, DecimalRoundingBothWaysAtHalfway) {
  ASSERT_EQ(std::fegetround(), FE_TONEAREST);
  std::mt19937_64 random(20261220);
  const std::vector<std::string> floats = Hard_Decimal_Literals<float>(random, 3000);
  const std::vector<std::string> doubles = Hard_Decimal_Literals<double>(random, 3000);
  // Only midpoints of the smallest doubles are too long for a literal.
  EXPECT_GT(floats.size(), 33000U);
  EXPECT_GT(doubles.size(), 42000U);
  Expect_Both_Ways_Nearest<float>(floats);
  Expect_Both_Ways_Nearest<double>(doubles);
}

// What Get makes of a long double literal: its value, or nothing where it
// raises DATA_ERROR.
std::optional<long double> Long_Double_Read(const std::string& Text) {
  long double item = 0;
  std::size_t last = 0;
  const auto failure = Failure_Of([&] { Get(Text, item, last); });
  if (failure) {
    EXPECT_TRUE(test::Is_Failure_At(failure, K::DATA_ERROR)) << Text;
    return std::nullopt;
  }
  EXPECT_EQ(last, Text.size()) << Text;
  return item;
}

// Around the midpoint between X and the next long double up: the midpoint
// itself goes to the even one of the two, one unit more in its last digit
// up, one unit less down; where it is too long for a literal, its first
// digits go down and those plus one unit up. Past the largest finite
// value, up is DATA_ERROR.
TEST(Real_Literal, LongDoubleMidpointsGoToTheNearer) {
  const long double values[] = {1.0L,
                                3.0L,
                                0.1L,
                                1.0E-4000L,
                                1.0E+4000L,
                                0.0L,
                                std::numeric_limits<long double>::denorm_min(),
                                std::nextafter(std::numeric_limits<long double>::min(), 0.0L),
                                std::numeric_limits<long double>::min(),
                                std::nextafter(std::numeric_limits<long double>::max(), 0.0L),
                                std::numeric_limits<long double>::max()};
  for (const long double x : values) {
    const long double next = std::nextafter(x, std::numeric_limits<long double>::infinity());
    const std::optional<long double> up =
        std::isinf(next) ? std::nullopt : std::optional<long double>(next);
    const test::Expansion half = test::Midpoint_Above(x);
    const std::string& digits = half.Digits;
    std::vector<std::pair<std::string, std::optional<long double>>> cases;
    if (digits.size() <= test::Longest - 10) {
      int e = 0;
      const long double m = std::frexp(x, &e);
      // x is the even one where its last bit is clear.
      const bool x_even =
          x == 0 || std::fmod(std::ldexp(m, std::numeric_limits<long double>::digits), 2) == 0;
      cases.emplace_back(test::Literal(digits, half.Scale), x_even ? std::optional(x) : up);
      cases.emplace_back(test::Literal(test::Plus_One(digits), half.Scale), up);
      cases.emplace_back(test::Literal(test::Minus_One(digits), half.Scale), x);
    }
    // Cut past the digits that tell neighbours apart, so that the cut lies
    // between x and the midpoint.
    constexpr std::size_t apart = std::numeric_limits<long double>::max_digits10 + 2;
    for (const std::size_t cut : {apart, apart + 20, std::size_t{700}}) {
      if (cut >= digits.size()) continue;
      const long scale = half.Scale + static_cast<long>(digits.size() - cut);
      cases.emplace_back(test::Literal(digits.substr(0, cut), scale), x);
      cases.emplace_back(test::Literal(test::Plus_One(digits.substr(0, cut)), scale), up);
    }
    EXPECT_GE(cases.size(), 4U) << Hex(x);
    for (const auto& [text, expected] : cases) {
      const std::optional<long double> got = Long_Double_Read(text);
      EXPECT_EQ(got.has_value(), expected.has_value()) << text.substr(0, 60);
      if (got && expected) {
        EXPECT_EQ(Hex(*got), Hex(*expected)) << text.substr(0, 60);
      }
    }
  }
}

// A sample of what long_double_check compares with the C library's strtold
// (correctly rounded in glibc): random literals at every seventh decimal
// exponent of the range, the literals around random midpoints, printed
// long doubles, subnormals among them, and the edges of the range.
TEST(Real_Literal, LongDoubleAgreesWithTheCLibrary) {
  std::mt19937_64 random(20261221);
  std::vector<std::string> literals = test::Edge_Literals(random, 2);
  for (long e = std::numeric_limits<long double>::min_exponent10 - 60;
       e <= std::numeric_limits<long double>::max_exponent10 + 2; e += 7)
    literals.push_back(test::Random_Literal(e, random));
  for (int i = 0; i < 150; ++i) {
    test::Add_Midpoint_Literals(literals, test::Midpoint_Above(test::Random_Long_Double(random)),
                                random);
    const long double x = test::Random_Long_Double(random);
    literals.push_back(test::Printed(i % 2 == 0 ? x : std::ldexp(x, -16500), i % 41));
  }
  int wrong = 0;
  for (const std::string& text : literals) {
    const long double expected = std::strtold(text.c_str(), nullptr);
    const std::optional<long double> got = Long_Double_Read(text);
    const bool right = std::isinf(expected) ? !got : got && Hex(*got) == Hex(expected);
    if (!right && ++wrong <= 10) {
      ADD_FAILURE() << text.substr(0, 80) << ": strtold " << Hex(expected) << ", Get "
                    << (got ? Hex(*got) : "DATA_ERROR");
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(literals.size(), 2000U);
}

// Significands of 18 to 40 digits, the point anywhere among them or
// absent, and a leading zero or a sign: values of up to 38 digits are read
// in one or two limbs, so each digit and the point's place counts. The
// exponents span typical text and the edges of the range.
TEST(Real_Literal, LongDoubleOfManyDigitsAgreesWithTheCLibrary) {
  std::mt19937_64 random(20261220);
  constexpr int Top = std::numeric_limits<long double>::max_exponent10;
  const long exponents[] = {0, -30, 30, -Top + 1, -Top + 40, Top - 40, Top - 39, 1 - Top - 20};
  std::vector<std::string> literals;
  for (std::size_t count = 18; count <= 40; ++count) {
    for (const long exponent : exponents) {
      for (int round = 0; round < 6; ++round) {
        std::string digits;
        for (std::size_t i = 0; i < count; ++i) digits += static_cast<char>('0' + random() % 10);
        if (round == 1) digits[0] = '0';
        if (round == 2) digits[0] = '9', digits[1] = '9', digits[2] = '9';
        const std::size_t points[] = {
            0, 1, 19, 20, count - 1, 1 + static_cast<std::size_t>(random() % (count - 1))};
        const std::size_t point = std::min(points[round], count - 1);
        std::string text = round == 3 ? "-" : "";
        text += point == 0 ? digits : digits.substr(0, point) + '.' + digits.substr(point);
        if (point == 0 && round % 2 == 0) text += ".0";
        literals.push_back(text + 'E' + std::to_string(exponent));
      }
    }
  }
  // 2^P + 1, + 3, ...: midpoints of at most 38 digits (P is 64 or 113),
  // ties to even, down and up in turn; with digits after the point, the
  // power of ten that scales them is not exact.
  std::string power = "1";
  for (int i = 0; i < std::numeric_limits<long double>::digits; ++i) {
    int carry = 0;
    for (auto c = power.rbegin(); c != power.rend(); ++c) {
      const int twice = (*c - '0') * 2 + carry;
      *c = static_cast<char>('0' + twice % 10);
      carry = twice / 10;
    }
    if (carry != 0) power.insert(power.begin(), '1');
  }
  std::string odd = test::Plus_One(power);
  for (int j = 0; j < 4; ++j, odd = test::Plus_One(test::Plus_One(odd))) {
    const std::string exponent = "E" + std::to_string(odd.size() - 1);
    literals.push_back(odd);
    literals.push_back(odd.substr(0, 1) + '.' + odd.substr(1) + exponent);
    literals.push_back("0." + odd + "E" + std::to_string(odd.size()));
    literals.push_back(odd + ".0");
    literals.push_back(odd + "000E-3");
  }
  int wrong = 0;
  for (const std::string& text : literals) {
    const long double expected = std::strtold(text.c_str(), nullptr);
    const std::optional<long double> got = Long_Double_Read(text);
    const bool right = std::isinf(expected) ? !got : got && Hex(*got) == Hex(expected);
    if (!right && ++wrong <= 10) {
      ADD_FAILURE() << text << ": strtold " << Hex(expected) << ", Get "
                    << (got ? Hex(*got) : "DATA_ERROR");
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Written with Fore 2, Aft 8, Exp 3 by the string Put (a 15-character
// target is Fore 2) and read back: the same bits, for a strided sample of
// all patterns; an infinity's or NaN's image is no literal.
TEST(Real_Literal, FloatImagesReadBackToTheSameBits) {
  std::uint64_t differing = 0, refused = 0;
  for (std::uint64_t pattern = 0; pattern < (std::uint64_t{1} << 32); pattern += 65521) {
    const auto bits = static_cast<std::uint32_t>(pattern);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    char image[15];
    Put(std::span<char>(image), value, 8, 3);
    float back = 0;
    std::size_t last = 0;
    auto failure = Failure_Of([&] { Get(std::string_view(image, 15), back, last); });
    if (!std::isfinite(value)) {
      refused += failure && failure->Kind() == K::DATA_ERROR;
      continue;
    }
    std::uint32_t back_bits;
    std::memcpy(&back_bits, &back, sizeof back);
    if (failure || back_bits != bits || last != 15) {
      ++differing;
      ADD_FAILURE() << std::hex << bits << " " << std::string(image, 15);
      if (differing > 10) break;
    }
  }
  EXPECT_EQ(differing, 0U);
  EXPECT_GT(refused, 0U);
}

// Written with Aft 16, Exp 3 by the string Put (a 24-character target:
// Fore 2 with a three-digit exponent) and read back: the same bits for
// every edge family, where 17 digits have the least room to be wrong, and a
// random sample; an infinity's or NaN's image is no literal.
TEST(Real_Literal, DoubleImagesReadBackToTheSameBits) {
  std::vector<test::Double_Family> families = test::Double_Families(2, 200);
  test::Double_Family sample{"random patterns", {}};
  for (std::uint64_t i = 0; i < 100000; ++i) sample.Patterns.push_back(test::Sample_Pattern(i));
  families.push_back(std::move(sample));
  std::uint64_t refused = 0;
  for (const test::Double_Family& family : families) {
    std::uint64_t differing = 0;
    for (const std::uint64_t bits : family.Patterns) {
      const double value = test::Double_Of(bits);
      char image[24];
      Put(std::span<char>(image), value, 16, 3);
      double back = 0;
      std::size_t last = 0;
      auto failure = Failure_Of([&] { Get(std::string_view(image, 24), back, last); });
      if (!std::isfinite(value)) {
        refused += failure && failure->Kind() == K::DATA_ERROR;
        continue;
      }
      if (failure || test::Bits_Of(back) != bits || last != 24) {
        if (++differing <= 5) {
          ADD_FAILURE() << family.Name << ": " << std::hex << bits << " " << std::string(image, 24);
        }
      }
    }
    EXPECT_EQ(differing, 0U) << family.Name;
  }
  EXPECT_GT(refused, 0U);
}

}  // namespace
}  // namespace vesk::textio
