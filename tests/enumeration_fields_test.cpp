#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/channel.hpp>
#include <vesk/textio/enumeration_fields.hpp>
#include <vesk/textio/integer_fields.hpp>
#include <vesk/textio/text_input.hpp>

#include "tests/failure_expectations.hpp"
#include "tests/input_file.hpp"
#include "tests/sink_channel.hpp"

// Every allocation of the test program, counted: reading and writing names
// must take none.
namespace {
std::atomic<long> allocations{0};
}  // namespace
// GCC takes the free below for a mismatch with the inlined new.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace paint {
enum class Color { Red, Green, Dark_Blue };
constexpr auto Names(Color) {
  return vesk::textio::Name_Table<Color>(
      {{Color::Red, "Red"}, {Color::Green, "GREEN"}, {Color::Dark_Blue, "dark_blue"}});
}

// Names that cannot be had at compile time: checked at the first use.
enum class Shade { Light, Dark };
auto Names(Shade) {
  static const std::string dark = "Dark";
  return vesk::textio::Name_Table<Shade>({{Shade::Light, "Light"}, {Shade::Dark, dark}});
}
enum class Bad_Shade { Light, Dark };
auto Names(Bad_Shade) {
  static const std::string light = "LIGHT";
  return vesk::textio::Name_Table<Bad_Shade>(
      {{Bad_Shade::Light, "Light"}, {Bad_Shade::Dark, light}});
}
}  // namespace paint

namespace vesk::textio {
namespace {

using K = Failure_Kind;
using paint::Color;
using test::Failure_Of;
using test::Is_Failure_At;

constexpr auto L = Type_Set::LOWER_CASE;
constexpr auto U = Type_Set::UPPER_CASE;

// The settings go back to their defaults after each test.
class Enumeration_Channel : public test::Sink_Channel {
 protected:
  void TearDown() override {
    Sink_Channel::TearDown();
    Default_Enumeration_Width = 0;
    Default_Setting = Type_Set::UPPER_CASE;
  }
  std::string Bytes() {
    std::string bytes;
    for (const auto& w : Take()) bytes += w;
    return bytes;
  }
};

TEST_F(Enumeration_Channel, ImagesArePaddedOnTheRightAndNeverCut) {
  struct Case {
    std::optional<bool> flag;  // else Color::Dark_Blue
    int width;
    Type_Set set;
    std::string_view field;
  };
  const Case cases[] = {
      {true, 0, U, "TRUE"},     {false, 0, U, "FALSE"},      {true, 0, L, "true"},
      {false, 7, L, "false  "}, {false, 3, U, "FALSE"},      {true, 4, U, "TRUE"},
      {{}, 0, U, "DARK_BLUE"},  {{}, 12, L, "dark_blue   "}, {{}, 1, L, "dark_blue"},
  };
  for (const Case& c : cases) {
    if (c.flag)
      Put(file, *c.flag, c.width, c.set);
    else
      Put(file, Color::Dark_Blue, c.width, c.set);
    // One field, one write.
    EXPECT_EQ(Take(), std::vector<std::string>{std::string(c.field)});
  }
  Put(file, Color::Red);
  Put(file, Color::Green, 0, L);
  EXPECT_EQ(Bytes(), "REDgreen");
}

TEST_F(Enumeration_Channel, SettingsAndTheCurrentOutput) {
  Default_Enumeration_Width = 6;
  Default_Setting = Type_Set::LOWER_CASE;
  Put(file, true);
  Put(file, Color::Red);
  Set_Output(file);
  Put(false);
  Put(Color::Green, 0, U);
  EXPECT_EQ(Bytes(), "true  red   false GREEN");
}

TEST_F(Enumeration_Channel, BoundedLinesMoveTheFieldWhole) {
  Set_Line_Length(file, 8);
  Put(file, "abc");
  Put(file, false, 6);  // 6 from column 4 passes column 8: the next line
  Put(file, true);      // columns 7 .. 10 do not fit either
  EXPECT_EQ(Bytes(), "abc\nFALSE \nTRUE");
  EXPECT_TRUE(Is_Failure_At(Failure_Of([&] { Put(file, false, 9); }), K::LAYOUT_ERROR));
  Set_Line_Length(file, 4);
  EXPECT_TRUE(Is_Failure_At(Failure_Of([&] { Put(file, false); }), K::LAYOUT_ERROR));
  EXPECT_TRUE(Is_Failure_At(Failure_Of([&] { Put(file, Color::Green); }), K::LAYOUT_ERROR));
  EXPECT_TRUE(Take().empty());
}

TEST_F(Enumeration_Channel, AValueWithoutANameIsAConstraintError) {
  EXPECT_TRUE(Is_Failure_At(Failure_Of([&] { Put(file, static_cast<Color>(7)); }),
                            K::CONSTRAINT_ERROR, "", true));
  char to[12] = "untouched";
  EXPECT_TRUE(Is_Failure_At(Failure_Of([&] { Put(to, static_cast<Color>(-1)); }),
                            K::CONSTRAINT_ERROR, "", true));
  EXPECT_STREQ(to, "untouched");
  // The value is checked before the channel.
  EXPECT_TRUE(Is_Failure_At(Failure_Of([] { Put(File_Type(), static_cast<Color>(7)); }),
                            K::CONSTRAINT_ERROR, "", true));
  EXPECT_TRUE(Is_Failure_At(Failure_Of([] { Put(File_Type(), true); }), K::STATUS_ERROR));
  EXPECT_TRUE(Take().empty());
}

TEST(Enumeration_String, FillsFromTheLeftOrIsALayoutError) {
  struct Case {
    std::size_t size;
    std::optional<bool> flag;  // else Color::Red
    Type_Set set;
    std::optional<std::string_view> image;  // none: LAYOUT_ERROR
  };
  const Case cases[] = {
      {4, true, U, "TRUE"}, {7, true, L, "true   "}, {5, false, L, "false"}, {4, false, U, {}},
      {0, true, U, {}},     {3, {}, L, "red"},       {6, {}, U, "RED   "},   {2, {}, U, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::string to(c.size, '*');
    std::span<char> target(to);
    auto failure = Failure_Of([&] {
      if (c.flag)
        Put(target, *c.flag, c.set);
      else
        Put(target, Color::Red, c.set);
    });
    if (c.image) {
      EXPECT_FALSE(failure);
      EXPECT_EQ(to, *c.image);
    } else {
      EXPECT_TRUE(Is_Failure_At(failure, K::LAYOUT_ERROR));
      EXPECT_EQ(to, std::string(c.size, '*'));
    }
  }
}

// The rest of the current line, after what Get took.
std::string Rest_Of_Line(File_Type File) {
  std::array<char, 100> rest{};
  std::size_t last = 0;
  if (End_Of_File(File)) return "<end>";
  Get_Line(File, std::span<char>(rest), last);
  return std::string(rest.data(), last);
}

struct Read_Case {
  std::string_view text;
  std::optional<bool> value;  // none: a failure of this kind
  std::size_t taken;          // characters passed and taken (Last; Parse's Last on a failure)
  K kind = K::DATA_ERROR;
  std::string_view reason = {};  // of the string form's failure, when given
};

// The channel, the string form and Parse read each text alike.
template <typename T>
void Expect_Read(const Read_Case& c, std::optional<T> value) {
  SCOPED_TRACE(std::string(c.text));
  File_Type file = test::Open_Input(c.text);
  T item{};
  auto failure = Failure_Of([&] { Get(file, item); });
  if (value) {
    EXPECT_FALSE(failure) << failure->what();
    EXPECT_EQ(item, *value);
  } else {
    EXPECT_TRUE(Is_Failure_At(failure, c.kind));
  }
  // What is left after what was taken.
  EXPECT_EQ(Rest_Of_Line(file), c.taken < c.text.size() && c.kind != K::END_ERROR
                                    ? std::string(c.text.substr(c.taken))
                                    : std::string("<end>"));
  Close(file);

  T from_string{};
  std::size_t last = 999;
  auto string_failure = Failure_Of([&] { Get(c.text, from_string, last); });
  if (value) {
    EXPECT_FALSE(string_failure);
    EXPECT_EQ(from_string, *value);
    EXPECT_EQ(last, c.taken);
  } else {
    EXPECT_TRUE(Is_Failure_At(string_failure, c.kind));
    EXPECT_EQ(last, 999U);
    if (!c.reason.empty() && string_failure) {
      EXPECT_EQ(string_failure->Reason(), c.reason);
    }
  }

  T parsed{};
  const Parse_Result read = Parse(c.text, parsed);
  EXPECT_EQ(read.Last, c.taken);
  EXPECT_EQ(static_cast<bool>(read), value.has_value());
  if (value) {
    EXPECT_EQ(parsed, *value);
  } else {
    EXPECT_EQ(read.Kind, c.kind);
  }
}

TEST(Enumeration_Get, WhatABoolGetTakesAndRefuses) {
  const Read_Case cases[] = {
      {"TRUE", true, 4},
      {"true", true, 4},
      {"fAlSe rest", false, 5},
      {"false,", false, 5},
      {"  \t\n\n\f  True x", true, 12},
      {"True_1", {}, 6, K::DATA_ERROR, "identifier that names no value: \"True_1\""},
      {"TRUEx", {}, 5},
      {"yes", {}, 3},
      {"1", {}, 0, K::DATA_ERROR, "not an identifier: \"1\""},
      {"  _x", {}, 2, K::DATA_ERROR, "not an identifier: \"_x\""},
      {"a__b", {}, 2, K::DATA_ERROR, "not an identifier: \"a__b\""},
      {"TRUE_", {}, 5},
      {"", {}, 0, K::END_ERROR},
      {" \n \f ", {}, 5, K::END_ERROR},
  };
  for (const Read_Case& c : cases) Expect_Read<bool>(c, c.value);
}

TEST(Enumeration_Get, AnEnumerationIsReadByItsNameInAnyCase) {
  const std::pair<Read_Case, std::optional<Color>> cases[] = {
      {{"red", {}, 3}, Color::Red},
      {{" Dark_Blue.", {}, 10}, Color::Dark_Blue},
      {{"GREEN", {}, 5}, Color::Green},
      {{"Dark__Blue", {}, 5}, {}},
      {{"purple", {}, 6, K::DATA_ERROR, "identifier that names no value: \"purple\""}, {}},
      {{"", {}, 0, K::END_ERROR}, {}},
  };
  for (const auto& [c, value] : cases) Expect_Read<Color>(c, value);
}

TEST(Enumeration_Get, TheFileFormQuotesWhatItTookAndTheCurrentInputIsRead) {
  File_Type file = test::Open_Input("a__b\nred TRUE");
  bool flag = false;
  const auto failure = Failure_Of([&] { Get(file, flag); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->Reason(), "not an identifier: \"a__\"");
  Skip_Line(file);
  Set_Input(file);
  Color color = Color::Green;
  Get(color);
  Get(flag);
  EXPECT_EQ(color, Color::Red);
  EXPECT_TRUE(flag);
  EXPECT_TRUE(Is_Failure_At(Failure_Of([&] { Get(flag); }), K::END_ERROR));
  Close(file);  // which leaves nothing selected
  // A null channel is not open; an output channel cannot be read, nor an
  // input channel written.
  File_Type none;
  EXPECT_TRUE(Is_Failure_At(Failure_Of([&] { Get(none, flag); }), K::STATUS_ERROR));
  File_Type output = Open_Stream_Channel(test::Temporary_Stream(), File_Mode::OUT_FILE);
  EXPECT_TRUE(Is_Failure_At(Failure_Of([&] { Get(output, color); }), K::MODE_ERROR));
  Close(output);
  File_Type input = test::Open_Input("x");
  EXPECT_TRUE(Is_Failure_At(Failure_Of([&] { Put(input, true); }), K::MODE_ERROR));
  Close(input);
}

TEST(Enumeration_Names, ATableThatIsNotConstantIsCheckedAtItsFirstUse) {
  char to[8];
  Put(std::span<char>(to), paint::Shade::Dark, L);
  EXPECT_EQ(std::string_view(to, 8), "dark    ");
  paint::Shade shade = paint::Shade::Dark;
  std::size_t last = 0;
  Get("LIGHT", shade, last);
  EXPECT_EQ(shade, paint::Shade::Light);
  // Two names alike: every use fails, and nothing is read or written.
  for (int use = 0; use < 2; ++use) {
    auto failure = Failure_Of([&] { Put(std::span<char>(to), paint::Bad_Shade::Dark); });
    EXPECT_TRUE(Is_Failure_At(failure, K::PROGRAM_ERROR));
    if (failure) {
      EXPECT_EQ(failure->Reason(), "enumeration names alike without regard to case");
    }
  }
  paint::Bad_Shade bad = paint::Bad_Shade::Dark;
  const auto failure = Failure_Of([&] { (void)Parse("light", bad); });
  EXPECT_TRUE(Is_Failure_At(failure, K::PROGRAM_ERROR));
  EXPECT_EQ(bad, paint::Bad_Shade::Dark);
}

// The steps under the fields, for names given at run time: a name is
// written in the case asked for, read back as its index, and one longer than
// any name of a table (255 characters) is refused before anything is written.
TEST_F(Enumeration_Channel, NamesGivenAtRunTime) {
  const std::string_view keywords[] = {"Start", "Stop", "Pause_Now"};
  Put_Name(file, keywords[2], 11, L);
  Put_Name(file, keywords[0], 0, U);
  EXPECT_EQ(Bytes(), "pause_now  START");
  char to[6];
  Put_Name(std::span<char>(to), "Stop", U);
  EXPECT_EQ(std::string_view(to, 6), "STOP  ");

  const std::string longest(255, 'a'), too_long(256, 'a');
  Put_Name(file, longest, 0, U);
  EXPECT_EQ(Bytes(), std::string(255, 'A'));
  EXPECT_TRUE(Is_Failure_At(Failure_Of([&] { Put_Name(file, too_long, 0, U); }),
                            K::CONSTRAINT_ERROR, "", true));
  std::string big(300, '*');
  EXPECT_TRUE(Is_Failure_At(Failure_Of([&] { Put_Name(std::span<char>(big), too_long, U); }),
                            K::CONSTRAINT_ERROR, "", true));
  EXPECT_EQ(big, std::string(300, '*'));
  // The length is checked before the channel.
  EXPECT_TRUE(Is_Failure_At(Failure_Of([&] { Put_Name(File_Type(), too_long, 0, U); }),
                            K::CONSTRAINT_ERROR, "", true));
  EXPECT_TRUE(Take().empty());

  File_Type input = test::Open_Input(" PAUSE_now stop go");
  EXPECT_EQ(Get_Name(input, keywords), 2U);
  EXPECT_EQ(Get_Name(input, keywords), 1U);
  EXPECT_TRUE(Is_Failure_At(Failure_Of([&] { (void)Get_Name(input, keywords); }), K::DATA_ERROR));
  Close(input);
  std::size_t last = 0;
  EXPECT_EQ(Get_Name("  start!", keywords, last), 0U);
  EXPECT_EQ(last, 7U);
  std::size_t index = 9;
  const Parse_Result read = Parse_Name("go", keywords, index);
  EXPECT_FALSE(read);
  EXPECT_EQ(read.Reason, "identifier that names no value");
  EXPECT_EQ(index, 9U);
  EXPECT_TRUE(Parse_Name("stop", keywords, index));
  EXPECT_EQ(index, 1U);
}

// An identifier longer than the longest name is no name, from a channel as
// from a string: its first 255 characters do not make it the 255-character
// name they spell.
TEST(Enumeration_Get, AnIdentifierLongerThanEveryNameNamesNothing) {
  const std::string name(255, 'a');
  const std::string_view names[] = {name};
  for (const std::size_t length : {std::size_t{256}, std::size_t{300}}) {
    SCOPED_TRACE(length);
    const std::string text(length, 'A');
    File_Type file = test::Open_Input(text);
    const auto failure = Failure_Of([&] { (void)Get_Name(file, names); });
    EXPECT_TRUE(Is_Failure_At(failure, K::DATA_ERROR));
    EXPECT_TRUE(End_Of_File(file));  // taken whole
    Close(file);
    std::size_t index = 7;
    EXPECT_FALSE(Parse_Name(text, names, index));
  }
  File_Type file = test::Open_Input(std::string(255, 'A'));
  EXPECT_EQ(Get_Name(file, names), 0U);
  Close(file);
  // A name of more than 255 characters stands for nothing, read whole or not.
  const std::string long_name(256, 'a');
  const std::string_view long_names[] = {long_name};
  std::size_t index = 7;
  EXPECT_FALSE(Parse_Name(long_name, long_names, index));
  file = test::Open_Input(long_name);
  EXPECT_TRUE(Is_Failure_At(Failure_Of([&] { (void)Get_Name(file, long_names); }), K::DATA_ERROR));
  Close(file);
}

TEST(Enumeration_Heap, NothingIsAllocatedOnThePathsNorByTheirFailures) {
  // A file, not the capture sink, which keeps what it is given in strings.
  File_Type file = Open_Stream_Channel(test::Temporary_Stream(), File_Mode::OUT_FILE);
  File_Type input = test::Open_Input("  dark_blue TRUE True_1");
  char to[10];
  bool flag = false;
  Color color = Color::Red;
  std::size_t last = 0;
  const long before = allocations.load();
  Put(file, true, 9);
  Put(file, Color::Green, 0, L);
  Put(std::span<char>(to), false);
  Put(std::span<char>(to), Color::Dark_Blue);
  Get(input, color);
  Get(input, flag);
  Get("false", flag, last);
  (void)Parse("purple", color);
  try {
    Get(input, flag);
  } catch (const Failure&) {
  }
  try {
    Put(file, static_cast<Color>(9));
  } catch (const Failure&) {
  }
  const long after = allocations.load();
  Close(input);
  Close(file);
  EXPECT_EQ(after, before);
  EXPECT_EQ(color, Color::Dark_Blue);
  EXPECT_FALSE(flag);
}

// The checks of a table, at compile time (Compile.Names* show the refusals).
static_assert(detail::Problem_Of(paint::Names(Color{})) == detail::Names_Problem::None);
constexpr bool Table_Refused(detail::Names_Problem Problem, std::string_view A, std::string_view B,
                             bool Same_Value = false) {
  return detail::Problem_Of(Name_Table<Color>(
             {{Color::Red, A}, {Same_Value ? Color::Red : Color::Green, B}})) == Problem;
}
using P = detail::Names_Problem;
static_assert(Table_Refused(P::None, "A1_b2", "a1_b3"));
static_assert(Table_Refused(P::Not_Identifier, "Red", "2nd"));
static_assert(Table_Refused(P::Not_Identifier, "Red", "_x"));
static_assert(Table_Refused(P::Not_Identifier, "Red", "a__b"));
static_assert(Table_Refused(P::Not_Identifier, "Red", "b_"));
static_assert(Table_Refused(P::Not_Identifier, "Red", ""));
static_assert(Table_Refused(P::Not_Identifier, "Red", "dark blue"));
static_assert(Table_Refused(P::Alike, "Red", "rED"));
static_assert(Table_Refused(P::Named_Twice, "Red", "Crimson", true));

// A bool is written and read as a name, never as a number.
template <typename T>
concept Puttable = requires(T v, File_Type f, std::span<char> to) {
  Put(v);
  Put(f, v);
  Put(to, v);
};
static_assert(Puttable<bool> && Puttable<Color>);
template <typename T>
concept Readable_With_Width = requires(File_Type f, T& item) {
  Get(f, item, 0);
};
static_assert(!Readable_With_Width<bool> && !Readable_With_Width<Color>);

}  // namespace
}  // namespace vesk::textio
