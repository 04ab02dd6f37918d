/*
 * Drives text output channels over capture sinks, refusing devices and child processes, and
 * compares the exact writes, the Col, Line and Page counters and the kind of failure raised.
 * Tables of captureless lambdas hold the cases; the tests loop over them and reopen the channel
 * where a case needs fresh counters. The chain of open channels, detail::Open_Files, is shared by
 * the whole process, so a test has to leave it empty. Tests of the standard channels replace
 * descriptors 1 and 2, so they run in a child through Run_Child, which brings back the output and
 * a report string.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <sys/wait.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/channel.hpp>

#include "tests/capture_stream.hpp"
#include "tests/failure_expectations.hpp"
#include "tests/sink_channel.hpp"
#include "tests/stored_text.hpp"
#include "textio/channel/file_layer.hpp"

namespace vesk::textio {
namespace {

using K = Failure_Kind;

using test::Failure_Of;
using test::Open_Sink;
using test::Sink;

// No failure gives nullopt, so comparing the result with a kind simply fails, and a test can also
// expect nullopt from an action that must succeed.
template <class Action>
std::optional<Failure_Kind> Kind_Of(Action action) {
  auto failure = Failure_Of(action);
  if (!failure) return std::nullopt;
  return failure->Kind();
}

// Every failure of the layer names the place of its check, "file.cpp:123",
// and a value check adds " explicit raise".
void Expect_Located(const Failure& f) {
  // The kind passed in is the failure's own, so this checks the place and the suffix, not the
  // kind; callers compare the kind themselves.
  EXPECT_TRUE(test::Is_Failure_At(f, f.Kind(), {}, f.Kind() == K::CONSTRAINT_ERROR));
}

#ifdef _WIN32
constexpr Failure_Kind Capture_Read_Failure = Failure_Kind::END_ERROR;
#else
constexpr Failure_Kind Capture_Read_Failure = Failure_Kind::DEVICE_ERROR;
#endif

// Compares addresses and does not read through `record`, so it can be asked about a channel that
// is already closed.
bool On_Chain(const Text_AFCB* record) {
  for (const Text_AFCB* f = detail::Open_Files; f != nullptr; f = f->Next) {
    if (f == record) return true;
  }
  return false;
}

// A channel over a Sink, closed at the end of the test if the test left it
// open.
class Channel : public test::Sink_Channel {
 protected:
  // The base class closes the channel first; the chain can be empty only after that. A second
  // channel that a test opened and forgot shows up here and not in a later test.
  void TearDown() override {
    Sink_Channel::TearDown();
    EXPECT_EQ(detail::Open_Files, nullptr);
  }

  void Expect_Counters(Count col, Count line, Count page) {
    EXPECT_EQ(Col(file), col);
    EXPECT_EQ(Line(file), line);
    EXPECT_EQ(Page(file), page);
  }
};

// Each case starts on a fresh channel with the given bounds; `writes` is what
// the stream received, one entry per write.
struct Output_Case {
  const char* what;
  Count line_length;
  Count page_length;
  void (*act)(File_Type);
  std::vector<std::string> writes;
  // The counters after `act`. Col is the column the next character will take, so it starts at 1
  // and is 4 after "dog".
  Count col, line, page;
};

const Output_Case output_cases[] = {
    {"character", 0, 0, [](File_Type f) { Put(f, 'a'); }, {"a"}, 2, 1, 1},
    {"character 233 is one byte", 0, 0, [](File_Type f) { Put(f, '\xE9'); }, {"\xE9"}, 2, 1, 1},
    {"line mark as a character only moves Col",
     0,
     0,
     [](File_Type f) { Put(f, '\n'); },
     {"\n"},
     2,
     1,
     1},
    {"string is one block", 0, 0, [](File_Type f) { Put(f, "dog"); }, {"dog"}, 4, 1, 1},
    {"marks inside a string are characters",
     0,
     0,
     [](File_Type f) { Put(f, "a\nb"); },
     {"a\nb"},
     4,
     1,
     1},
    {"empty string", 0, 0, [](File_Type f) { Put(f, ""); }, {}, 1, 1, 1},
    {"string breaks before the character that no longer fits",
     5,
     0,
     [](File_Type f) { Put(f, "abcdefg"); },
     {"a", "b", "c", "d", "e", "\n", "f", "g"},
     3,
     2,
     1},
    {"string that fills the line leaves it open",
     5,
     0,
     [](File_Type f) { Put(f, "abcde"); },
     {"a", "b", "c", "d", "e"},
     6,
     1,
     1},
    {"full line ends at the next character",
     5,
     0,
     [](File_Type f) {
       // "abcde" leaves Col at 6, one past the bound, with no mark written; the mark comes when
       // 'f' needs a column.
       Put(f, "abcde");
       Put(f, 'f');
     },
     {"a", "b", "c", "d", "e", "\n", "f"},
     2,
     2,
     1},
    {"shorter bound applies from the next character",
     0,
     0,
     [](File_Type f) {
       Put(f, "abcdefgh");
       Set_Line_Length(f, 5);
       Put(f, 'x');
     },
     {"abcdefgh", "\n", "x"},
     2,
     2,
     1},
    {"setting bounds writes nothing",
     0,
     0,
     [](File_Type f) {
       // Col 9 is already past the new bound of 5, yet neither setting writes or moves a counter;
       // bounds take effect with the next output.
       Put(f, "abcdefgh");
       Set_Line_Length(f, 5);
       Set_Page_Length(f, 1);
     },
     {"abcdefgh"},
     9,
     1,
     1},
    {"New_Line 3", 0, 0, [](File_Type f) { New_Line(f, 3); }, {"\n", "\n", "\n"}, 1, 4, 1},
    {"New_Line ends a page",
     0,
     2,
     [](File_Type f) { New_Line(f, 3); },
     {"\n", "\n", "\f", "\n"},
     1,
     2,
     2},
    {"Put_Line is one block", 0, 0, [](File_Type f) { Put_Line(f, "ab"); }, {"ab\n"}, 1, 2, 1},
    {"Put_Line of nothing", 0, 0, [](File_Type f) { Put_Line(f, ""); }, {"\n"}, 1, 2, 1},
    {"Put_Line ends a page in the same block",
     0,
     2,
     [](File_Type f) {
       New_Line(f);
       Put_Line(f, "ab");
     },
     {"\n", "ab\n\f"},
     1,
     1,
     2},
    {"Put_Line on a bounded line is Put and New_Line",
     10,
     2,
     [](File_Type f) {
       // The same calls as in the case before, but the line bound rules out the block: each
       // character and mark is a write of its own, while the counters end up the same.
       New_Line(f);
       Put_Line(f, "ab");
     },
     {"\n", "a", "b", "\n", "\f"},
     1,
     1,
     2},
    {"Put_Line of 512 characters is one block",
     0,
     0,
     [](File_Type f) { Put_Line(f, std::string(512, 'x')); },
     {std::string(512, 'x') + "\n"},
     1,
     2,
     1},
    {"Put_Line of 513 characters sends the first one alone",
     0,
     0,
     [](File_Type f) { Put_Line(f, "y" + std::string(512, 'x')); },
     {"y", std::string(512, 'x') + "\n"},
     1,
     2,
     1},
    {"Put_Line of 1100 characters",
     0,
     1,
     [](File_Type f) { Put_Line(f, std::string(588, 'y') + std::string(512, 'x')); },
     {std::string(588, 'y'), std::string(512, 'x') + "\n\f"},
     1,
     1,
     2},
    {"New_Page on a fresh channel", 0, 0, [](File_Type f) { New_Page(f); }, {"\n", "\f"}, 1, 1, 2},
    {"New_Page at the start of a later line",
     0,
     0,
     [](File_Type f) {
       New_Line(f, 2);
       New_Page(f);
     },
     {"\n", "\n", "\f"},
     1,
     1,
     2},
    {"New_Page ends an unfinished line",
     0,
     0,
     [](File_Type f) {
       // Col is 3, so the unfinished line is ended before the page, in two separate writes.
       Put(f, "ab");
       New_Page(f);
     },
     {"ab", "\n", "\f"},
     1,
     1,
     2},
    {"field is one block", 0, 0, [](File_Type f) { Put_Item(f, "  4251"); }, {"  4251"}, 7, 1, 1},
    {"field that fits the line",
     10,
     0,
     [](File_Type f) {
       // Five and five fill columns 1 to 10 exactly. Col ends at 11 and no mark is written until
       // something else needs room.
       Put_Item(f, "abcde");
       Put_Item(f, "12345");
     },
     {"a", "b", "c", "d", "e", "1", "2", "3", "4", "5"},
     11,
     1,
     1},
    {"field that does not fit goes on a new line",
     10,
     0,
     [](File_Type f) {
       Put_Item(f, "abcde");
       Put_Item(f, "123456");
     },
     {"a", "b", "c", "d", "e", "\n", "1", "2", "3", "4", "5", "6"},
     7,
     2,
     1},
    {"Set_Col forward", 0, 0, [](File_Type f) { Set_Col(f, 4); }, {" ", " ", " "}, 4, 1, 1},
    {"Set_Col backward starts a new line",
     0,
     0,
     [](File_Type f) {
       // Col is 4, past the wanted 2, so a line mark comes first and one blank then leads from
       // column 1 to 2.
       Put(f, "abc");
       Set_Col(f, 2);
     },
     {"abc", "\n", " "},
     2,
     2,
     1},
    {"Set_Col to the current column",
     0,
     0,
     [](File_Type f) {
       Put(f, "abc");
       Set_Col(f, 4);
     },
     {"abc"},
     4,
     1,
     1},
    {"Set_Col to the last column of a bounded line",
     3,
     0,
     [](File_Type f) { Set_Col(f, 3); },
     {" ", " "},
     3,
     1,
     1},
    {"Set_Line forward", 0, 0, [](File_Type f) { Set_Line(f, 3); }, {"\n", "\n"}, 1, 3, 1},
    {"Set_Line backward starts a new page",
     0,
     0,
     [](File_Type f) {
       Set_Line(f, 3);
       Put(f, 'a');
       Set_Line(f, 2);
     },
     {"\n", "\n", "a", "\n", "\f", "\n"},
     1,
     2,
     2},
    {"Set_Line to the current line writes nothing",
     0,
     0,
     [](File_Type f) {
       // Staying on the line also keeps the column: Col remains 2 and the unfinished line is not
       // ended.
       Put(f, 'a');
       Set_Line(f, 1);
     },
     {"a"},
     2,
     1,
     1},
};

TEST_F(Channel, WritesAndCounts) {
  for (const Output_Case& c : output_cases) {
    SCOPED_TRACE(c.what);
    // The close at the end of the previous case may have written a line mark, which would
    // otherwise count as this case's first write.
    sink.writes.clear();
    Set_Line_Length(file, c.line_length);
    Set_Page_Length(file, c.page_length);
    c.act(file);
    EXPECT_EQ(sink.writes, c.writes);
    Expect_Counters(c.col, c.line, c.page);
    // Reopening brings the counters back to 1 for the next case.
    Close(file);
    Open();
  }
}

// Each case fails on a fresh channel; nothing is written and no counter moves.
struct Refused_Case {
  const char* what;
  Count line_length;
  Count page_length;
  // May write and move counters; the state it leaves is the one that the refused call must keep.
  void (*prepare)(File_Type);
  void (*act)(File_Type);
  Failure_Kind kind;
};

const Refused_Case refused_cases[] = {
    {"field longer than the line", 10, 0, [](File_Type f) { Put(f, "abcde"); },
     [](File_Type f) { Put_Item(f, "12345678901"); }, K::LAYOUT_ERROR},
    {"field longer than the line at its start", 10, 0, [](File_Type) {},
     [](File_Type f) { Put_Item(f, "12345678901"); }, K::LAYOUT_ERROR},
    {"Set_Col beyond the line", 10, 0, [](File_Type f) { Put(f, "abc"); },
     [](File_Type f) { Set_Col(f, 11); }, K::LAYOUT_ERROR},
    {"Set_Line beyond the page", 0, 2, [](File_Type f) { Put(f, "abc"); },
     [](File_Type f) { Set_Line(f, 3); }, K::LAYOUT_ERROR},
    {"New_Line 0", 0, 0, [](File_Type f) { Put(f, "abc"); }, [](File_Type f) { New_Line(f, 0); },
     K::CONSTRAINT_ERROR},
    {"negative line length", 0, 0, [](File_Type f) { Put(f, "abc"); },
     [](File_Type f) { Set_Line_Length(f, -1); }, K::CONSTRAINT_ERROR},
    {"negative page length", 0, 0, [](File_Type f) { Put(f, "abc"); },
     [](File_Type f) { Set_Page_Length(f, -1); }, K::CONSTRAINT_ERROR},
    {"Set_Col 0", 0, 0, [](File_Type f) { Put(f, "abc"); }, [](File_Type f) { Set_Col(f, 0); },
     K::CONSTRAINT_ERROR},
    {"Set_Line 0", 0, 0, [](File_Type f) { Put(f, "abc"); }, [](File_Type f) { Set_Line(f, 0); },
     K::CONSTRAINT_ERROR},
};

TEST_F(Channel, RefusesWithoutWriting) {
  for (const Refused_Case& c : refused_cases) {
    SCOPED_TRACE(c.what);
    Set_Line_Length(file, c.line_length);
    Set_Page_Length(file, c.page_length);
    c.prepare(file);
    // Cleared after `prepare`, so that what remains was written by the refused call.
    sink.writes.clear();
    Count col = Col(file), line = Line(file), page = Page(file);
    auto failure = Failure_Of([&] { c.act(file); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->Kind(), c.kind);
    Expect_Located(*failure);
    EXPECT_TRUE(sink.writes.empty());
    Expect_Counters(col, line, page);
    // A refused length must not replace the one in force: after Set_Line_Length with -1 it is
    // still 0.
    EXPECT_EQ(Line_Length(file), c.line_length);
    EXPECT_EQ(Page_Length(file), c.page_length);
    Close(file);
    Open();
  }
}

// The checks in their order: the value, then open, then open for output.
struct Check_Case {
  const char* what;
  void (*act)(File_Type);
  // The kind expected on a default File_Type, which refers to no channel. In this field and the
  // next, nullopt means that the call must succeed.
  std::optional<Failure_Kind> on_null;
  std::optional<Failure_Kind> on_input;
};

// A bad value wins over the other checks: New_Line 0 is a CONSTRAINT_ERROR on a null and on an
// input channel, where New_Line 2 gives STATUS_ERROR and MODE_ERROR. Col, Line, Page, Name and
// Mode need just an open channel, so they succeed on input.
const Check_Case check_cases[] = {
    {"Put character", [](File_Type f) { Put(f, 'a'); }, K::STATUS_ERROR, K::MODE_ERROR},
    {"Put string", [](File_Type f) { Put(f, "ab"); }, K::STATUS_ERROR, K::MODE_ERROR},
    {"Put_Line", [](File_Type f) { Put_Line(f, "ab"); }, K::STATUS_ERROR, K::MODE_ERROR},
    {"New_Line", [](File_Type f) { New_Line(f, 2); }, K::STATUS_ERROR, K::MODE_ERROR},
    {"New_Line 0", [](File_Type f) { New_Line(f, 0); }, K::CONSTRAINT_ERROR, K::CONSTRAINT_ERROR},
    {"New_Page", [](File_Type f) { New_Page(f); }, K::STATUS_ERROR, K::MODE_ERROR},
    {"Put_Item", [](File_Type f) { Put_Item(f, "12"); }, K::STATUS_ERROR, K::MODE_ERROR},
    {"Set_Line_Length", [](File_Type f) { Set_Line_Length(f, 5); }, K::STATUS_ERROR, K::MODE_ERROR},
    {"Set_Line_Length -1", [](File_Type f) { Set_Line_Length(f, -1); }, K::CONSTRAINT_ERROR,
     K::CONSTRAINT_ERROR},
    {"Set_Page_Length", [](File_Type f) { Set_Page_Length(f, 5); }, K::STATUS_ERROR, K::MODE_ERROR},
    {"Set_Page_Length -1", [](File_Type f) { Set_Page_Length(f, -1); }, K::CONSTRAINT_ERROR,
     K::CONSTRAINT_ERROR},
    {"Line_Length", [](File_Type f) { Line_Length(f); }, K::STATUS_ERROR, K::MODE_ERROR},
    {"Page_Length", [](File_Type f) { Page_Length(f); }, K::STATUS_ERROR, K::MODE_ERROR},
    {"Col", [](File_Type f) { Col(f); }, K::STATUS_ERROR, std::nullopt},
    {"Line", [](File_Type f) { Line(f); }, K::STATUS_ERROR, std::nullopt},
    {"Page", [](File_Type f) { Page(f); }, K::STATUS_ERROR, std::nullopt},
    {"Name", [](File_Type f) { Name(f); }, K::STATUS_ERROR, std::nullopt},
    {"Mode", [](File_Type f) { Mode(f); }, K::STATUS_ERROR, std::nullopt},
    // On input both skip forward, reading the capture stream, which refuses
    // reads on POSIX and has nothing to give on Windows.
    {"Set_Col", [](File_Type f) { Set_Col(f, 2); }, K::STATUS_ERROR, Capture_Read_Failure},
    {"Set_Col 0", [](File_Type f) { Set_Col(f, 0); }, K::CONSTRAINT_ERROR, K::CONSTRAINT_ERROR},
    {"Set_Line", [](File_Type f) { Set_Line(f, 2); }, K::STATUS_ERROR, Capture_Read_Failure},
    {"Set_Line 0", [](File_Type f) { Set_Line(f, 0); }, K::CONSTRAINT_ERROR, K::CONSTRAINT_ERROR},
    {"Flush", [](File_Type f) { Flush(f); }, K::STATUS_ERROR, K::MODE_ERROR},
    {"Set_Output", [](File_Type f) { Set_Output(f); }, K::STATUS_ERROR, K::MODE_ERROR},
    {"Set_Error", [](File_Type f) { Set_Error(f); }, K::STATUS_ERROR, K::MODE_ERROR},
};

TEST_F(Channel, ChecksValueThenOpenThenMode) {
  Close(file);
  // Reset after the close, whose line mark would otherwise break the check at the end that nothing
  // was written.
  sink = Sink();
  Open(File_Mode::IN_FILE);
  // One input channel serves the whole table, so a refused call must also leave it open for the
  // next case.
  for (const Check_Case& c : check_cases) {
    SCOPED_TRACE(c.what);
    auto on_null = Failure_Of([&] { c.act(File_Type()); });
    // Stops the test on a mismatch, because the comparison below dereferences both optionals.
    ASSERT_EQ(on_null.has_value(), c.on_null.has_value());
    if (on_null) {
      EXPECT_EQ(on_null->Kind(), *c.on_null);
      Expect_Located(*on_null);
    }
    auto on_input = Failure_Of([&] { c.act(file); });
    ASSERT_EQ(on_input.has_value(), c.on_input.has_value());
    if (on_input) {
      EXPECT_EQ(on_input->Kind(), *c.on_input);
      Expect_Located(*on_input);
    }
  }
  File_Type closed;
  EXPECT_EQ(Kind_Of([&] { Close(closed); }), K::STATUS_ERROR);
  EXPECT_TRUE(sink.writes.empty());
  EXPECT_FALSE(Is_Open(closed));
}

TEST_F(Channel, NameAndMode) {
  EXPECT_EQ(Name(file), "");
  EXPECT_EQ(Mode(file), File_Mode::OUT_FILE);
  Close(file);
  Open(File_Mode::APPEND_FILE);
  EXPECT_EQ(Mode(file), File_Mode::APPEND_FILE);
  EXPECT_TRUE(Is_Open(file));
}

TEST_F(Channel, OpeningNeedsAStreamAndAMode) {
  EXPECT_EQ(Kind_Of([] { Open_Stream_Channel(nullptr, File_Mode::OUT_FILE); }), K::USE_ERROR);
  std::FILE* stream = std::tmpfile();
  EXPECT_EQ(Kind_Of([&] { Open_Stream_Channel(stream, File_Mode::INOUT_FILE); }), K::USE_ERROR);
  // A refused open leaves the stream with the caller. Had the channel taken it over, this would be
  // a second close.
  std::fclose(stream);
}

TEST_F(Channel, FormsWithoutAChannelUseTheCurrentOutput) {
  // No standard channels in this process: nothing is selected.
  ASSERT_FALSE(Is_Open(Current_Output()));
  EXPECT_EQ(Current_Output_Access(), nullptr);
  EXPECT_EQ(Kind_Of([] { Put("x"); }), K::STATUS_ERROR);
  EXPECT_EQ(Kind_Of([] { Col(); }), K::STATUS_ERROR);
  // The value is checked before the selection, so 0 is a CONSTRAINT_ERROR even with no current
  // output.
  EXPECT_EQ(Kind_Of([] { New_Line(0); }), K::CONSTRAINT_ERROR);

  Set_Output(file);
  EXPECT_EQ(Current_Output(), file);
  ASSERT_NE(Current_Output_Access(), nullptr);
  EXPECT_EQ(*Current_Output_Access(), file);
  Put('a');
  Put("bc");
  Put_Item(file, "de");
  Set_Line_Length(6);
  Put("fgh");
  New_Line(2);
  Set_Page_Length(3);
  Put_Line("ij");
  Set_Col(3);
  Set_Line(2);
  Flush();
  EXPECT_EQ(sink.Bytes(), "abcdef\ngh\n\nij\n\f  \n");
  EXPECT_EQ(Line_Length(), 6);
  EXPECT_EQ(Page_Length(), 3);
  EXPECT_EQ(Col(), 1);
  EXPECT_EQ(Line(), 2);
  EXPECT_EQ(Page(), 2);
  New_Page();
  EXPECT_EQ(Page(), 3);

  Set_Error(file);
  EXPECT_EQ(Current_Error(), file);
  EXPECT_EQ(*Current_Error_Access(), file);
  // The channel is selected as both output and error. Closing it has to clear both selections, or
  // the forms without a channel would go on to use a closed one.
  Close(file);
  EXPECT_FALSE(Is_Open(file));
  EXPECT_FALSE(Is_Open(Current_Output()));
  EXPECT_FALSE(Is_Open(Current_Error()));
  EXPECT_EQ(Current_Output_Access(), nullptr);
  EXPECT_EQ(Kind_Of([] { Put("x"); }), K::STATUS_ERROR);
}

// Each case runs on a fresh channel whose stream refuses writes after
// `good_writes` of them.
struct Device_Case {
  const char* what;
  Count line_length;
  Count page_length;
  void (*prepare)(File_Type);
  // Given to the sink after `prepare`: 0 refuses the first write of `act`, 2 lets two through and
  // refuses the third.
  int good_writes;
  void (*act)(File_Type);
  Count col, line, page;
};

const Device_Case device_cases[] = {
    {"character", 0, 0, [](File_Type f) { Put(f, "ab"); }, 0, [](File_Type f) { Put(f, 'c'); }, 3,
     1, 1},
    {"string", 0, 0, [](File_Type f) { Put(f, "ab"); }, 0, [](File_Type f) { Put(f, "cd"); }, 3, 1,
     1},
    {"field", 0, 0, [](File_Type f) { Put(f, "ab"); }, 0, [](File_Type f) { Put_Item(f, "12"); }, 3,
     1, 1},
    {"string on a bounded line stops at the failed byte", 5, 0, [](File_Type) {}, 2,
     [](File_Type f) { Put(f, "abcd"); }, 3, 1, 1},
    {"Put_Line has advanced Line and Page", 0, 1, [](File_Type f) { Put(f, "ab"); }, 0,
     [](File_Type f) { Put_Line(f, "cd"); }, 3, 1, 2},
    {"Put_Line fails on its first block", 0, 0, [](File_Type) {}, 0,
     [](File_Type f) { Put_Line(f, std::string(600, 'x')); }, 1, 2, 1},
    {"New_Line keeps what its earlier marks did, and Col", 0, 2, [](File_Type f) { Put(f, "ab"); },
     3, [](File_Type f) { New_Line(f, 3); }, 3, 1, 2},
    {"New_Page", 0, 0, [](File_Type f) { Put(f, "ab"); }, 1, [](File_Type f) { New_Page(f); }, 3, 1,
     1},
    {"Set_Col", 0, 0, [](File_Type) {}, 2, [](File_Type f) { Set_Col(f, 6); }, 3, 1, 1},
};

TEST_F(Channel, DeviceFailures) {
  for (const Device_Case& c : device_cases) {
    SCOPED_TRACE(c.what);
    Set_Line_Length(file, c.line_length);
    Set_Page_Length(file, c.page_length);
    c.prepare(file);
    // Set after `prepare`, whose own writes have to succeed.
    sink.writes_left = c.good_writes;
    auto failure = Failure_Of([&] { c.act(file); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->Kind(), K::DEVICE_ERROR);
    Expect_Located(*failure);
    // New_Line 3 on a page of 2 with three good writes: "\n", "\n" and "\f" go out and the next
    // mark is refused. Line and Page stand at 1 and 2, but Col goes back to 1 only when the whole
    // call succeeds, so it is still 3.
    Expect_Counters(c.col, c.line, c.page);
    // The close may have a line to end; if that mark were refused too, the channel would stay
    // open.
    sink.writes_left = -1;
    Close(file);
    Open();
  }
}

// A channel that translates its line marks (a named file's, on a platform
// whose text files store them as 13 10) writes every byte 10 as the stored
// mark, in blocks of its own, and fails as any other: nothing of a refused
// write is counted.
TEST_F(Channel, TranslatedLineMarks) {
  // Set by hand, because a channel over a sink is not a named file. This exercises the translation
  // on either platform.
  file.Record()->Is_CR_LF_Translated = true;
  Put(file, "a\nb");
  Put(file, '\n');
  New_Line(file, 2);
  // The run of 600 marks is longer than Put_Line's block of 512 characters, so the translation has
  // to hold across the boundary between pieces.
  const std::string marks = std::string(300, 'x') + std::string(600, '\n');
  Put_Line(file, marks);
  // Compares the joined bytes, since translation may cut the writes in other places than plain
  // output does.
  EXPECT_EQ(sink.Bytes(), test::Stored("a\nb\n\n\n" + marks + "\n"));
  Take();
  for (const Device_Case& c : device_cases) {
    SCOPED_TRACE(c.what);
    Close(file);
    Open();
    // The flag belongs to the record and Open makes a new one, so it is set again for each case.
    file.Record()->Is_CR_LF_Translated = true;
    Set_Line_Length(file, c.line_length);
    Set_Page_Length(file, c.page_length);
    c.prepare(file);
    sink.writes_left = c.good_writes;
    EXPECT_TRUE(test::Is_Failure_At(Failure_Of([&] { c.act(file); }), K::DEVICE_ERROR));
    Expect_Counters(c.col, c.line, c.page);
    sink.writes_left = -1;
  }
}

// A device that refuses every write: /dev/full, or on Windows, which has no
// such device, the null device opened for reading only.
int Open_Refusing_Descriptor() {
#ifdef _WIN32
  return _open("NUL", _O_RDONLY);
#else
  return open("/dev/full", O_WRONLY);
#endif
}

std::FILE* Open_Refusing_Device() {
  int refusing = Open_Refusing_Descriptor();
  // The stream takes the descriptor over, so fclose on it is enough. Without such a device the
  // result is null.
  return refusing < 0 ? nullptr : fdopen(refusing, "w");
}

// Whether the C library's fclose fails for a stream that nothing is pending
// on but whose earlier writes failed (wine's does; glibc's does not).
bool Close_Reports_Earlier_Write_Errors() {
  std::FILE* probe = Open_Refusing_Device();
  // Unbuffered, so that the byte is refused at once and fclose has nothing left to write that
  // could fail by itself.
  std::setvbuf(probe, nullptr, _IONBF, 0);
  std::fputc('a', probe);
  return std::fclose(probe) != 0;
}

// Whether the C library writes a buffered stream out at each line mark
// (wine's does), so that a refusing device refuses the line mark itself.
bool Line_Mark_Writes_Out_The_Buffer() {
  std::FILE* probe = Open_Refusing_Device();
  // This byte just enters the buffer. If the line mark after it is refused, the mark must have
  // caused the buffer to be written out.
  std::fputc('a', probe);
  bool refused = std::fputc('\n', probe) == EOF;
  std::fclose(probe);
  return refused;
}

TEST_F(Channel, DeviceFailuresOfARealDevice) {
  std::FILE* full = Open_Refusing_Device();
  ASSERT_NE(full, nullptr);
  // Unbuffered, so that each call below meets the device itself and reports the refusal, not a
  // later flush.
  std::setvbuf(full, nullptr, _IONBF, 0);
  // An empty OUT_FILE would owe a line mark at its close, which this device would refuse.
  // APPEND_FILE owes none.
  File_Type device = Open_Stream_Channel(full, File_Mode::APPEND_FILE);
  EXPECT_EQ(Kind_Of([&] { Put(device, 'a'); }), K::DEVICE_ERROR);
  EXPECT_EQ(Kind_Of([&] { Put(device, "ab"); }), K::DEVICE_ERROR);
  EXPECT_EQ(Kind_Of([&] { New_Line(device); }), K::DEVICE_ERROR);
  EXPECT_EQ(Col(device), 1);
  EXPECT_EQ(Line(device), 1);
  // Nothing to end, nothing pending: the close succeeds unless the C library
  // holds the failed writes against the stream. Either way the channel closes.
  bool close_fails = Close_Reports_Earlier_Write_Errors();
  EXPECT_EQ(Kind_Of([&] { Close(device); }),
            close_fails ? std::optional(K::DEVICE_ERROR) : std::nullopt);
  EXPECT_FALSE(Is_Open(device));

  // Buffered, the writes succeed and the device refuses the flush and the
  // close; the failed close still closes the channel.
  full = Open_Refusing_Device();
  device = Open_Stream_Channel(full, File_Mode::OUT_FILE);
  // Kept from before the close, since the handle is closed afterwards and On_Chain still needs the
  // address.
  Text_AFCB* record = device.Record();
  Put(device, "ab");
  EXPECT_EQ(Kind_Of([&] { Flush(device); }), K::DEVICE_ERROR);
  Put(device, "cd");
  // Where the close's line mark would meet the device itself, the counters
  // say that the line was ended, so that the close is what the device refuses.
  if (Line_Mark_Writes_Out_The_Buffer()) {
    record->Col = 1;
    record->Line = 2;
  }
  auto failure = Failure_Of([&] { Close(device); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->Kind(), K::DEVICE_ERROR);
  Expect_Located(*failure);
  EXPECT_FALSE(Is_Open(device));
  EXPECT_FALSE(On_Chain(record));
}

// Closing a channel ends its unfinished line; an empty OUT_FILE gets one
// line mark.
struct Close_Case {
  const char* what;
  File_Mode mode;
  void (*act)(File_Type);
  std::string bytes;
};

const Close_Case close_cases[] = {
    {"OUT_FILE with nothing written", File_Mode::OUT_FILE, [](File_Type) {}, "\n"},
    {"APPEND_FILE with nothing written", File_Mode::APPEND_FILE, [](File_Type) {}, ""},
    {"IN_FILE", File_Mode::IN_FILE, [](File_Type) {}, ""},
    {"OUT_FILE with an unfinished line", File_Mode::OUT_FILE, [](File_Type f) { Put(f, "ab"); },
     "ab\n"},
    {"APPEND_FILE with an unfinished line", File_Mode::APPEND_FILE,
     [](File_Type f) { Put(f, "ab"); }, "ab\n"},
    {"OUT_FILE with its line ended", File_Mode::OUT_FILE, [](File_Type f) { Put_Line(f, "ab"); },
     "ab\n"},
    {"OUT_FILE on its second page", File_Mode::OUT_FILE, [](File_Type f) { New_Page(f); }, "\n\f"},
    {"OUT_FILE on its second line", File_Mode::OUT_FILE, [](File_Type f) { New_Line(f); }, "\n"},
};

TEST_F(Channel, CloseEndsTheLine) {
  for (const Close_Case& c : close_cases) {
    SCOPED_TRACE(c.what);
    // Each case opens in its own mode, so the channel at hand goes first; resetting the sink then
    // drops that close's line mark and its closed flag.
    Close(file);
    sink = Sink();
    Open(c.mode);
    Text_AFCB* record = file.Record();
    c.act(file);
    Close(file);
    EXPECT_EQ(sink.Bytes(), c.bytes);
    EXPECT_FALSE(Is_Open(file));
    EXPECT_TRUE(sink.closed);
    EXPECT_FALSE(On_Chain(record));
    // The next round begins with a close, which is refused on a handle that is not open.
    Open();
  }
}

TEST_F(Channel, CloseFailures) {
  // A failed line mark leaves the channel open and chained, but unselected.
  Put(file, "ab");
  Set_Output(file);
  Set_Error(file);
  // Col is 3, so the close owes a line mark; refusing it stops the close before it reaches the
  // stream.
  sink.writes_left = 0;
  auto failure = Failure_Of([&] { Close(file); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->Kind(), K::DEVICE_ERROR);
  EXPECT_TRUE(Is_Open(file));
  EXPECT_TRUE(On_Chain(file.Record()));
  EXPECT_FALSE(sink.closed);
  EXPECT_FALSE(Is_Open(Current_Output()));
  EXPECT_FALSE(Is_Open(Current_Error()));
  // The line still counts as unfinished, so a second close will try the mark again.
  EXPECT_EQ(Col(file), 3);

  // A failed fclose: closed, unchained and released all the same.
  sink.writes_left = -1;
  // This time the mark goes through and the text is complete; what fails is the closing of the
  // stream itself.
  sink.close_result = EOF;
  Text_AFCB* record = file.Record();
  failure = Failure_Of([&] { Close(file); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->Kind(), K::DEVICE_ERROR);
  Expect_Located(*failure);
  EXPECT_EQ(sink.Bytes(), "ab\n");
  EXPECT_TRUE(sink.closed);
  EXPECT_FALSE(Is_Open(file));
  EXPECT_FALSE(On_Chain(record));
}

TEST_F(Channel, ASharedStreamIsClosedWithItsLastChannel) {
  // Two records over one stream. Each has its own counters, so each close ends its own unfinished
  // line and the result is "b\na\n".
  File_Type second = Open_Stream_Channel(file.Record()->Stream, File_Mode::APPEND_FILE);
  Put(second, "b");
  // Writes the mark after "b" but must leave the stream open, since `file` still uses it.
  Close(second);
  EXPECT_FALSE(sink.closed);
  Put(file, "a");
  Close(file);
  EXPECT_TRUE(sink.closed);
  EXPECT_EQ(sink.Bytes(), "b\na\n");
}

TEST_F(Channel, CountersDoNotWrapAround) {
  // At Count_Last there is no number for the column after it, so the Put is refused before the
  // stream gets the byte.
  file.Record()->Col = detail::Count_Last;
  EXPECT_EQ(Kind_Of([&] { Put(file, 'a'); }), K::CONSTRAINT_ERROR);
  file.Record()->Col = detail::Count_Last - 1;
  // Two characters would need Count_Last + 1, so the string is refused as a whole and not cut. The
  // single character after it fits and lands on Count_Last.
  EXPECT_EQ(Kind_Of([&] { Put(file, "ab"); }), K::CONSTRAINT_ERROR);
  Put(file, "a");
  EXPECT_EQ(Col(file), detail::Count_Last);
  file.Record()->Line = detail::Count_Last;
  EXPECT_EQ(Kind_Of([&] { New_Line(file); }), K::CONSTRAINT_ERROR);
  EXPECT_EQ(Kind_Of([&] { Put_Line(file, "a"); }), K::CONSTRAINT_ERROR);
  file.Record()->Page = detail::Count_Last;
  EXPECT_EQ(Kind_Of([&] { New_Page(file); }), K::CONSTRAINT_ERROR);
  // The one Put that fitted is all the stream received: the other calls were refused before they
  // wrote.
  EXPECT_EQ(sink.Bytes(), "a");
  // The fixture still has to close the channel. With Col at Count_Last there would be a line to
  // end, and no number left for the line after it.
  file.Record()->Col = file.Record()->Line = file.Record()->Page = 1;
}

// The platform's status query of a stream's descriptor.
TEST(Regular_Stream, IsAFileNotADeviceOrACaptureStream) {
  std::FILE* file = std::tmpfile();
  std::FILE* device = Open_Refusing_Device();
  Sink sink;
  // On POSIX a capture stream has no descriptor, and on Windows it is a stream of the null device;
  // neither may pass for a regular file.
  std::FILE* capture = Open_Sink(sink);
  EXPECT_TRUE(detail::Is_Regular_Stream(file));
  EXPECT_FALSE(detail::Is_Regular_Stream(device));
  EXPECT_FALSE(detail::Is_Regular_Stream(capture));
  for (std::FILE* stream : {file, device, capture}) std::fclose(stream);
}

TEST(Finalize, ClosesNewestFirstThenDeletesTemporaryFilesWhateverFails) {
  std::vector<std::string> log;
  Sink older, newer;
  older.name = "older";
  newer.name = "newer";
  // One log for both sinks, because the order between two sinks cannot be read from their separate
  // lists of writes.
  older.log = newer.log = &log;
  // Opened first, so it stands behind `b` on the chain, whose head is the newest channel.
  File_Type a = Open_Stream_Channel(Open_Sink(older), File_Mode::OUT_FILE);
  File_Type b = Open_Stream_Channel(Open_Sink(newer), File_Mode::OUT_FILE);
  Put(a, "a");
  Put(b, "b");

  std::string path = (std::filesystem::temp_directory_path() / "channel_test_XXXXXX").string();
  char* name = path.data();
  // mkstemp fills in the name in place, and `name` points into `path`, so `path` must not change
  // while the entry is listed.
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  // The test needs the file, not the descriptor, and Windows does not normally delete a file that
  // is still open.
  close(fd);
  // The entry lives on this stack frame, so Finalize has to take it off the list, which the test
  // checks at the end.
  detail::Temp_File_Entry entry{name, nullptr};
  detail::Temp_Files = &entry;

  // A failed close stops nothing: the newer channel's line mark is refused,
  // so it is closed without it; the older one's fclose fails too, after its
  // line mark. Every channel is closed and the temporary file deleted; then
  // the first failure is raised.
  newer.writes_left = 0;
  older.close_result = EOF;
  auto failure = Failure_Of([] { Finalize(); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->Kind(), K::DEVICE_ERROR);
  // Its message is the newer channel's, that of a refused line mark.
  Sink refusing;
  refusing.writes_left = 0;
  // An empty OUT_FILE owes one line mark, so its close fails in the same way as the newer
  // channel's. Its message serves as the reference, whatever words the platform has for the error.
  File_Type c = Open_Stream_Channel(Open_Sink(refusing), File_Mode::OUT_FILE);
  auto line_mark = Failure_Of([&] { Close(c); });
  // The refused mark left `c` open; it needs a second close, with writes allowed, before the chain
  // can be empty.
  refusing.writes_left = -1;
  Close(c);
  ASSERT_TRUE(line_mark.has_value());
  EXPECT_EQ(failure->Message(), line_mark->Message());
  // There is no "newer \n", since a refused write is not logged, and "newer closed" comes before
  // the older channel's mark: one channel is finished before the next is begun.
  EXPECT_EQ(log, (std::vector<std::string>{"older a", "newer b", "newer closed", "older \n",
                                           "older closed"}));
  EXPECT_EQ(detail::Open_Files, nullptr);
  EXPECT_EQ(detail::Temp_Files, nullptr);
  EXPECT_FALSE(std::filesystem::exists(name));
}

// Runs `body` in a child whose standard output and error are captured; the
// child writes what it observed as its report.
struct Child_Result {
  std::string out, err, report;
  // 0 when `body` returned and 1 when it raised a Failure; on POSIX, -1 when the child did not
  // exit normally.
  int status;
};

// In the child: standard output (on `out_fd`) and error on their capture
// files, `body` run, what it saw written to the report; ends the child.
[[noreturn]] void Be_The_Child(std::string (*body)(), int out_fd, int err_fd, int report_fd) {
  // Replaces the descriptors beneath stdout and stderr, so what is written through those streams
  // lands in the capture files.
  dup2(out_fd, 1);
  dup2(err_fd, 2);
  std::string text;
  int status = 0;
  try {
    text = body();
  } catch (const Failure& f) {
    // An exception cannot cross to the parent process, so its kind travels as text, with status 1.
    text += "raised " + std::string(Full_Name(f.Kind()));
    status = 1;
  }
  (void)!write(report_fd, text.data(), static_cast<unsigned>(text.size()));
  // Ends the process without exit handlers or a flush of stdio buffers, so text still buffered at
  // this point does not reach the capture files.
  _exit(status);
}

#ifdef _WIN32
// The first bytes of the file open on `fd`, its position kept.
int Read_From_Start(int fd, char* to, unsigned size) {
  // Writes to this descriptor share its position; if it were not put back, the next one would go
  // on from where the read stopped.
  long long at = _telli64(fd);
  _lseeki64(fd, 0, SEEK_SET);
  int got = _read(fd, to, size);
  _lseeki64(fd, at, SEEK_SET);
  return got;
}

std::string Read_File(const std::string& path) {
  std::string all;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    for (int c; (c = std::fgetc(file)) != EOF;) all += static_cast<char>(c);
    std::fclose(file);
  }
  return all;
}

// Windows cannot fork. The test program runs again with only the current
// test, its own output on the null device, up to the same call of Run_Child,
// which becomes the child there; the calls before it do nothing there.
Child_Result Run_Child(std::string (*body)(), int stdout_fd = -1) {
  static std::string test;  // whose calls are counted, from 1
  static int calls = 0;
  const testing::TestInfo& info = *testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info.test_suite_name()) + "." + info.name();
  // The count starts again with each test, so a number means the same call in both processes,
  // although the parent may have run other tests before and the child runs just this one.
  if (name != test) {
    test = name;
    calls = 0;
  }
  std::string call = std::to_string(++calls);
  const char* names[3] = {"VESK_CHILD_OUT", "VESK_CHILD_ERR", "VESK_CHILD_REPORT"};
  if (const char* child_call = std::getenv("VESK_CHILD_CALL")) {
    // A call before the child's own turn returns an empty result. Checks on results between two
    // calls must therefore be EXPECT: a failed ASSERT would leave the test before the child
    // reaches its call.
    if (call != child_call) return {};
    int fds[3];
    for (int i = 0; i < 3; ++i) fds[i] = _open(std::getenv(names[i]), _O_RDWR | _O_BINARY);
    std::fflush(nullptr);
    // Does not return. A `stdout_fd` comes from the rerun test itself, which has opened it again
    // in this process.
    Be_The_Child(body, stdout_fd >= 0 ? stdout_fd : fds[0], fds[1], fds[2]);
  }

  std::string paths[3];
  for (int i = 0; i < 3; ++i) {
    paths[i] = (std::filesystem::temp_directory_path() /
                ("channel_test_" + std::to_string(_getpid()) + "_" + call + names[i]))
                   .string();
    // Creates the file empty, because the child opens it without asking for its creation.
    std::fclose(std::fopen(paths[i].c_str(), "wb"));
    _putenv_s(names[i], paths[i].c_str());
  }
  _putenv_s("VESK_CHILD_CALL", call.c_str());
  // The child's own test output goes nowhere.
  std::fflush(nullptr);
  // The spawned program inherits descriptors 1 and 2, so the parent points its own at the null
  // device during the call and puts the saved ones back afterwards.
  int saved_out = dup(1), saved_err = dup(2), null_device = _open("NUL", _O_WRONLY);
  dup2(null_device, 1);
  dup2(null_device, 2);
  const char* program = _pgmptr;
  std::string filter = "--gtest_filter=" + name;
  // Waits for the child, so the status is its exit code and the capture files are complete when
  // they are read.
  intptr_t status = _spawnl(_P_WAIT, program, program, filter.c_str(), nullptr);
  dup2(saved_out, 1);
  dup2(saved_err, 2);
  for (int fd : {saved_out, saved_err, null_device}) close(fd);
  // An empty value removes the variable on Windows. Otherwise the parent's next call would take
  // itself for a child.
  _putenv_s("VESK_CHILD_CALL", "");
  Child_Result result{Read_File(paths[0]), Read_File(paths[1]), Read_File(paths[2]),
                      static_cast<int>(status)};
  for (const std::string& path : paths) std::filesystem::remove(path);
  return result;
}
#else
int Read_From_Start(int fd, char* to, unsigned size) {
  // pread does not move the position, so later writes to the descriptor are not disturbed.
  return static_cast<int>(pread(fd, to, size, 0));
}

std::string Read_All(std::FILE* stream) {
  std::string all;
  // The child shares the file position with the parent, so after its writes it stands at the end.
  std::rewind(stream);
  for (int c; (c = std::fgetc(stream)) != EOF;) all += static_cast<char>(c);
  return all;
}

Child_Result Run_Child(std::string (*body)(), int stdout_fd = -1) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  std::FILE* report = std::tmpfile();
  // The fork copies stdio's buffers; flushing first leaves the child no text of the parent's to
  // write again.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // Does not return, so the code below runs in the parent alone.
    Be_The_Child(body, stdout_fd >= 0 ? stdout_fd : fileno(out), fileno(err), fileno(report));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Child_Result result{Read_All(out), Read_All(err), Read_All(report),
                      WIFEXITED(status) ? WEXITSTATUS(status) : -1};
  std::fclose(out);
  std::fclose(err);
  std::fclose(report);
  return result;
}
#endif

// Goes from the head, so the newest name comes first, each followed by a blank; an empty chain
// gives an empty string.
std::string Chain() {
  std::string names;
  for (const Text_AFCB* f = detail::Open_Files; f != nullptr; f = f->Next) {
    names += std::string(f->Name) + " ";
  }
  return names;
}

// Gives the kind as text, because the report that leaves the child is a string.
const char* Kind_Name(void (*act)()) {
  auto kind = Kind_Of(act);
  if (!kind) return "none";
  return kind == K::STATUS_ERROR ? "STATUS_ERROR" : kind == K::MODE_ERROR ? "MODE_ERROR" : "other";
}

TEST(Standard_Channels, AreCreatedSelectedChainedAndUnbuffered) {
  auto r = Run_Child([] {
    Create_Standard_Channels();
    std::string seen = Chain() + "|";
    for (File_Type f : {Standard_Input(), Standard_Output(), Standard_Error()}) {
      // Name, mode as a number, and whether it is open: "*stdin 0 1|" for the input, with mode 2
      // for both outputs.
      seen += std::string(Name(f)) + " " + std::to_string(static_cast<int>(Mode(f))) + " " +
              std::to_string(Is_Open(f)) + "|";
    }
    // One digit for the six comparisons together, then the length of "*stdout", which gives
    // "1|7|".
    seen += std::to_string(Current_Input() == Standard_Input() &&
                           Current_Output() == Standard_Output() &&
                           Current_Error() == Standard_Error() &&
                           *Current_Output_Access() == Standard_Output() &&
                           *Standard_Output_Access() == Standard_Output() &&
                           *Standard_Error_Access() == Standard_Error()) +
            "|" + std::to_string(Name(Standard_Output()).size()) + "|";
    // Unbuffered: the bytes are in the file before anything is flushed.
    Put("dog");
    // Zeroed, so that the three bytes of "dog" are followed by a terminator; the report shows the
    // count and then the text, "3dog".
    char written[8] = {};
    seen += std::to_string(Read_From_Start(1, written, sizeof written)) + written + "|";
    seen += Kind_Name([] { Put(Standard_Input(), 'x'); });
    return seen;
  });
  EXPECT_EQ(r.report,
            "*stderr *stdout *stdin |*stdin 0 1|*stdout 2 1|*stderr 2 1|1|7|3dog|"
            "MODE_ERROR");
  EXPECT_EQ(r.status, 0);
  // This child does not call Finalize, so its unfinished line gets no mark.
  EXPECT_EQ(r.out, "dog");
  EXPECT_EQ(r.err, "");
}

struct Shutdown_Case {
  const char* what;
  // Runs in the child between the creation of the channels and Finalize; the string it returns
  // becomes the report.
  std::string (*body)();
  std::string out, err, report;
};

// Unlike an empty OUT_FILE that is closed, a standard output to which nothing was written gets no
// line mark at the shutdown.
const Shutdown_Case shutdown_cases[] = {
    {"nothing written: nothing added", [] { return std::string(); }, "", "", ""},
    {"unfinished last line is ended",
     [] {
       Put("4251");
       New_Line();
       Put("2.1");
       return std::string();
     },
     "4251\n2.1\n", "", ""},
    {"ended last line gets nothing",
     [] {
       Put_Line("dog");
       return std::string();
     },
     "dog\n", "", ""},
    {"standard error is ended too",
     [] {
       Put(Standard_Error(), "e");
       return std::string();
     },
     "", "e\n", ""},
    {"after the shutdown nothing is selected",
     [] {
       // The test calls Finalize once more after this body, so a second shutdown has to find
       // nothing to do and raise nothing.
       Finalize();
       return std::string(Kind_Name([] { Put("x"); })) + " " +
              std::to_string(Is_Open(Current_Output())) + std::to_string(Is_Open(Current_Error())) +
              std::to_string(Is_Open(Current_Input())) + " " + Chain();
     },
     "", "", "STATUS_ERROR 000 "},
    {"a standard channel closed twice leaves the chain whole",
     [] {
       // Two handles to one channel. The first close ends the line and unchains the record; the
       // second must neither write another mark nor disturb the chain, which has lost standard
       // error in between.
       File_Type out = Standard_Output(), out_again = Standard_Output();
       File_Type err = Standard_Error(), in = Standard_Input();
       Put("a");
       Close(out);
       Close(err);
       Close(out_again);
       Close(in);
       return Chain();
     },
     "a\n", "", ""},
};

TEST(Standard_Channels, Shutdown) {
  for (const Shutdown_Case& c : shutdown_cases) {
    SCOPED_TRACE(c.what);
    // Run_Child takes a plain function pointer, so the lambda below cannot capture `c`; it can
    // read a static without capturing it.
    static std::string (*body)();
    body = c.body;
    auto r = Run_Child([] {
      Create_Standard_Channels();
      std::string seen = body();
      Finalize();
      return seen;
    });
    // Also shows that neither the body nor Finalize raised, since a Failure ends the child with
    // status 1.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.report, c.report);
  }
}

TEST(Standard_Channels, FailingStandardOutput) {
  int full = Open_Refusing_Descriptor();
  ASSERT_GE(full, 0);
  auto r = Run_Child(
      [] {
        Create_Standard_Channels();
        std::string seen = std::to_string(Kind_Of([] { Put("ab"); }) == K::DEVICE_ERROR);
        // The failed write did not move Col, so the shutdown has no line to end.
        seen += std::to_string(Col());
        // If this raised, the report would be "raised" and a kind instead of the digits collected
        // so far.
        Finalize();
        return seen;
      },
      full);
  close(full);
  EXPECT_EQ(r.status, 0);
  // The first 1 says that Put raised DEVICE_ERROR, the second is Col.
  EXPECT_EQ(r.report, "11");
}

}  // namespace
}  // namespace vesk::textio
