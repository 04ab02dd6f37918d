// Characters, strings and lines read from channels open for input, the
// counters of what was read, and the line, page and file ends.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/channel.hpp>
#include <vesk/textio/files.hpp>
#include <vesk/textio/integer_input.hpp>
#include <vesk/textio/real_input.hpp>
#include <vesk/textio/text_input.hpp>

#include "tests/byte_pipe.hpp"
#include "tests/failure_expectations.hpp"
#include "tests/input_file.hpp"
#include "tests/nonblocking_pipe.hpp"
#include "tests/sink_channel.hpp"
#include "tests/stored_text.hpp"
#include "textio/channel/file_layer.hpp"

namespace vesk::textio {
namespace {

using K = Failure_Kind;
using test::Failure_Of;
using test::Open_Input;

std::string Short_Name(Failure_Kind Kind) {
  std::string_view full = Full_Name(Kind);
  return std::string(full.substr(full.rfind('.') + 1));
}

// Runs Ops on the channel, one letter each, and tells what each saw:
//   c  Get of a character: the character
//   w  Get of a 3-character string: [...]
//   g  Get_Line into 80 characters: [...]
//   G  Get_Line into 2 characters: [...]
//   s  Skip_Line: s          S  Skip_Line (2): S
//   p  Skip_Page: p
//   l  End_Of_Line, e  End_Of_Page, f  End_Of_File: T or F
//   k  Look_Ahead: 'x', or $ at the end of a line (with Item as it was)
//   C  Set_Col (5): C        N  Set_Line (3): N
//   i  Get of an integer: the value
//   r  Get of a double: the value as %g writes it
//   @  the counters: @Col,Line,Page
// and on the channel's stream, beside the channel:
//   b  fgetc: <the byte>, or <EOF>
//   u  ungetc of the byte 8: u
//   t  ftell, less Origin: #position
// A failure shows as !KIND.
std::string Transcript(File_Type File, std::string_view Ops, long Origin = 0) {
  std::string out;
  for (char op : Ops) {
    if (!out.empty()) out += ' ';
    auto failure = Failure_Of([&] {
      std::array<char, 80> line{};
      std::size_t last = 0;
      char c = '?';
      bool end = false;
      switch (op) {
        case 'c':
          Get(File, c);
          out += c;
          break;
        case 'w':
          Get(File, std::span<char>(line.data(), 3));
          out += '[' + std::string(line.data(), 3) + ']';
          break;
        case 'g':
        case 'G':
          Get_Line(File, std::span<char>(line.data(), op == 'g' ? 80 : 2), last);
          out += '[' + std::string(line.data(), last) + ']';
          break;
        case 's':
        case 'S':
          Skip_Line(File, op == 's' ? 1 : 2);
          out += op;
          break;
        case 'p':
          Skip_Page(File);
          out += 'p';
          break;
        case 'l':
          out += End_Of_Line(File) ? 'T' : 'F';
          break;
        case 'e':
          out += End_Of_Page(File) ? 'T' : 'F';
          break;
        case 'f':
          out += End_Of_File(File) ? 'T' : 'F';
          break;
        case 'k':
          Look_Ahead(File, c, end);
          if (end) {
            out += c == '?' ? "$" : "$ with Item changed";
          } else {
            out += std::string{'\'', c, '\''};
          }
          break;
        case 'C':
          Set_Col(File, 5);
          out += 'C';
          break;
        case 'N':
          Set_Line(File, 3);
          out += 'N';
          break;
        case 'i': {
          int value = 0;
          Get(File, value);
          out += std::to_string(value);
          break;
        }
        case 'r': {
          double value = 0;
          Get(File, value);
          char image[32];
          std::snprintf(image, sizeof image, "%g", value);
          out += image;
          break;
        }
        case 'b': {
          const int b = std::fgetc(File.Record()->Stream);
          out += b == EOF ? std::string("<EOF>") : '<' + std::string(1, static_cast<char>(b)) + '>';
          break;
        }
        case 'u':
          std::ungetc('8', File.Record()->Stream);
          out += 'u';
          break;
        case 't':
          out += '#' + std::to_string(std::ftell(File.Record()->Stream) - Origin);
          break;
        case '@':
          out += '@' + std::to_string(Col(File)) + ',' + std::to_string(Line(File)) + ',' +
                 std::to_string(Page(File));
          break;
        default:
          ADD_FAILURE() << "no such operation " << op;
      }
    });
    if (failure) out += '!' + Short_Name(failure->Kind());
  }
  return out;
}

struct Reading_Case {
  const char* what;
  std::string_view text;
  const char* ops;
  const char* seen;
};

const Reading_Case reading_cases[] = {
    // The end of the file.
    {"empty file", "", "@lefcwgsp@",
     "@1,1,1 T T T !END_ERROR !END_ERROR !END_ERROR !END_ERROR "
     "!END_ERROR @1,1,1"},
    {"last line without a mark", "ab\ncd", "g@fg@fg", "[ab] @1,2,1 F [cd] @1,3,1 T !END_ERROR"},
    {"last line without a mark, skipped", "ab", "c@s@s@", "a @2,1,1 s @1,2,1 !END_ERROR @1,2,1"},
    {"a line mark at the end ends the file", "ab\n", "cc@fsf", "a b @3,1,1 T s T"},
    {"a final empty line is not read", "ab\n\n", "gfg", "[ab] T !END_ERROR"},
    {"only a line mark", "\n", "flegs", "T T T !END_ERROR !END_ERROR"},
    {"page mark at the end", "ab\n\f", "g@fep", "[ab] @1,1,2 T T !END_ERROR"},
    {"characters pass marks, nothing past the end", "a\n", "cc@", "a !END_ERROR @2,1,1"},
    // Counters across line and page marks.
    {"counters", "a\nb\fc\n\fd", "c@c@c@c@f", "a @2,1,1 b @2,2,1 c @2,1,2 d @2,1,3 T"},
    {"a page mark ends its line and page", "ab\fcd", "g@g@", "[ab] @1,1,2 [cd] @1,2,2"},
    {"empty lines and pages", "\n\n\f\f\nx", "c@", "x @2,2,3"},
    {"skip lines", "a\nb\nc\nd", "S@cs@c", "S @1,3,1 c s @1,4,1 d"},
    {"skip_line passes the page mark", "ab\n\fc", "s@c", "s @1,1,2 c"},
    {"skip pages", "a\nb\n\fc\nd\fe", "p@cp@c@p@f", "p @1,1,2 c p @1,1,3 e @2,1,3 p @1,1,4 T"},
    {"skip the last page without a mark", "a\nb", "p@fp", "p @1,1,2 T !END_ERROR"},
    // Line ends and look-ahead.
    {"end of line", "a\nb", "lcllc@l", "F a T T b @2,2,1 T"},
    {"end of page", "a\n\fb\nc\n", "ecece@cecef", "F a T b F @2,1,2 c T !END_ERROR T T"},
    {"end of page at a bare page mark", "a\fb", "cecf", "a T b T"},
    {"end of file after pending marks", "\n\fx", "fef@c@", "F T F @1,1,1 x @2,1,2"},
    {"look-ahead takes nothing", "x\ny", "k@ckk@cf", "'x' @1,1,1 x $ $ @2,1,1 y T"},
    {"look-ahead at the end", "", "k", "$"},
    // Strings and lines.
    {"a string passes marks", "ab\ncd", "w@c", "[abc] @2,2,1 d"},
    {"a string past the end", "ab", "w", "!END_ERROR"},
    {"a line as long as the item leaves its end", "ab\ncd\n", "G@lG@G@",
     "[ab] @3,1,1 T [] @1,2,1 [cd] @3,2,1"},
    {"an empty line", "\nab", "g@g", "[] @1,2,1 [ab]"},
    {"the rest of a line", "abc\nd", "cg@c", "a [bc] @1,2,1 d"},
    {"carriage returns are characters", "a\r\nb", "g", "[a\r]"},
    {"a lone carriage return", "a\rb\nc", "g@g", "[a\rb] @1,2,1 [c]"},
    {"carriage returns before a mark", "\r\r\nx", "cc@c", "\r \r @3,1,1 x"},
    {"a carriage return looked at", "\rx\n", "kckcl", "'\r' \r 'x' x T"},
    {"a carriage return at the end of a line", "a\rb", "clclc@f", "a F \r F b @4,1,1 T"},
    {"a carriage return at the end of the file", "ab\ncd\r", "gg@f", "[ab] [cd\r] @1,3,1 T"},
    {"a carriage return alone at the end", "a\r", "cc@fc", "a \r @3,1,1 T !END_ERROR"},
    {"the byte 26 is a character", "a\032b\nnext", "gfgf", "[a\032b] F [next] T"},
    {"lines read to the end", "abc\ndefg\n\nx\n", "fgfgfgfgf", "F [abc] F [defg] F [] F [x] T"},
    // Skipping forward with Set_Col and Set_Line.
    {"set_col on the line", "abcdefg\n", "C@c", "C @5,1,1 e"},
    {"set_col on a later line", "abcdef\nxy\nabcdefgh", "cccccC@c", "a b c d e C @5,3,1 e"},
    {"set_col at the column", "abcdefg", "ccccC@c", "a b c d C @5,1,1 e"},
    {"set_col at the column, at a line's end", "abcd\nx", "ccccC@c", "a b c d C @5,1,1 x"},
    {"set_col at the column, at the end", "abcd", "ccccC@f", "a b c d C @5,1,1 T"},
    {"set_col past the end", "ab", "C", "!END_ERROR"},
    {"set_line", "a\nb\nc", "N@c", "N @1,3,1 c"},
    {"set_line from the middle of a line", "a\nb\nc", "ccN@c", "a b N @1,3,1 c"},
    {"set_line on the next page", "a\nb\nc\nd\fe\nf\ng", "ccccN@c", "a b c d N @1,3,2 g"},
    {"set_line to an unmarked last line's end", "a\nb", "N@c", "N @1,3,1 !END_ERROR"},
    {"set_line past the end", "a\n", "N", "!END_ERROR"},
};

// A case's test name: its words run together, each capitalised, with
// what is not a letter or a digit left out ("set_col at the column" is
// SetColAtTheColumn).
std::string Case_Name(std::string_view what) {
  std::string name;
  bool word_start = true;
  for (const char c : what) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (letter || (c >= '0' && c <= '9')) {
      name += word_start && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      word_start = false;
    } else if (c != '\'') {
      word_start = true;
    }
  }
  return name;
}

// What a failing case prints of itself.
void PrintTo(const Reading_Case& c, std::ostream* os) {
  *os << c.what;
}

class Reading : public testing::TestWithParam<Reading_Case> {};

TEST_P(Reading, SeesWhatTheFileHolds) {
  const Reading_Case& c = GetParam();
  File_Type file = Open_Input(c.text);
  ASSERT_TRUE(Is_Open(file));
  EXPECT_EQ(Transcript(file, c.ops), c.seen) << c.what;
  Close(file);
}

// Unbuffered, the stream gives back what an operation only looked at.
TEST_P(Reading, SeesWhatAnUnbufferedStreamHolds) {
  const Reading_Case& c = GetParam();
  File_Type file = Open_Input(c.text);
  ASSERT_TRUE(Is_Open(file));
  Set_Buffering(file, Buffering::NONE);
  EXPECT_EQ(Transcript(file, c.ops), c.seen) << c.what;
  Close(file);
}

// In a buffer of a few bytes, the operations that take their characters
// straight from it meet its end everywhere.
TEST_P(Reading, SeesWhatASmallBufferHolds) {
  const Reading_Case& c = GetParam();
  for (const std::size_t size : {2, 3, 7}) {
    SCOPED_TRACE("buffer " + std::to_string(size));
    std::FILE* stream = test::Temporary_Stream();
    ASSERT_NE(stream, nullptr);
    if (!c.text.empty()) {
      ASSERT_EQ(std::fwrite(c.text.data(), c.text.size(), 1, stream), 1U);
    }
    std::fflush(stream);
    std::rewind(stream);
    char buffer[8];
    ASSERT_EQ(std::setvbuf(stream, buffer, _IOFBF, size), 0);
    File_Type file = Open_Stream_Channel(stream, File_Mode::IN_FILE);
    EXPECT_EQ(Transcript(file, c.ops), c.seen) << c.what;
    Close(file);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Reading, testing::ValuesIn(reading_cases),
                         [](const testing::TestParamInfo<Reading_Case>& info) {
                           return Case_Name(info.param.what);
                         });

// The same on a named file that holds the text as this platform's text files
// store it (13 10 for each line mark on Windows), with each buffering:
// unbuffered, too, nothing is lost.
class Reading_Stored : public testing::TestWithParam<std::tuple<Reading_Case, std::string_view>> {};

TEST_P(Reading_Stored, SeesWhatTheFileHolds) {
  const auto& [c, form] = GetParam();
  File_Type file;
  Create(file, File_Mode::APPEND_FILE, {}, form);
  const std::string stored = test::Stored(c.text);
  std::FILE* raw = std::fopen(std::string(Name(file)).c_str(), "wb");
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(std::fwrite(stored.data(), 1, stored.size(), raw), stored.size());
  std::fclose(raw);
  Reset(file, File_Mode::IN_FILE);
  EXPECT_EQ(Transcript(file, c.ops), c.seen) << c.what;
  Close(file);
}

INSTANTIATE_TEST_SUITE_P(Cases, Reading_Stored,
                         testing::Combine(testing::ValuesIn(reading_cases),
                                          testing::Values("buffering=none", "buffering=line",
                                                          "buffering=full")),
                         [](const testing::TestParamInfo<Reading_Stored::ParamType>& info) {
                           return Case_Name(std::get<0>(info.param).what) + "_" +
                                  Case_Name(std::get<1>(info.param));
                         });

// Between two operations the stream stands where the channel does: what
// an operation only looked at is still in the stream for the C library's
// reads and for other channels over it. The marks that a page end was
// looked for are held by the channel.
struct Stream_Case {
  const char* what;
  std::string_view text, ops, seen, rest;
};
const Stream_Case stream_cases[] = {
    {"look ahead", "ab\ncd", "k", "'a'", "ab\ncd"},
    {"a character", "ab\ncd", "c", "a", "b\ncd"},
    {"the end of a line looked for", "ab\ncd", "ccl", "a b T", "\ncd"},
    {"the end of a page looked for", "ab\ncd", "cce", "a b F", "cd"},
    {"an integer", "12 34\n", "i", "12", " 34\n"},
    {"an integer at a mark", "12\n34", "i", "12", "\n34"},
    {"an integer refused", "12x", "ii", "12 !DATA_ERROR", "x"},
    {"two integers to the end", "12 34", "iif", "12 34 T", ""},
    {"a line", "ab\ncd\n", "g", "[ab]", "cd\n"},
    {"set_col", "abcdefg", "C", "C", "efg"},
};

TEST(Reading_Stream, StandsWhereTheChannelDoes) {
  for (const Stream_Case& c : stream_cases) {
    SCOPED_TRACE(c.what);
    std::FILE* stream = test::Temporary_Stream();
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(std::fwrite(c.text.data(), c.text.size(), 1, stream), 1U);
    std::rewind(stream);
    File_Type file = Open_Stream_Channel(stream, File_Mode::IN_FILE);
    EXPECT_EQ(Transcript(file, c.ops), c.seen);
    std::string rest;
    for (int b; (b = std::fgetc(stream)) != EOF;) rest += static_cast<char>(b);
    EXPECT_EQ(rest, c.rest);
    Close(file);
  }
}

// Fields read beside the C library's own reads of the stream, in a buffer of
// every size, the fields at every offset in it: the stream gives each byte
// once, in order, to whichever reads it, and the counters count what the
// channel read. The text comes after a first line that moves it by 0 to 7
// bytes; the ops after it read the same in every case.
const std::string_view fields_text = "  12 -345\n6789\n\f+1 2.5E3  16#FF#\n\n x 77\n 9\n\f";
constexpr const char* fields_ops = "i@t b i@t i@t g@t r@t c r@t k i@t i@t b u i@t i@t i@t i@tf";
constexpr const char* fields_seen =
    "12 @5,2,1 #4 < > -345 @9,2,1 #9 6789 @5,3,1 #14 [] @1,1,2 #16 1 @3,1,2 #18 "
    "  2500 @9,1,2 #24 ' ' 255 @17,1,2 #32 !DATA_ERROR @2,3,2 #35 <x> u 8 @3,3,2 #36 "
    "77 @6,3,2 #39 9 @3,4,2 #42 !END_ERROR @3,4,2 #44 T";

// The text of fields_text moved by Shift bytes, and how far it is moved.
std::string Shifted_Fields(int Shift) {
  return std::string(static_cast<std::size_t>(Shift), '0') + "1\n" + std::string(fields_text);
}

// The transcript of fields_ops after the first line, without the ops that
// Leave_Out names, and with Get of a character for each fgetc where
// Characters_For_Bytes.
std::string Fields_Transcript(File_Type File, long Origin, std::string_view Leave_Out = "",
                              bool Characters_For_Bytes = false) {
  EXPECT_EQ(Transcript(File, "i"), "1");
  std::string ops;
  for (char op : std::string_view(fields_ops)) {
    if (op == ' ' || Leave_Out.find(op) != std::string_view::npos) continue;
    ops += op == 'b' && Characters_For_Bytes ? 'c' : op;
  }
  return Transcript(File, ops, Origin);
}

// What fields_seen shows without the positions.
std::string Without_Positions(std::string_view Seen) {
  std::string out;
  for (std::size_t i = 0; i < Seen.size();) {
    if (Seen[i] == '#') {
      while (i < Seen.size() && Seen[i] != ' ') ++i;
      ++i;
      continue;
    }
    out += Seen[i++];
  }
  return out;
}

TEST(Reading_Fields, BesideTheStreamInABufferOfEverySize) {
  // 0: the C library's own buffer. (Some C libraries take no buffer below 2
  // bytes, and without a buffer lose a byte given back.)
  for (const int size : {0, 2, 3, 4, 7, 64}) {
    for (int shift = 0; shift < 8; ++shift) {
      SCOPED_TRACE("buffer " + std::to_string(size) + ", shift " + std::to_string(shift));
      const std::string text = Shifted_Fields(shift);
      std::FILE* stream = test::Temporary_Stream();
      ASSERT_NE(stream, nullptr);
      ASSERT_EQ(std::fwrite(text.data(), text.size(), 1, stream), 1U);
      std::fflush(stream);
      std::rewind(stream);
      char buffer[64];
      if (size > 0) {
        ASSERT_EQ(std::setvbuf(stream, buffer, _IOFBF, static_cast<std::size_t>(size)), 0);
      }
      File_Type file = Open_Stream_Channel(stream, File_Mode::IN_FILE);
      EXPECT_EQ(Fields_Transcript(file, shift + 2), fields_seen);
      Close(file);
    }
  }
}

// Through a pipe whose writer gives one byte at a time: the buffer holds
// what has come so far.
TEST(Reading_Fields, FromAPipeByteByByte) {
  for (int shift = 0; shift < 8; ++shift) {
    SCOPED_TRACE("shift " + std::to_string(shift));
    test::Byte_Pipe pipe(Shifted_Fields(shift));
    ASSERT_NE(pipe.Reader(), nullptr);
    File_Type file = Open_Stream_Channel(pipe.Reader(), File_Mode::IN_FILE);
    EXPECT_EQ(Fields_Transcript(file, 0, "t"), Without_Positions(fields_seen));
    Close(file);
  }
}

// A named file, which holds the text as the platform's text files store it:
// on Windows the channel translates each 13 10 itself, also for fields.
TEST(Reading_Fields, FromANamedFileAsStored) {
  for (const std::string_view form : {"buffering=none", "buffering=full"}) {
    for (int shift = 0; shift < 8; ++shift) {
      SCOPED_TRACE(std::string(form) + ", shift " + std::to_string(shift));
      File_Type file;
      Create(file, File_Mode::APPEND_FILE, {}, form);
      const std::string stored = test::Stored(Shifted_Fields(shift));
      std::FILE* raw = std::fopen(std::string(Name(file)).c_str(), "wb");
      ASSERT_NE(raw, nullptr);
      EXPECT_EQ(std::fwrite(stored.data(), 1, stored.size(), raw), stored.size());
      std::fclose(raw);
      Reset(file, File_Mode::IN_FILE);
      EXPECT_EQ(Fields_Transcript(file, 0, "tu", true),
                "12 @5,2,1   -345 @10,2,1 6789 @5,3,1 [] @1,1,2 1 @3,1,2   2500 @9,1,2 ' ' 255 "
                "@17,1,2 !DATA_ERROR @2,3,2 x 77 @6,3,2 9 @3,4,2 !END_ERROR @3,4,2 "
                "!END_ERROR @3,4,2 T");
      Close(file);
    }
  }
}

// A read that fails for a moment (an empty pipe that does not wait, a
// signal) is DEVICE_ERROR once: what comes later is read, and the end of the
// file is the end as ever.
TEST(Reading_Transient_Failure, IsRaisedOnceAndTheReadingGoesOn) {
  test::Nonblocking_Pipe pipe;
  if (pipe.Reader() == nullptr) GTEST_SKIP() << "no pipe that does not wait here";
  File_Type file = Open_Stream_Channel(pipe.Reader(), File_Mode::IN_FILE);
  EXPECT_EQ(Transcript(file, "cf"), "!DEVICE_ERROR !DEVICE_ERROR");
  ASSERT_TRUE(pipe.Write("ab\n"));
  // The read after the line mark, for a page mark, fails.
  EXPECT_EQ(Transcript(file, "ccf@"), "a b !DEVICE_ERROR @3,1,1");
  ASSERT_TRUE(pipe.Write("\f"));
  pipe.Close_Writer();
  EXPECT_EQ(Transcript(file, "fec@s@"), "T T !END_ERROR @3,1,1 s @1,1,2");
  Close(file);
}

// Every byte comes back as it was, 128 .. 255 and NUL among them.
TEST(Reading_Bytes, EveryByteButTheMarksIsACharacter) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    if (b != '\n' && b != '\f') all += static_cast<char>(b);
  }
  File_Type file = Open_Input(all);
  std::string back(all.size(), '\0');
  std::size_t last = 0;
  Get_Line(file, std::span<char>(back), last);
  EXPECT_EQ(last, all.size());
  EXPECT_EQ(back, all);
  EXPECT_TRUE(End_Of_File(file));
  EXPECT_EQ(Col(file), static_cast<Count>(all.size()) + 1);
  Close(file);
}

// The operations that read check the channel: open, then open for input;
// Skip_Line's Spacing comes first of all.
struct Check_Case {
  const char* what;
  void (*act)(File_Type);
};
const Check_Case check_cases[] = {
    {"Get char",
     [](File_Type f) {
       char c;
       Get(f, c);
     }},
    {"Get string",
     [](File_Type f) {
       char s[2];
       Get(f, std::span<char>(s));
     }},
    {"Get_Line",
     [](File_Type f) {
       char s[2];
       std::size_t last;
       Get_Line(f, std::span<char>(s), last);
     }},
    {"Skip_Line", [](File_Type f) { Skip_Line(f); }},
    {"Skip_Page", [](File_Type f) { Skip_Page(f); }},
    {"End_Of_Line", [](File_Type f) { End_Of_Line(f); }},
    {"End_Of_Page", [](File_Type f) { End_Of_Page(f); }},
    {"End_Of_File", [](File_Type f) { End_Of_File(f); }},
    {"Look_Ahead",
     [](File_Type f) {
       char c;
       bool end;
       Look_Ahead(f, c, end);
     }},
    {"Set_Input", [](File_Type f) { Set_Input(f); }},
};

class Input_Checks : public test::Sink_Channel {};

TEST_F(Input_Checks, OpenThenOpenForInput) {
  for (const Check_Case& c : check_cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(test::Is_Failure_At(Failure_Of([&] { c.act(File_Type()); }), K::STATUS_ERROR));
    EXPECT_TRUE(test::Is_Failure_At(Failure_Of([&] { c.act(file); }), K::MODE_ERROR));
  }
  EXPECT_TRUE(sink.writes.empty());
  EXPECT_TRUE(test::Is_Failure_At(Failure_Of([] { Skip_Line(File_Type(), 0); }),
                                  K::CONSTRAINT_ERROR, {}, true));
}

// Output on a channel open for input fails before anything is read or
// written.
TEST(Input_Channel, RefusesOutput) {
  File_Type file = Open_Input("ab");
  const std::pair<const char*, void (*)(File_Type)> writes[] = {
      {"Put char", [](File_Type f) { Put(f, 'x'); }},
      {"Put string", [](File_Type f) { Put(f, "xy"); }},
      {"Put_Line", [](File_Type f) { Put_Line(f, "xy"); }},
      {"New_Line", [](File_Type f) { New_Line(f); }},
      {"New_Page", [](File_Type f) { New_Page(f); }},
      {"Put_Item", [](File_Type f) { Put_Item(f, "12"); }},
      {"Flush", [](File_Type f) { Flush(f); }},
      {"Set_Output", [](File_Type f) { Set_Output(f); }},
      {"Line_Length", [](File_Type f) { Line_Length(f); }},
  };
  for (const auto& write : writes) {
    SCOPED_TRACE(write.first);
    EXPECT_TRUE(test::Is_Failure_At(Failure_Of([&] { write.second(file); }), K::MODE_ERROR));
  }
  EXPECT_EQ(Transcript(file, "g@"), "[ab] @1,2,1");
  Close(file);
}

// The forms without a channel read the current input.
TEST(Current_Input, TheTwinsReadTheSelectedChannel) {
  File_Type file = Open_Input("a\nbc\nd\fe\n");
  Set_Input(file);
  EXPECT_EQ(Current_Input(), file);
  char c = '?';
  bool end = true;
  Look_Ahead(c, end);
  EXPECT_FALSE(end);
  EXPECT_EQ(c, 'a');
  Get(c);
  EXPECT_EQ(c, 'a');
  EXPECT_TRUE(End_Of_Line());
  Skip_Line();
  char two[2];
  Get(std::span<char>(two));
  EXPECT_EQ(std::string(two, 2), "bc");
  std::size_t last = 9;
  Get_Line(std::span<char>(two), last);
  EXPECT_EQ(last, 0U);
  EXPECT_FALSE(End_Of_Page());
  Get(c);
  EXPECT_EQ(c, 'd');
  EXPECT_TRUE(End_Of_Page());
  Skip_Page();
  EXPECT_FALSE(End_Of_File());
  Get(c);
  EXPECT_EQ(c, 'e');
  EXPECT_TRUE(End_Of_File());
  Close(file);
  EXPECT_FALSE(Current_Input());
  EXPECT_TRUE(test::Is_Failure_At(Failure_Of([&] { Get(c); }), K::STATUS_ERROR));
}

}  // namespace
}  // namespace vesk::textio
