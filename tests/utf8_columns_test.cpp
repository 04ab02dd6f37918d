// Channels that count UTF-8 characters: the columns and line breaks of
// output, Get of a char32_t with its counters, and the columns of the other
// reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/channel.hpp>
#include <vesk/textio/integer_input.hpp>
#include <vesk/textio/text_input.hpp>
#include <vesk/textio/text_streams.hpp>

#include "tests/failure_expectations.hpp"
#include "tests/input_file.hpp"
#include "tests/sink_channel.hpp"

namespace vesk::textio {
namespace {

using K = Failure_Kind;
using test::Failure_Of;

// One Put of a string and the counters after it.
struct Put_Step {
  std::string_view text;
  // Col is the column the next character would take, so five characters on a line of five leave
  // Col at 6 and Line at 1; the break comes only with the next character.
  Count col, line;
};

// Each case starts on a fresh channel; `bytes` is all that the stream got.
struct Bounded_Case {
  const char* what;
  Encoding encoding;
  // 0 means an unbounded line.
  Count line_length;
  std::vector<Put_Step> puts;
  // Includes the line marks that the channel put in by itself at full lines.
  std::string_view bytes;
};

constexpr Encoding U = Encoding::UTF8;
constexpr Encoding B = Encoding::BYTES;

const Bounded_Case bounded_cases[] = {
    // Well-formed characters of 2, 3 and 4 bytes are one column each, and a
    // full line ends before a lead byte, never after it.
    {"2-byte character", U, 5, {{"aaaa\xC3\xA9z", 2, 2}}, "aaaa\xC3\xA9\nz"},
    {"3-byte character",
     U,
     5,
     {{"aaaa\xE2\x82\xAC\xE2\x82\xAC", 2, 2}},
     "aaaa\xE2\x82\xAC\n\xE2\x82\xAC"},
    {"4-byte character",
     U,
     5,
     {{"aaaa\xF0\x9F\x98\x80"
       "b",
       2, 2}},
     "aaaa\xF0\x9F\x98\x80\nb"},
    {"five characters of 1 to 4 bytes fill the line",
     U,
     5,
     {{"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"
       "ab",
       6, 1},
      {"c", 2, 2}},
     "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"
     "ab\nc"},
    {"full line ends before a lead byte",
     U,
     5,
     {{"aaaaa", 6, 1}, {"\xF0\x9F\x98\x80", 2, 2}},
     "aaaaa\n\xF0\x9F\x98\x80"},
    // A character split across Puts counts at its lead byte and stays on
    // its line.
    {"lead byte in one Put, continuation in the next",
     U,
     5,
     {{"aaaa\xC3", 6, 1}, {"\xA9", 6, 1}, {"z", 2, 2}},
     "aaaa\xC3\xA9\nz"},
    {"lead byte past a full line, continuations later",
     U,
     5,
     {{"aaaaa", 6, 1}, {"\xE2", 2, 2}, {"\x82", 2, 2}, {"\xAC", 2, 2}},
     "aaaaa\n\xE2\x82\xAC"},
    // Malformed bytes count a column each and go out as they stand.
    {"stray continuation bytes", U, 5, {{"aaaa\x80\x80", 2, 2}}, "aaaa\x80\n\x80"},
    {"overlong 2-byte form", U, 5, {{"aaaa\xC0\xAF", 2, 2}}, "aaaa\xC0\n\xAF"},
    {"overlong 3-byte form", U, 5, {{"aaa\xE0\x80\xAF", 2, 2}}, "aaa\xE0\x80\n\xAF"},
    {"surrogate", U, 5, {{"aaa\xED\xA0\x80", 2, 2}}, "aaa\xED\xA0\n\x80"},
    {"past U+10FFFF", U, 5, {{"a\xF4\x90\x80\x80", 6, 1}, {"b", 2, 2}}, "a\xF4\x90\x80\x80\nb"},
    {"byte that is never a lead", U, 5, {{"aaaa\xF5\xFF", 2, 2}}, "aaaa\xF5\n\xFF"},
    {"sequence cut short counts its bytes when cut",
     U,
     5,
     {{"aaa\xE2\x82", 5, 1}, {"z", 2, 2}},
     "aaa\xE2\x82\nz"},
    {"sequence cut short keeps its bytes on the line of its lead",
     U,
     5,
     {{"aaaa\xF0\x9F\x98", 6, 1}, {"z", 2, 2}},
     "aaaa\xF0\x9F\x98\nz"},
    // Unbounded: one block, Col moves by characters.
    {"unbounded line counts characters",
     U,
     0,
     {{"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 4, 1}},
     "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
    {"unbounded line: a sequence split across Puts",
     U,
     0,
     {{"\xF0\x9F", 2, 1}, {"\x98\x80", 2, 1}, {"x", 3, 1}},
     "\xF0\x9F\x98\x80x"},
    {"unbounded line: a sequence cut by a line mark character",
     U,
     0,
     {{"\xE2\x82\n", 4, 1}},
     "\xE2\x82\n"},
    // Without the key, each byte is a column, as ever.
    {"bytes: a 2-byte character is split", B, 5, {{"aaaa\xC3\xA9z", 3, 2}}, "aaaa\xC3\n\xA9z"},
    {"bytes: unbounded", B, 0, {{"\xC3\xA9\xE2\x82\xAC", 6, 1}}, "\xC3\xA9\xE2\x82\xAC"},
};

class Utf8_Output : public test::Sink_Channel {};

// Runs the table above, with the counters checked after each Put, so a wrong count in the middle
// of a split character shows at its own step.
TEST_F(Utf8_Output, CountsCharactersAndNeverSplitsOne) {
  for (const Bounded_Case& c : bounded_cases) {
    SCOPED_TRACE(c.what);
    // Drops what the previous case and its Close left in the sink, so the comparison below covers
    // this case alone.
    sink.writes.clear();
    Set_Encoding(file, c.encoding);
    Set_Line_Length(file, c.line_length);
    for (const Put_Step& step : c.puts) {
      Put(file, step.text);
      EXPECT_EQ(Col(file), step.col);
      EXPECT_EQ(Line(file), step.line);
    }
    // Compared before Close, so the expected bytes need not allow for anything that closing adds.
    EXPECT_EQ(sink.Bytes(), c.bytes);
    Close(file);
    Open();
  }
}

TEST_F(Utf8_Output, CharactersFieldsAndMarksOnAUtf8Channel) {
  Set_Encoding(file, U);
  // Characters one by one, as Put of a string on a bounded line does.
  Set_Line_Length(file, 2);
  for (char c : std::string_view("\xC3\xA9\xE2\x82\xAC\xC3\xA9")) Put(file, c);
  EXPECT_EQ(Col(file), 2);
  EXPECT_EQ(Line(file), 2);
  // Set_Col counts characters too.
  Set_Line_Length(file, 0);
  // From column 2, two spaces lead to column 4. Had the character before counted as two bytes, Col
  // would be 3 and only one space would go out. The line is unbounded first because a line of two
  // has no column 4.
  Set_Col(file, 4);
  // A field is placed by its bytes, ASCII as all fields are.
  Set_Line_Length(file, 5);
  Put_Item(file, "123");
  EXPECT_EQ(Col(file), 4);
  EXPECT_EQ(Line(file), 3);
  // A line mark ends a sequence under way: the next byte is no continuation.
  Put(file, "\xC3");
  // Without the reset here, \xA9 would complete the character begun by \xC3 and leave Col at 1
  // instead of 2.
  New_Line(file);
  Put(file, "\xA9");
  EXPECT_EQ(Col(file), 2);
  EXPECT_EQ(sink.Bytes(), "\xC3\xA9\xE2\x82\xAC\n\xC3\xA9  \n123\xC3\n\xA9");
  // After Put_Line of an unbounded line no sequence goes on.
  Set_Line_Length(file, 0);
  // The same check for the line mark of Put_Line: \x98 would be a valid third byte after \xF0\x9F,
  // but on the new line it counts as a stray byte in column 1.
  Put_Line(file, "\xF0\x9F");
  Put(file, "\x98");
  EXPECT_EQ(Col(file), 2);
}

TEST_F(Utf8_Output, TheSetterAndItsChecks) {
  // A channel counts bytes until it is told otherwise.
  EXPECT_EQ(Encoding_Of(file), B);
  Set_Encoding(file, U);
  EXPECT_EQ(Encoding_Of(file), U);
  // A change of encoding ends a sequence under way.
  Put(file, "\xC3");
  // Setting the encoding already in force is enough to end the sequence: \xC3 and \xA9 then take a
  // column each and Col is 3. As one character they would leave it at 2.
  Set_Encoding(file, U);
  Put(file, "\xA9");
  EXPECT_EQ(Col(file), 3);
  // No enumerator has this value, and the setter has to refuse it.
  EXPECT_TRUE(test::Is_Failure_At(Failure_Of([&] { Set_Encoding(file, Encoding{7}); }),
                                  K::CONSTRAINT_ERROR, "channel.cpp", true));
  // A default File_Type is not open, so both the setter and the getter end in STATUS_ERROR.
  File_Type closed;
  EXPECT_TRUE(test::Is_Failure_At(Failure_Of([&] { Set_Encoding(closed, U); }), K::STATUS_ERROR,
                                  "channel.cpp"));
  EXPECT_TRUE(test::Is_Failure_At(Failure_Of([&] { (void)Encoding_Of(closed); }), K::STATUS_ERROR,
                                  "channel.cpp"));
  // The standard channels take it too.
  Set_Encoding(Standard_Output(), U);
  EXPECT_EQ(Encoding_Of(Standard_Output()), U);
  // Standard output is shared by the whole process, so it goes back to bytes for the tests that
  // follow. Standard input, checked next, has an encoding of its own.
  Set_Encoding(Standard_Output(), B);
  EXPECT_EQ(Encoding_Of(Standard_Input()), B);
}

// One Get of a char32_t: the character, or DATA_ERROR; the counters after.
struct Read_Step {
  std::optional<char32_t> value;  // none: DATA_ERROR
  // Checked after a failed Get too: the malformed bytes are consumed, so Col has moved past them.
  Count col;
  Count line = 1;
};

struct Read_Case {
  const char* what;
  Encoding encoding;
  std::string_view text;
  // The steps must use up the whole text, since one more Get after the last step has to find the
  // end of the file.
  std::vector<Read_Step> steps;  // then END_ERROR
};

constexpr std::nullopt_t Malformed = std::nullopt;

// A failed Get takes the bytes that could still begin a character and stops before the one that
// breaks it. \xF0\x9F\x98 before a is therefore one DATA_ERROR with Col 4, and a is read next. In
// \xED\xA0\x80 the second byte already breaks the sequence, so there are three failures of one
// byte each. With BYTES the decoding is the same and only the columns differ: after a, the 2-, 3-
// and 4-byte characters move Col from 2 to 4, 7 and 11. In the case with marks, the form feed
// starts a new page, which puts Line back to 1.
const Read_Case read_cases[] = {
    {"1 to 4 bytes, a column each",
     U,
     "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"
     "b",
     {{U'a', 2}, {U'\u00E9', 3}, {U'\u20AC', 4}, {U'\U0001F600', 5}, {U'b', 6}}},
    {"the ends of each length",
     U,
     "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF0\x90\x80\x80"
     "\xF4\x8F\xBF\xBF",
     {{U'\x7F', 2},
      {U'\u0080', 3},
      {U'\u07FF', 4},
      {U'\u0800', 5},
      {U'\uD7FF', 6},
      {U'\uE000', 7},
      {U'\uFFFF', 8},
      {U'\U00010000', 9},
      {U'\U0010FFFF', 10}}},
    {"marks before a character are passed", U, "\n\f\xC3\xA9", {{U'\u00E9', 2, 1}}},
    {"stray continuation",
     U,
     "\x80"
     "a",
     {{Malformed, 2}, {U'a', 3}}},
    {"overlong 2-byte form", U, "\xC0\xAF", {{Malformed, 2}, {Malformed, 3}}},
    {"overlong 3-byte form", U, "\xE0\x80\xAF", {{Malformed, 2}, {Malformed, 3}, {Malformed, 4}}},
    {"surrogate", U, "\xED\xA0\x80", {{Malformed, 2}, {Malformed, 3}, {Malformed, 4}}},
    {"past U+10FFFF",
     U,
     "\xF4\x90\x80\x80",
     {{Malformed, 2}, {Malformed, 3}, {Malformed, 4}, {Malformed, 5}}},
    {"never a lead", U, "\xF8\xFF", {{Malformed, 2}, {Malformed, 3}}},
    {"cut short by a character",
     U,
     "\xF0\x9F\x98"
     "a",
     {{Malformed, 4}, {U'a', 5}}},
    {"cut short by a line mark", U, "\xE2\x82\n\xC3\xA9", {{Malformed, 3}, {U'\u00E9', 2, 2}}},
    {"cut short by the end of the file", U, "\xE2\x82", {{Malformed, 3}}},
    // Without the key: decoded all the same, a column for each byte.
    {"bytes: 1 to 4 bytes",
     B,
     "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"
     "b",
     {{U'a', 2}, {U'\u00E9', 4}, {U'\u20AC', 7}, {U'\U0001F600', 11}, {U'b', 12}}},
    {"bytes: cut short",
     B,
     "\xF0\x9F\x98"
     "a",
     {{Malformed, 4}, {U'a', 5}}},
};

TEST(Utf8_Input, GetOfACharacterDecodesAndCounts) {
  for (const Read_Case& c : read_cases) {
    SCOPED_TRACE(c.what);
    File_Type file = test::Open_Input(c.text);
    ASSERT_TRUE(Is_Open(file));
    Set_Encoding(file, c.encoding);
    for (const Read_Step& step : c.steps) {
      // No case expects a question mark, so a Get that returns without storing a character fails
      // the comparison.
      char32_t item = U'?';
      auto failure = Failure_Of([&] { Get(file, item); });
      if (step.value) {
        // Stops the test here, because later steps would read from the wrong place.
        ASSERT_FALSE(failure.has_value()) << failure->Message();
        EXPECT_EQ(item, *step.value);
      } else {
        EXPECT_TRUE(test::Is_Failure_At(failure, K::DATA_ERROR, "utf8_input.cpp"));
      }
      EXPECT_EQ(Col(file), step.col);
      EXPECT_EQ(Line(file), step.line);
    }
    char32_t item = U'?';
    // At the end of the file Get gives END_ERROR, not the DATA_ERROR of a sequence cut short.
    EXPECT_TRUE(
        test::Is_Failure_At(Failure_Of([&] { Get(file, item); }), K::END_ERROR, "utf8_input.cpp"));
    Close(file);
  }
}

TEST(Utf8_Input, TheSpanFormAndTheCurrentInput) {
  File_Type file = test::Open_Input("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z\n\xC3\xA9");
  ASSERT_TRUE(Is_Open(file));
  Set_Encoding(file, U);
  char32_t three[3];
  // Fills the span in order, one character per element: nine bytes are read, but Col moves by
  // three.
  Get(file, std::span<char32_t>(three));
  EXPECT_EQ(std::u32string_view(three, 3), U"\u00E9\u20AC\U0001F600");
  EXPECT_EQ(Col(file), 4);
  // The forms of Get without a file read the current input, so the file has to become that first.
  Set_Input(file);
  char32_t one = 0;
  Get(one);
  EXPECT_EQ(one, U'z');
  Get(std::span<char32_t>(&one, 1));
  EXPECT_EQ(one, U'\u00E9');
  EXPECT_EQ(Line(file), 2);
  EXPECT_EQ(Col(file), 2);
  // The current input outlives this test, so it is set back before the file it names is closed.
  Set_Input(Standard_Input());
  Close(file);
}

// One read and what it gave (a character, a line, an integer's digits), with
// the counters after it.
enum class Op { Get_Char, Get_Line, Set_Col, Skip_Line, Get_Integer, Read };

struct Input_Step {
  Op op;
  int arg;  // Get_Line, Read: the room given; Set_Col: the column
  // What Take returns; empty for Set_Col and Skip_Line, which give no data.
  std::string_view seen;
  // A character moves Col at its first byte, and its other bytes leave it there. If it turns out
  // to be cut short, the bytes held back are counted with the next read: after \xE2\x82 at Col 4,
  // reading z gives 6, one column for \x82 and one for z.
  Count col;
  Count line = 1;
};

struct Input_Case {
  const char* what;
  Encoding encoding;
  // Must not be empty: the test writes it with fwrite as one element, and an element of size 0
  // gives a result of 0.
  std::string_view text;
  std::vector<Input_Step> steps;
};

// "a", then 2-, 3- and 4-byte characters, then "b".
constexpr std::string_view Mixed =
    "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"
    "b\nz";

const Input_Case input_cases[] = {
    {"a byte each, a column for each character",
     U,
     Mixed,
     {{Op::Get_Char, 0, "a", 2},
      {Op::Get_Char, 0, "\xC3", 3},
      {Op::Get_Char, 0, "\xA9", 3},
      {Op::Get_Line, 3, "\xE2\x82\xAC", 4},
      {Op::Get_Line, 2, "\xF0\x9F", 5},
      {Op::Get_Char, 0, "\x98", 5},
      {Op::Get_Line, 2,
       "\x80"
       "b",
       6},
      {Op::Get_Line, 9, "", 1, 2},
      {Op::Get_Line, 9, "z", 1, 3}}},
    {"a whole line, then the next",
     U,
     Mixed,
     {{Op::Get_Line, 20, Mixed.substr(0, 11), 1, 2}, {Op::Get_Char, 0, "z", 2, 2}}},
    {"Set_Col stands before a character's first byte",
     U,
     Mixed,
     {{Op::Set_Col, 3, "", 3},
      {Op::Get_Char, 0, "\xE2", 4},
      {Op::Set_Col, 5, "", 5},
      {Op::Get_Char, 0, "b", 6},
      {Op::Set_Col, 1, "", 1, 2},
      {Op::Get_Char, 0, "z", 2, 2}}},
    {"Set_Col from inside a character takes its rest",
     U,
     "\xC3\xA9x\xC3\xA9y",
     {{Op::Get_Char, 0, "\xC3", 2},
      {Op::Set_Col, 2, "", 2},
      {Op::Get_Char, 0, "x", 3},
      {Op::Set_Col, 4, "", 4},
      {Op::Get_Char, 0, "y", 5}}},
    {"Set_Col over a line too short for it",
     U,
     "\xC3\xA9\xC3\xA9\n\xE2\x82\xACxy",
     {{Op::Set_Col, 3, "", 3, 2}, {Op::Get_Char, 0, "y", 4, 2}}},
    {"malformed bytes count a column each, once they are seen to be",
     U,
     "\x80"
     "a\xE2\x82z\xF0\x9F\x98z\xFF\xC0\xAF",
     {{Op::Get_Line, 4,
       "\x80"
       "a\xE2\x82",
       4},
      {Op::Get_Char, 0, "z", 6},
      {Op::Get_Char, 0, "\xF0", 7},
      {Op::Get_Line, 2, "\x9F\x98", 7},
      {Op::Get_Line, 9, "z\xFF\xC0\xAF", 1, 2}}},
    {"a line mark cuts a character short",
     U,
     "\xE2\x82\n\xC3\xA9\xC3",
     {{Op::Get_Char, 0, "\xE2", 2},
      {Op::Get_Char, 0, "\x82", 2},
      {Op::Skip_Line, 0, "", 1, 2},
      {Op::Get_Char, 0, "\xC3", 2, 2},
      {Op::Get_Char, 0, "\xA9", 2, 2},
      {Op::Get_Char, 0, "\xC3", 3, 2}}},
    {"Skip_Line from inside a character",
     U,
     "\xF0\x9F\n\xC3\xA9",
     {{Op::Get_Char, 0, "\xF0", 2},
      {Op::Skip_Line, 0, "", 1, 2},
      {Op::Get_Line, 9, "\xC3\xA9", 1, 3}}},
    {"fields after characters, and after a cut one",
     U,
     "\xC3\xA9 42\xE2\x82"
     "7 \xE2\x82\xAC",
     {{Op::Get_Char, 0, "\xC3", 2},
      {Op::Get_Char, 0, "\xA9", 2},
      {Op::Get_Integer, 0, "42", 5},
      {Op::Get_Char, 0, "\xE2", 6},
      {Op::Get_Char, 0, "\x82", 6},
      {Op::Get_Integer, 0, "7", 8},
      {Op::Get_Line, 9, " \xE2\x82\xAC", 1, 2}}},
    {"a block ends a character under way",
     U,
     "\xE2\x82"
     "a\xC3\xA9",
     {{Op::Get_Char, 0, "\xE2", 2},
      {Op::Get_Char, 0, "\x82", 2},
      {Op::Read, 2, "a\xC3", 5},
      {Op::Get_Char, 0, "\xA9", 6}}},
    // Without the key: a column for each byte, as always.
    {"bytes: a byte each",
     B,
     Mixed,
     {{Op::Get_Char, 0, "a", 2},
      {Op::Get_Char, 0, "\xC3", 3},
      {Op::Get_Char, 0, "\xA9", 4},
      {Op::Get_Line, 3, "\xE2\x82\xAC", 7},
      {Op::Get_Line, 2, "\xF0\x9F", 9},
      {Op::Set_Col, 11, "", 11},
      {Op::Get_Char, 0, "b", 12},
      {Op::Skip_Line, 0, "", 1, 2},
      {Op::Get_Line, 9, "z", 1, 3}}},
    {"bytes: malformed and fields",
     B,
     "\x80"
     "a\xE2\x82 42\xE2\x82",
     {{Op::Get_Line, 4,
       "\x80"
       "a\xE2\x82",
       5},
      {Op::Get_Integer, 0, "42", 8},
      {Op::Set_Col, 9, "", 9},
      {Op::Get_Char, 0, "\x82", 10}}},
};

// Does one step and returns what it read as a string, so that all kinds of reads compare with
// `seen` alike. A failure is not caught here but by the Failure_Of around the call.
std::string Take(File_Type File, const Input_Step& Step) {
  switch (Step.op) {
    case Op::Get_Char: {
      char c = 0;
      // Reads one byte, not one character, whatever the encoding; a 2-byte character takes two
      // such steps.
      Get(File, c);
      return std::string(1, c);
    }
    case Op::Get_Line: {
      // The span below is cut to Step.arg, so no step may ask for more than these 32 characters;
      // the same holds for the bytes of Read.
      char line[32];
      std::size_t last = 0;
      Get_Line(File, std::span<char>(line, static_cast<std::size_t>(Step.arg)), last);
      // `last` is the number of characters stored, and 0 gives an empty string for an empty line.
      return std::string(line, last);
    }
    case Op::Set_Col:
      Set_Col(File, Step.arg);
      return {};
    case Op::Skip_Line:
      Skip_Line(File);
      return {};
    case Op::Read: {
      std::byte bytes[32];
      std::size_t last = 0;
      Read(File, std::span<std::byte>(bytes, static_cast<std::size_t>(Step.arg)), last);
      // The bytes are compared as text; viewing std::byte storage as char is allowed by the
      // aliasing rules.
      return std::string(reinterpret_cast<const char*>(bytes), last);
    }
    case Op::Get_Integer: {
      std::int32_t n = 0;
      Get(File, n);
      // Blanks before the number do not show in the result: \" 42\" comes back as 42, and only Col
      // tells that they were passed.
      return std::to_string(n);
    }
  }
  // Each enumerator returns above; this line gives a result for a value outside them.
  return {};
}

// In place and byte by byte: buffers of 3 and 7 bytes end inside the
// characters, and the stream's own buffer holds the whole text.
TEST(Utf8_Input, ReadsCountAColumnForEachCharacter) {
  for (const Input_Case& c : input_cases) {
    // In the mixed text, blocks of 3 bytes cut the 4-byte character after its third byte and
    // blocks of 7 after its first. Size 0 leaves the stream its own buffer.
    for (const std::size_t size : {3, 7, 0}) {
      SCOPED_TRACE(std::string(c.what) + ", buffer " + std::to_string(size));
      std::FILE* stream = test::Temporary_Stream();
      ASSERT_NE(stream, nullptr);
      // Written as a single element, so the result is 1 only if the whole text went out.
      ASSERT_EQ(std::fwrite(c.text.data(), c.text.size(), 1, stream), 1U);
      // Between writing and reading, a stream needs a flush or a change of position; rewind also
      // makes the channel start at the first byte.
      std::fflush(stream);
      std::rewind(stream);
      // Has to hold the largest size in the loop, 7, and to stay alive as long as the stream reads
      // through it.
      char buffer[8];
      if (size != 0) {
        ASSERT_EQ(std::setvbuf(stream, buffer, _IOFBF, size), 0);
      }
      File_Type file = Open_Stream_Channel(stream, File_Mode::IN_FILE);
      Set_Encoding(file, c.encoding);
      for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Input_Step& step = c.steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        std::string seen;
        const auto failure = Failure_Of([&] { seen = Take(file, step); });
        // As each step starts where the one before stopped, nothing after a failure could be
        // judged.
        ASSERT_FALSE(failure.has_value()) << failure->Message();
        EXPECT_EQ(seen, step.seen);
        // Reading the counters in the middle of a character must not disturb it: the next step
        // still has to see its remaining bytes as continuations.
        EXPECT_EQ(Col(file), step.col);
        EXPECT_EQ(Line(file), step.line);
      }
      Close(file);
    }
  }
}

}  // namespace
}  // namespace vesk::textio
