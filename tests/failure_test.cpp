/*
 * Pins down what a failure carries and shows: a kind, a message that mostly gives the place of the
 * check, a reason, and the what() text that joins them. The tests first build failures directly,
 * then raise them through Raise_At, and then provoke them through text input and output calls,
 * copying the caught object out so that it can be examined after the handler. Line numbers in
 * library files are matched by a pattern, while this file's own are computed from __LINE__. The
 * closing tests hold Field and Number_Base to their ranges, at run time and in the type system.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <type_traits>
#include <vesk/runtime/failure.hpp>
#include <vesk/runtime/heap.hpp>
#include <vesk/textio.hpp>

namespace vesk {
namespace {

// With no third argument the reason is empty, so what() ends after the message.
TEST(Failure, KeepsKindAndMessage) {
  Failure f(Failure_Kind::CONSTRAINT_ERROR, "abc");
  EXPECT_EQ(f.Kind(), Failure_Kind::CONSTRAINT_ERROR);
  EXPECT_EQ(f.Message(), "abc");
  EXPECT_EQ(f.Reason(), "");
  EXPECT_STREQ(f.what(), "CONSTRAINT_ERROR : abc");
}

// what() is the full name, the message and the reason, each part there only
// when it is not empty.
TEST(Failure, WhatJoinsNameMessageAndReason) {
  struct Case {
    Failure_Kind kind;
    const char* message;
    const char* reason;
    const char* what;
  } const table[] = {
      {Failure_Kind::DATA_ERROR, "a.cpp:1", "not a literal",
       "QORA.IO_EXCEPTIONS.DATA_ERROR : a.cpp:1: not a literal"},
      {Failure_Kind::PROGRAM_ERROR, "", "", "PROGRAM_ERROR"},
      {Failure_Kind::STATUS_ERROR, "", "not open", "QORA.IO_EXCEPTIONS.STATUS_ERROR : not open"},
      {Failure_Kind::STORAGE_ERROR, "heap exhausted", "", "STORAGE_ERROR : heap exhausted"},
  };
  for (const Case& c : table) {
    Failure f(c.kind, c.message, c.reason);
    EXPECT_EQ(f.Message(), c.message);
    EXPECT_EQ(f.Reason(), c.reason);
    EXPECT_STREQ(f.what(), c.what);
    const Failure copy = f;  // the views are into the copy's own text
    // The message must begin as far into the copy's what() as into the original's. Where the copy
    // has storage of its own, a view still aimed at the text of f would give another address here.
    EXPECT_EQ(copy.Message().data(), copy.what() + (f.Message().data() - f.what()));
    EXPECT_EQ(copy.Reason(), c.reason);
  }
}

// The reason is built from its parts: the offending text quoted and cut,
// marks shown as '?', and the system's own text for an error number.
TEST(Failure, RaiseAtComposesTheReason) {
  // A reason takes up to three parts: words, the offending text and an error number. The 40-digit
  // row shows the cut: 32 characters stay and "..." follows inside the quotes. A newline and a tab
  // become one '?' each. Empty words bring no ": " with them, so the ENOENT row is the system's
  // text alone.
  struct Case {
    Failure_Reason reason;
    std::string expected;
  } const table[] = {
      {{"not open"}, "not open"},
      {{"not a literal", "abc"}, "not a literal: \"abc\""},
      {{"not a literal", "a\nb\tc"}, "not a literal: \"a?b?c\""},
      {{"not a literal", std::string_view("0123456789012345678901234567890123456789")},
       "not a literal: \"01234567890123456789012345678901...\""},
      {{"write refused", {}, ENOSPC}, std::string("write refused: ") + std::strerror(ENOSPC)},
      {{"", {}, ENOENT}, std::strerror(ENOENT)},
  };
  for (const Case& c : table) {
    try {
      Raise_At(Failure_Kind::DEVICE_ERROR, c.reason, Explicit_Raise);
    } catch (const Failure& f) {
      EXPECT_EQ(f.Reason(), c.expected);
      // Only the ending is fixed here, so the raise above may move to another line freely; what()
      // is then compared using the message as it was caught.
      EXPECT_TRUE(f.Message().ends_with(" explicit raise")) << f.Message();
      EXPECT_EQ(std::string(f.what()), std::string("QORA.IO_EXCEPTIONS.DEVICE_ERROR : ") +
                                           std::string(f.Message()) + ": " + c.expected);
    }
  }
}

TEST(Failure, CutsLongMessagesToTwoHundredCharacters) {
  std::string text(250, 'x');
  // Index 199 is the last character kept. A cut one short would lose the 'y', and a cut one late
  // would add an 'x' after it.
  text[199] = 'y';
  Failure f(Failure_Kind::PROGRAM_ERROR, text);
  EXPECT_EQ(f.Message(), text.substr(0, 200));
  EXPECT_EQ(std::string(f.what()), "PROGRAM_ERROR : " + text.substr(0, 200));
  // Every part at its longest still fits.
  Failure g(Failure_Kind::LAYOUT_ERROR, text, std::string(300, 'r'));
  // The full name has 31 characters, as many as the longest in the table of FullNames, so what()
  // must hold 31 + 3 + 200 + 2 + Max_Reason characters without one part shortening another.
  EXPECT_EQ(g.Message(), text.substr(0, 200));
  EXPECT_EQ(g.Reason(), std::string(Failure::Max_Reason, 'r'));
  EXPECT_EQ(std::string(g.what()), "QORA.IO_EXCEPTIONS.LAYOUT_ERROR : " + text.substr(0, 200) +
                                       ": " + std::string(Failure::Max_Reason, 'r'));
}

TEST(Failure, FullNames) {
  // The first three kinds show a bare name and the input-output kinds carry the QORA.IO_EXCEPTIONS
  // prefix. The loop sees only what is listed, so a new kind needs a row of its own.
  const std::pair<Failure_Kind, const char*> table[] = {
      {Failure_Kind::CONSTRAINT_ERROR, "CONSTRAINT_ERROR"},
      {Failure_Kind::PROGRAM_ERROR, "PROGRAM_ERROR"},
      {Failure_Kind::STORAGE_ERROR, "STORAGE_ERROR"},
      {Failure_Kind::STATUS_ERROR, "QORA.IO_EXCEPTIONS.STATUS_ERROR"},
      {Failure_Kind::MODE_ERROR, "QORA.IO_EXCEPTIONS.MODE_ERROR"},
      {Failure_Kind::NAME_ERROR, "QORA.IO_EXCEPTIONS.NAME_ERROR"},
      {Failure_Kind::USE_ERROR, "QORA.IO_EXCEPTIONS.USE_ERROR"},
      {Failure_Kind::DEVICE_ERROR, "QORA.IO_EXCEPTIONS.DEVICE_ERROR"},
      {Failure_Kind::END_ERROR, "QORA.IO_EXCEPTIONS.END_ERROR"},
      {Failure_Kind::DATA_ERROR, "QORA.IO_EXCEPTIONS.DATA_ERROR"},
      {Failure_Kind::LAYOUT_ERROR, "QORA.IO_EXCEPTIONS.LAYOUT_ERROR"},
  };
  for (auto [kind, name] : table) EXPECT_EQ(Full_Name(kind), name);
}

TEST(Failure, RaiseAtNamesTheFileAndLineOfTheCheck) {
  int line = 0;
  try {
    // The raise must stay on the very next line: the expected number is this line's plus one, and
    // a line put between the two would break the comparison below. The message holds the bare file
    // name, without folders.
    line = __LINE__ + 1;
    Raise_At(Failure_Kind::LAYOUT_ERROR);
  } catch (const Failure& f) {
    EXPECT_EQ(f.Kind(), Failure_Kind::LAYOUT_ERROR);
    EXPECT_EQ(f.Message(), "failure_test.cpp:" + std::to_string(line));
  }
  try {
    // The same rule of adjacent lines holds here; the tag adds its words after the line number.
    line = __LINE__ + 1;
    Raise_At(Failure_Kind::CONSTRAINT_ERROR, Explicit_Raise);
  } catch (const Failure& f) {
    EXPECT_EQ(f.Message(), "failure_test.cpp:" + std::to_string(line) + " explicit raise");
  }
}

// The what() of each kind of failure as the library raises it, printed as a
// table: the full name, the place of the check, and the reason's words.
TEST(Failure, WhatOfEachKindSaysWhy) {
  namespace t = textio;
  // Set up before a channel of the test's own would leave the set-up to it.
  ASSERT_EQ(t::Mode(t::Standard_Output()), t::File_Mode::OUT_FILE);
  const std::string path =
      (std::filesystem::temp_directory_path() / "vesk_failure_test_device").string();
  // Opening with "w+" creates the file, so that the read-only opening below finds it. A write
  // through that second stream then fails with EBADF, which the "a write refused" row expects.
  std::FILE* reading = std::fopen(path.c_str(), "w+");
  ASSERT_NE(reading, nullptr);
  std::fclose(reading);
  reading = std::fopen(path.c_str(), "r");
  ASSERT_NE(reading, nullptr);
  // A channel for output over a stream that can only be read: every write is refused.
  const t::File_Type refusing = t::Open_Stream_Channel(reading, t::File_Mode::OUT_FILE);
  // Three characters are one too few for the four digits of 4251.
  char cell[3];
  // The actions are std::function because some of them capture the locals around the table by
  // reference; those locals must outlive the loop that runs them.
  struct Case {
    const char* what;
    std::function<void()> action;
    Failure_Kind kind;
    std::string file;  // of the check; empty for words as the message
    std::string reason;
  };
  // The string forms of Get need somewhere to report a position; these rows all fail, and its
  // value is not examined.
  std::size_t last = 0;
  // The value becomes a Field while the arguments of Put are prepared, so the check that fails is
  // the one in types.hpp.
  int width = 300;
  const Case table[] = {
      {"width 300", [&] { t::Put(4251, width); }, Failure_Kind::CONSTRAINT_ERROR, "types.hpp",
       "outside 0 .. 255"},
      {"a string to a null channel", [] { t::Put(t::File_Type(), "x"); },
       Failure_Kind::STATUS_ERROR, "channel.cpp", "not open"},
      {"a character to standard input", [] { t::Put(t::Standard_Input(), 'x'); },
       Failure_Kind::MODE_ERROR, "channel.cpp", "open for input"},
      {"a character from standard output",
       [] {
         char c;
         t::Get(t::Standard_Output(), c);
       },
       Failure_Kind::MODE_ERROR, "text_input.cpp", "open for output"},
      {"a file that is not there",
       [] {
         // The folder is missing as well as the file, so the system's answer is ENOENT, and its
         // text ends the reason.
         t::File_Type f;
         t::Open(f, t::File_Mode::IN_FILE, "vesk-no-such-folder/no-such-file");
       },
       Failure_Kind::NAME_ERROR, "files.cpp", std::string("cannot open: ") + std::strerror(ENOENT)},
      {"a form not understood",
       [] {
         // The name is empty, so the form is the only thing here to object to; the reason quotes
         // it whole.
         t::File_Type f;
         t::Create(f, t::File_Mode::OUT_FILE, "", "shared=maybe");
       },
       Failure_Kind::USE_ERROR, "files.cpp", "form not understood: \"shared=maybe\""},
      {"a write refused", [&] { t::Put_Line(refusing, "lost"); }, Failure_Kind::DEVICE_ERROR,
       "file_layer.hpp", std::string("write refused: ") + std::strerror(EBADF)},
      {"nothing but blanks",
       [&] {
         // Blanks and line marks are passed over before a literal is looked for. Here the text
         // runs out first, which is END_ERROR rather than DATA_ERROR.
         int i;
         t::Get(" \n ", i, last);
       },
       Failure_Kind::END_ERROR, "integer_input.hpp", "nothing but blanks and marks before the end"},
      {"abc as an integer",
       [&] {
         // The leading blanks are skipped and the quoted text stops at the next blank, so the
         // reason shows "abc" without "def".
         int i;
         t::Get("  abc def", i, last);
       },
       Failure_Kind::DATA_ERROR, "integer_input.hpp", "not a literal: \"abc\""},
      {"1e400 as a double",
       [&] {
         // The literal is well formed but far above the largest double, about 1.8e308, so the
         // reason speaks of range and not of form.
         double d;
         t::Get("1e400", d, last);
       },
       Failure_Kind::DATA_ERROR, "real_input.cpp", "past the largest double: \"1e400\""},
      {"70000 as a short",
       [&] {
         // 70000 fits an int but not a 16-bit short, whose largest value is 32767; the reason
         // names the target type.
         short i;
         t::Get("70000", i, last);
       },
       Failure_Kind::DATA_ERROR, "integer_input.hpp", "past the largest short: \"70000\""},
      {"-1 as an unsigned",
       [&] {
         // The sign is accepted as part of the literal and the value is then found too low,
         // instead of wrapping round to a large unsigned number.
         unsigned u;
         t::Get("-1", u, last);
       },
       Failure_Kind::DATA_ERROR, "integer_input.hpp", "below the lowest unsigned int: \"-1\""},
      {"17#1# as an integer",
       [&] {
         // The row names no file, so the place of this check is left open; the kind and the reason
         // are still compared.
         long i;
         t::Get("17#1#", i, last);
       },
       Failure_Kind::DATA_ERROR, "", "base outside 2 .. 16: \"17#1#\""},
      {"4251 in 3 characters", [&] { t::Put(cell, 4251); }, Failure_Kind::LAYOUT_ERROR,
       "integer_fields.cpp", "image longer than the target"},
      {"an object too large", [] { Alloc(4294967295u); }, Failure_Kind::STORAGE_ERROR, "", ""},
  };
  for (const Case& c : table) {
    // Kept outside the handler, so that the checks can use the failure after the catch block ends.
    std::optional<Failure> raised;
    try {
      c.action();
    } catch (const Failure& f) {
      raised = f;
    }
    // An ASSERT and not an EXPECT, since the lines below read through the optional.
    ASSERT_TRUE(raised) << c.what;
    std::printf("%-34s %s\n", c.what, raised->what());
    EXPECT_EQ(raised->Kind(), c.kind) << c.what;
    EXPECT_EQ(raised->Reason(), c.reason) << c.what;
    // "KIND : file.cpp:NN: reason", each part where there is one.
    if (!c.file.empty()) {
      // The dot of the file name is escaped, so that it matches only a dot. The optional tail lets
      // through " explicit raise", which the failed range check of width 300 adds after its line
      // number.
      const std::regex located(std::regex_replace(c.file, std::regex(R"(\.)"), R"(\.)") +
                               ":[1-9][0-9]*( .+)?");
      EXPECT_TRUE(std::regex_match(std::string(raised->Message()), located)) << raised->Message();
    }
    // Built from the caught message, so this checks how the parts are joined and not the line
    // number. Without a reason, as for the object too large, no second colon follows.
    std::string expected = std::string(Full_Name(c.kind)) + " : " + std::string(raised->Message());
    if (!c.reason.empty()) expected += ": " + c.reason;
    EXPECT_EQ(raised->what(), expected);
  }
  // The handle above is const, so a copy of it is passed to Close.
  t::File_Type channel = refusing;
  try {
    t::Close(channel);
  } catch (const Failure&) {
    // The line left unfinished is refused too.
  }
  std::remove(path.c_str());
}

// Each operation that can fail on a closed handle names its own check, never
// a helper shared with other operations.
TEST(Failure, EachOperationOnAClosedHandleNamesItsOwnCheck) {
  namespace t = textio;
  using F = t::File_Type;
  // A plain function pointer is enough, because the lambdas below capture nothing. The handle is
  // passed as a modifiable reference, so that operations such as Close can be called on it.
  struct Case {
    const char* what;
    void (*act)(F&);
  };
  const Case table[] = {
      {"Put character", [](F& f) { t::Put(f, 'a'); }},
      {"Put string", [](F& f) { t::Put(f, "x"); }},
      {"Put_Line", [](F& f) { t::Put_Line(f, "x"); }},
      {"New_Line", [](F& f) { t::New_Line(f); }},
      {"New_Page", [](F& f) { t::New_Page(f); }},
      {"Put_Item", [](F& f) { t::Put_Item(f, "x"); }},
      {"Put integer", [](F& f) { t::Put(f, 4251); }},
      {"Put real", [](F& f) { t::Put(f, 2.124); }},
      {"Set_Line_Length", [](F& f) { t::Set_Line_Length(f, 5); }},
      {"Set_Page_Length", [](F& f) { t::Set_Page_Length(f, 5); }},
      {"Line_Length", [](F& f) { t::Line_Length(f); }},
      {"Page_Length", [](F& f) { t::Page_Length(f); }},
      {"Col", [](F& f) { t::Col(f); }},
      {"Line", [](F& f) { t::Line(f); }},
      {"Page", [](F& f) { t::Page(f); }},
      {"Set_Col", [](F& f) { t::Set_Col(f, 2); }},
      {"Set_Line", [](F& f) { t::Set_Line(f, 2); }},
      {"Flush", [](F& f) { t::Flush(f); }},
      {"Name", [](F& f) { t::Name(f); }},
      {"Mode", [](F& f) { t::Mode(f); }},
      {"Close", [](F& f) { t::Close(f); }},
      {"Set_Output", [](F& f) { t::Set_Output(f); }},
      {"Set_Error", [](F& f) { t::Set_Error(f); }},
      {"Set_Input", [](F& f) { t::Set_Input(f); }},
      {"Reset", [](F& f) { t::Reset(f); }},
      {"Reset to a mode", [](F& f) { t::Reset(f, t::File_Mode::IN_FILE); }},
      {"Delete", [](F& f) { t::Delete(f); }},
      {"Form", [](F& f) { t::Form(f); }},
      {"Set_Buffering", [](F& f) { t::Set_Buffering(f, t::Buffering::FULL); }},
      {"Buffering_Of", [](F& f) { t::Buffering_Of(f); }},
      {"Get character",
       [](F& f) {
         // The targets in these rows stay unset: the operation is expected to raise on the closed
         // handle before a value matters.
         char c;
         t::Get(f, c);
       }},
      {"Get string",
       [](F& f) {
         char s[2];
         t::Get(f, s);
       }},
      {"Get_Line",
       [](F& f) {
         char s[2];
         std::size_t last;
         t::Get_Line(f, s, last);
       }},
      {"Skip_Line", [](F& f) { t::Skip_Line(f); }},
      {"Skip_Page", [](F& f) { t::Skip_Page(f); }},
      {"End_Of_Line", [](F& f) { t::End_Of_Line(f); }},
      {"End_Of_Page", [](F& f) { t::End_Of_Page(f); }},
      {"End_Of_File", [](F& f) { t::End_Of_File(f); }},
      {"Look_Ahead",
       [](F& f) {
         char c;
         bool end;
         t::Look_Ahead(f, c, end);
       }},
      {"Get int",
       [](F& f) {
         int i;
         t::Get(f, i);
       }},
      {"Get unsigned long long",
       [](F& f) {
         // A second integer type, beside int, shows that the two have checks at different places;
         // float and double are paired below in the same way.
         unsigned long long i;
         t::Get(f, i);
       }},
      {"Get double",
       [](F& f) {
         double d;
         t::Get(f, d);
       }},
      {"Get float",
       [](F& f) {
         float d;
         t::Get(f, d);
       }},
  };
  // Keyed by message, that is by file and line, so two operations sharing one check collide here.
  std::map<std::string, std::string> seen;  // message -> operation
  for (const Case& c : table) {
    // A new handle for each row, never opened, so that no operation can affect the next one.
    F closed;
    std::optional<Failure> raised;
    try {
      c.act(closed);
    } catch (const Failure& f) {
      raised = f;
    }
    ASSERT_TRUE(raised) << c.what;
    EXPECT_EQ(raised->Kind(), Failure_Kind::STATUS_ERROR) << c.what;
    EXPECT_EQ(raised->Reason(), "not open") << c.what;
    const std::string message(raised->Message());
    // Only a .cpp file with a bare line number will do. A check inside a template in a header
    // would give the same place for int and for unsigned long long.
    EXPECT_TRUE(std::regex_match(message, std::regex("[a-z_]+\\.cpp:[1-9][0-9]*")))
        << c.what << ": " << message;
    // A failed emplace leaves the earlier entry in place and returns it, so the report can name
    // both operations that gave the same message.
    const auto [at, fresh] = seen.emplace(message, c.what);
    EXPECT_TRUE(fresh) << c.what << " and " << at->second << " both say " << message;
  }
}

TEST(FieldTypes, OutOfRangeValuesFailWhereTheyAreMade) {
  using textio::Field;
  using textio::Number_Base;
  EXPECT_EQ(int(Field(0)), 0);
  EXPECT_EQ(int(Field(255)), 255);
  EXPECT_EQ(int(Number_Base(2)), 2);
  EXPECT_EQ(int(Number_Base(16)), 16);
  // -1 and 256 lie just outside the range 0 .. 255 on either side, while both ends were accepted
  // above.
  for (int bad : {-1, 256, 1000}) {
    try {
      Field f(bad);
      // Reached only if the constructor returned; the value printed then shows what the bad
      // argument turned into.
      ADD_FAILURE() << "Field(" << bad << ") made " << int(f);
    } catch (const Failure& e) {
      EXPECT_EQ(e.Kind(), Failure_Kind::CONSTRAINT_ERROR);
      EXPECT_NE(e.Message().find("types.hpp:"), std::string_view::npos);
      EXPECT_TRUE(e.Message().ends_with(" explicit raise"));
    }
  }
  // 1 and 17 are the nearest values outside 2 .. 16.
  for (int bad : {0, 1, 17}) {
    EXPECT_THROW(Number_Base{bad}, Failure);
  }
}

// A wider argument is checked at its full value, never cut to its low bits.
TEST(FieldTypes, WideArgumentsAreCheckedWhole) {
  using textio::Field;
  using textio::Number_Base;
  // True only for a constraint failure marked as an explicit raise. A make() that returns gives
  // false, and an exception of another type passes through and fails the test.
  auto refused = [](auto make) {
    try {
      make();
      return false;
    } catch (const Failure& e) {
      return e.Kind() == Failure_Kind::CONSTRAINT_ERROR && e.Message().ends_with(" explicit raise");
    }
  };
  // 4294967299 is 2^32 + 3. Cut to 32 bits it would become an acceptable 3, so the check has to
  // come before the narrowing.
  EXPECT_TRUE(refused([] { return Field(std::int64_t{4294967299}); }));  // low bits 3
  // The same for an unsigned source: the low 32 bits are 5, which would be in range.
  EXPECT_TRUE(refused([] { return Field(std::uint64_t{0x100000005}); }));
  EXPECT_TRUE(refused([] { return Field(std::uint32_t{4294967295u}); }));       // -1 as an int
  EXPECT_TRUE(refused([] { return Number_Base(std::int64_t{0x100000010}); }));  // low bits 16
  EXPECT_TRUE(refused([] { return Number_Base(std::uint16_t{17}); }));
  // A narrow signed value must keep its sign: the same eight bits read as unsigned are 255, which
  // Field accepts.
  EXPECT_TRUE(refused([] { return Field(std::int8_t{-1}); }));
  // The range decides, not the width of the source type: a 64-bit 255 is accepted at the upper
  // end.
  EXPECT_EQ(int(Field(std::uint64_t{255})), 255);
  EXPECT_EQ(int(Number_Base(std::int64_t{16})), 16);
  EXPECT_EQ(int(Field(std::uint8_t{7})), 7);
}

// A floating-point width, a bool or a character is a mistake that must not compile.
static_assert(!std::is_convertible_v<double, textio::Field>);
static_assert(!std::is_convertible_v<float, textio::Field>);
static_assert(!std::is_convertible_v<long double, textio::Number_Base>);
static_assert(!std::is_convertible_v<bool, textio::Field>);
static_assert(!std::is_convertible_v<char, textio::Number_Base>);
// Integer types wider or narrower than int still convert implicitly, so a plain integer can be
// written where a Field or Number_Base is wanted.
static_assert(std::is_convertible_v<long long, textio::Field>);
static_assert(std::is_convertible_v<unsigned short, textio::Number_Base>);

}  // namespace
}  // namespace vesk
