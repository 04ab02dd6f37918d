// Blocks of bytes and values in their representation on channels: what the
// stream receives and the counters, text and blocks mixed on one file, what
// a text read holds ahead given to the next block read, and values written
// and read back in the machine's order and in an explicit one.
#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/channel.hpp>
#include <vesk/textio/files.hpp>
#include <vesk/textio/text_input.hpp>
#include <vesk/textio/text_streams.hpp>

#include "tests/failure_expectations.hpp"
#include "tests/input_file.hpp"
#include "tests/sink_channel.hpp"
#include "tests/stored_text.hpp"
#include "textio/channel/file_layer.hpp"

namespace vesk::textio {
namespace {

using K = Failure_Kind;
using test::Failure_Of;

std::span<const std::byte> Bytes(std::string_view Text) {
  return std::as_bytes(std::span<const char>(Text.data(), Text.size()));
}

std::string Text_Of(std::span<const std::byte> Block) {
  return std::string(reinterpret_cast<const char*>(Block.data()), Block.size());
}

template <class Action>
std::optional<Failure_Kind> Kind_Of(Action action) {
  auto failure = Failure_Of(action);
  if (!failure) return std::nullopt;
  return failure->Kind();
}

struct Counters {
  Count col, line, page;
  friend bool operator==(const Counters&, const Counters&) = default;
};

Counters Counters_Of(File_Type File) {
  return {Col(File), Line(File), Page(File)};
}

std::ostream& operator<<(std::ostream& out, const Counters& c) {
  return out << "Col " << c.col << " Line " << c.line << " Page " << c.page;
}

// Reads Size bytes at most, as the channel gives them.
std::string Read_Text(File_Type File, std::size_t Size) {
  std::vector<std::byte> buffer(Size);
  std::size_t last = 99;
  Read(File, buffer, last);
  EXPECT_LE(last, Size);
  return Text_Of(std::span(buffer).first(std::min(last, Size)));
}

// Everything left, in blocks of 7 bytes.
std::string Read_Rest(File_Type File) {
  std::string all;
  for (;;) {
    const std::string got = Read_Text(File, 7);
    all += got;
    if (got.size() < 7) return all;
  }
}

using Streams = test::Sink_Channel;

// Each case starts on a fresh channel with the given bounds; `writes` is what
// the stream received, one entry per write.
struct Block_Case {
  const char* what;
  Count line_length;
  Count page_length;
  void (*act)(File_Type);
  std::vector<std::string> writes;
  Counters after;
};

const Block_Case block_cases[] = {
    {"a block is one write of its bytes",
     0,
     0,
     [](File_Type f) { Write(f, Bytes("dog")); },
     {"dog"},
     {4, 1, 1}},
    {"a line mark goes to the next line at column 1",
     0,
     0,
     [](File_Type f) { Write(f, Bytes("ab\ncd")); },
     {"ab\ncd"},
     {3, 2, 1}},
    {"a page mark goes to the next page at line and column 1",
     0,
     0,
     [](File_Type f) { Write(f, Bytes("a\nb\fcd")); },
     {"a\nb\fcd"},
     {3, 1, 2}},
    {"a line mark then a page mark",
     0,
     0,
     [](File_Type f) { Write(f, Bytes("\n\n\f")); },
     {"\n\n\f"},
     {1, 1, 2}},
    {"every other byte is one column",
     0,
     0,
     [](File_Type f) { Write(f, Bytes(std::string_view("\r\0\xE9\x1A", 4))); },
     {std::string("\r\0\xE9\x1A", 4)},
     {5, 1, 1}},
    {"an empty block writes nothing",
     0,
     0,
     [](File_Type f) { Write(f, Bytes("")); },
     {},
     {1, 1, 1}},
    {"a write after Put continues the line",
     0,
     0,
     [](File_Type f) {
       Put(f, "ab");
       Write(f, Bytes("cd"));
       Put(f, 'e');
     },
     {"ab", "cd", "e"},
     {6, 1, 1}},
    {"a bounded line does not break a block",
     3,
     0,
     [](File_Type f) { Write(f, Bytes("abcdef")); },
     {"abcdef"},
     {7, 1, 1}},
    {"a full bounded line is ended by the next character, not by a block",
     2,
     0,
     [](File_Type f) {
       Put(f, "ab");
       Write(f, Bytes("c"));
       Put(f, 'd');
     },
     {"a", "b", "c", "\n", "d"},
     {2, 2, 1}},
    {"a bounded page gets no page mark from a block",
     0,
     1,
     [](File_Type f) { Write(f, Bytes("\n\n\n")); },
     {"\n\n\n"},
     {1, 4, 1}},
    {"New_Line after a block counts on from its lines",
     0,
     2,
     [](File_Type f) {
       Write(f, Bytes("a\n"));
       New_Line(f);
     },
     {"a\n", "\n", "\f"},
     {1, 1, 2}},
    {"a value is one write of its bytes",
     0,
     0,
     [](File_Type f) { Write_Value(f, std::uint16_t{0x0A0C}, std::endian::big); },
     {"\n\f"},
     {1, 1, 2}},
};

TEST_F(Streams, BlockWritesAndTheirCounters) {
  for (const Block_Case& c : block_cases) {
    SCOPED_TRACE(c.what);
    sink.writes.clear();
    Set_Line_Length(file, c.line_length);
    Set_Page_Length(file, c.page_length);
    c.act(file);
    EXPECT_EQ(sink.writes, c.writes);
    EXPECT_EQ(Counters_Of(file), c.after);
    Close(file);
    Open();
  }
}

// The forms without a channel act on the current output and input; closing
// a channel ends its selection.
TEST_F(Streams, FormsWithoutAChannelUseTheCurrentOutputAndInput) {
  EXPECT_EQ(Kind_Of([] { Write(Bytes("x")); }), K::STATUS_ERROR);
  Set_Output(file);
  Put("a");
  Write(Bytes("b\n"));
  Write_Value('c');
  Write_Value(std::int16_t{0x6465}, std::endian::big);
  EXPECT_EQ(sink.Bytes(), "ab\ncde");
  EXPECT_EQ(Counters_Of(file), (Counters{4, 2, 1}));

  File_Type input = test::Open_Input("ab\ncdefg");
  Set_Input(input);
  std::byte two[2];
  std::size_t last = 0;
  Read(two, last);
  EXPECT_EQ(Text_Of(std::span(two).first(last)), "ab");
  char c = '?';
  Read_Value(c);
  EXPECT_EQ(c, '\n');
  std::uint16_t de = 0;
  Read_Value(de, std::endian::big);
  EXPECT_EQ(de, 0x6364);
  std::uint16_t fg = 0;
  Read_Value(fg);
  EXPECT_EQ(Kind_Of([&] { Read_Value(fg); }), K::END_ERROR);
  EXPECT_EQ(Counters_Of(input), (Counters{6, 2, 1}));
  Close(input);
}

// The checks of the other channel operations: open, then the mode; nothing
// is written or read and no counter moves.
TEST_F(Streams, ChecksOpenThenMode) {
  std::byte buffer[4];
  std::size_t last = 0;
  int value = 0;
  File_Type none;
  EXPECT_EQ(Kind_Of([&] { Write(none, Bytes("a")); }), K::STATUS_ERROR);
  EXPECT_EQ(Kind_Of([&] { Read(none, buffer, last); }), K::STATUS_ERROR);
  EXPECT_EQ(Kind_Of([&] { Write_Value(none, value); }), K::STATUS_ERROR);
  EXPECT_EQ(Kind_Of([&] { Read_Value(none, value, std::endian::little); }), K::STATUS_ERROR);
  EXPECT_EQ(Kind_Of([&] { Read(file, buffer, last); }), K::MODE_ERROR);
  EXPECT_EQ(Kind_Of([&] { Read_Value(file, value); }), K::MODE_ERROR);
  File_Type input = test::Open_Input("abcd");
  EXPECT_EQ(Kind_Of([&] { Write(input, Bytes("a")); }), K::MODE_ERROR);
  EXPECT_EQ(Kind_Of([&] { Write_Value(input, value, std::endian::big); }), K::MODE_ERROR);
  EXPECT_EQ(Read_Text(input, 4), "abcd");
  Close(input);
  EXPECT_EQ(sink.Bytes(), "");
  EXPECT_EQ(Counters_Of(file), (Counters{1, 1, 1}));
}

// A refused write counts nothing of the block, as a refused Put of a string;
// on a channel that stores line marks as 13 10, a block is still written as
// it is, in one write.
TEST_F(Streams, RefusedAndTranslatedWrites) {
  Put(file, "ab");
  sink.writes_left = 0;
  auto failure = Failure_Of([&] { Write(file, Bytes("c\nd")); });
  EXPECT_TRUE(test::Is_Failure_At(failure, K::DEVICE_ERROR, "streams.cpp"));
  EXPECT_EQ(Counters_Of(file), (Counters{3, 1, 1}));
  sink.writes_left = -1;
  Write(file, Bytes("c\nd"));
  EXPECT_EQ(Counters_Of(file), (Counters{2, 2, 1}));
  Take();

  file.Record()->Is_CR_LF_Translated = true;
  Put(file, "e\n");
  Write(file, Bytes("f\ng"));
  New_Line(file);
  EXPECT_EQ(Take(), (std::vector<std::string>{test::Stored("e\n"), "f\ng", test::Stored("\n")}));
}

TEST_F(Streams, CountersDoNotWrapAround) {
  file.Record()->Col = detail::Count_Last - 1;
  EXPECT_EQ(Kind_Of([&] { Write(file, Bytes("ab")); }), K::CONSTRAINT_ERROR);
  EXPECT_EQ(sink.Bytes(), "");
  Write(file, Bytes("a\nb"));
  file.Record()->Line = detail::Count_Last;
  EXPECT_EQ(Kind_Of([&] { Write(file, Bytes("\n")); }), K::CONSTRAINT_ERROR);
  file.Record()->Page = detail::Count_Last;
  EXPECT_EQ(Kind_Of([&] { Write(file, Bytes("\f")); }), K::CONSTRAINT_ERROR);
  EXPECT_EQ(sink.Bytes(), "a\nb");
  file.Record()->Col = file.Record()->Line = file.Record()->Page = 1;

  // A read stops before the byte that would pass: it stays to be read.
  File_Type input = test::Open_Input("abc");
  input.Record()->Col = detail::Count_Last - 1;
  std::byte three[3];
  std::size_t last = 0;
  EXPECT_EQ(Kind_Of([&] { Read(input, three, last); }), K::CONSTRAINT_ERROR);
  EXPECT_EQ(Col(input), detail::Count_Last);
  input.Record()->Col = 1;
  EXPECT_EQ(Read_Rest(input), "bc");
  Close(input);
}

// Text and blocks on one file: every byte once and in order, and the
// counters true after each operation. The file is a named one, whose text
// line marks are stored as this platform's text files store them.
TEST(Text_And_Blocks, MixOnOneFile) {
  File_Type file;
  Create(file);
  Put(file, "ab");
  Write(file, Bytes("cd"));
  EXPECT_EQ(Counters_Of(file), (Counters{5, 1, 1}));
  New_Line(file);
  Write(file, Bytes("ef\ngh\f"));
  EXPECT_EQ(Counters_Of(file), (Counters{1, 1, 2}));
  Put(file, "ij");
  Write_Value(file, std::uint8_t{'k'});
  EXPECT_EQ(Counters_Of(file), (Counters{4, 1, 2}));
  // Reset ends the unfinished line, as Close does.
  Reset(file, File_Mode::IN_FILE);
  EXPECT_EQ(Read_Rest(file), test::Stored("abcd\n") + "ef\ngh\f" + "ijk" + test::Stored("\n"));
  EXPECT_EQ(Counters_Of(file), (Counters{1, 2, 2}));

  Reset(file, File_Mode::IN_FILE);
  char c = '?';
  Get(file, c);
  EXPECT_EQ(c, 'a');
  EXPECT_EQ(Read_Text(file, 2), "bc");
  EXPECT_EQ(Counters_Of(file), (Counters{4, 1, 1}));
  char line[8];
  std::size_t last = 0;
  Get_Line(file, line, last);
  EXPECT_EQ(std::string(line, last), "d");
  EXPECT_EQ(Counters_Of(file), (Counters{1, 2, 1}));
  EXPECT_EQ(Read_Text(file, 6), "ef\ngh\f");
  EXPECT_EQ(Counters_Of(file), (Counters{1, 1, 2}));
  Get(file, c);
  EXPECT_EQ(c, 'i');
  Get_Line(file, line, last);
  EXPECT_EQ(std::string(line, last), "jk");
  EXPECT_EQ(Read_Text(file, 4), "");
  EXPECT_EQ(Counters_Of(file), (Counters{1, 2, 2}));
  Close(file);
}

// What a text read holds ahead goes to the next Read, first and in order: a
// character looked at, a line mark, a page mark alone or after a line mark,
// also when the block takes them one at a time.
struct Held_Case {
  const char* what;
  std::string_view bytes;
  void (*text)(File_Type);
  std::vector<std::size_t> reads;
  std::vector<std::string> got;
  Counters after;
};

void Get_Char(File_Type f) {
  char c;
  Get(f, c);
}

const Held_Case held_cases[] = {
    {"a character looked at",
     "ab",
     [](File_Type f) {
       char c;
       bool end;
       Look_Ahead(f, c, end);
     },
     {1, 4},
     {"a", "b"},
     {3, 1, 1}},
    {"a line mark looked at",
     "x\ny",
     [](File_Type f) {
       Get_Char(f);
       (void)End_Of_Line(f);
     },
     {4},
     {"\ny"},
     {2, 2, 1}},
    {"a line mark held, the next character looked at",
     "x\ny",
     [](File_Type f) {
       Get_Char(f);
       (void)End_Of_Page(f);
     },
     {4},
     {"\ny"},
     {2, 2, 1}},
    {"a line mark and a page mark held",
     "x\n\fy",
     [](File_Type f) {
       Get_Char(f);
       (void)End_Of_Page(f);
     },
     {8},
     {"\n\fy"},
     {2, 1, 2}},
    {"a line mark and a page mark held, read one at a time",
     "x\n\fy",
     [](File_Type f) {
       Get_Char(f);
       (void)End_Of_Page(f);
     },
     {1, 1, 1, 1},
     {"\n", "\f", "y", ""},
     {2, 1, 2}},
    {"a page mark alone held",
     "x\fy",
     [](File_Type f) {
       Get_Char(f);
       (void)End_Of_Page(f);
     },
     {8},
     {"\fy"},
     {2, 1, 2}},
    {"the marks at the end of the file",
     "x\n\f",
     [](File_Type f) {
       Get_Char(f);
       (void)End_Of_File(f);
     },
     {8, 8},
     {"\n\f", ""},
     {1, 1, 2}},
    {"a read between text reads",
     "ab\ncd\n",
     [](File_Type f) {
       Get_Char(f);
       EXPECT_EQ(Read_Text(f, 1), "b");
       Get_Char(f);  // past the line mark
     },
     {8},
     {"d\n"},
     {1, 3, 1}},
};

TEST(Text_And_Blocks, WhatATextReadHoldsGoesToTheNextRead) {
  for (const Held_Case& c : held_cases) {
    SCOPED_TRACE(c.what);
    File_Type file = test::Open_Input(c.bytes);
    c.text(file);
    std::vector<std::string> got;
    for (std::size_t size : c.reads) got.push_back(Read_Text(file, size));
    EXPECT_EQ(got, c.got);
    EXPECT_EQ(Counters_Of(file), c.after);
    Close(file);
  }
}

// On a channel that stores line marks as 13 10 (only ever set where text
// files do), a 13 that a text read looked at, with the byte after it, is
// read as it stands once a held line mark has gone to a block of its own.
TEST(Text_And_Blocks, A13HeldAheadOfATranslatedFile) {
  File_Type file = test::Open_Input("x\n\rz");
  file.Record()->Is_CR_LF_Translated = true;
  Get_Char(file);
  EXPECT_FALSE(End_Of_Page(file));
  EXPECT_EQ(Read_Text(file, 1), "\n");
  EXPECT_EQ(Read_Text(file, 8), "\rz");
  EXPECT_EQ(Counters_Of(file), (Counters{3, 2, 1}));
  Close(file);
}

struct Sample {
  std::int16_t a;
  char b;
  double c;
};

template <class T>
void Round_Trip(File_Type out, const T& value) {
  Write_Value(out, value);
}

template <class T>
void Expect_Back(File_Type in, const T& value) {
  T back{};
  Read_Value(in, back);
  EXPECT_EQ(std::memcmp(&back, &value, sizeof(T)), 0) << "a value of " << sizeof(T) << " bytes";
}

// Each kind of value written in the machine's representation reads back the
// same, and a short file is END_ERROR: the bytes that were left are taken
// and counted, and Item is as it was.
TEST(Values, RoundTripAndShortFile) {
  const Sample sample{-2, '\n', 0.1};
  const long double third = 1.0L / 3;
  File_Type file;
  Create(file);
  Round_Trip(file, std::int8_t{-128});
  Round_Trip(file, std::uint8_t{255});
  Round_Trip(file, std::int16_t{-30000});
  Round_Trip(file, std::uint16_t{65535});
  Round_Trip(file, std::int32_t{-2147483647 - 1});
  Round_Trip(file, std::uint32_t{4000000000U});
  Round_Trip(file, std::numeric_limits<std::int64_t>::min());
  Round_Trip(file, std::numeric_limits<std::uint64_t>::max());
  Round_Trip(file, -0.0F);
  Round_Trip(file, std::numeric_limits<double>::denorm_min());
  Round_Trip(file, third);
  Round_Trip(file, sample);
  Write(file, Bytes("xyz"));
  // Unfinished, the line gets a line mark at the end.
  Reset(file, File_Mode::IN_FILE);
  Expect_Back(file, std::int8_t{-128});
  Expect_Back(file, std::uint8_t{255});
  Expect_Back(file, std::int16_t{-30000});
  Expect_Back(file, std::uint16_t{65535});
  Expect_Back(file, std::int32_t{-2147483647 - 1});
  Expect_Back(file, std::uint32_t{4000000000U});
  Expect_Back(file, std::numeric_limits<std::int64_t>::min());
  Expect_Back(file, std::numeric_limits<std::uint64_t>::max());
  Expect_Back(file, -0.0F);
  Expect_Back(file, std::numeric_limits<double>::denorm_min());
  Expect_Back(file, third);
  Expect_Back(file, sample);
  // Left: "xyz" and the stored line mark.
  const Counters before = Counters_Of(file);
  std::uint64_t item = 42;
  auto failure = Failure_Of([&] { Read_Value(file, item); });
  EXPECT_TRUE(test::Is_Failure_At(failure, K::END_ERROR, "streams.cpp"));
  EXPECT_EQ(item, 42U);
  // What was left is taken, and counted as a block read counts it.
  const Counters after = Counters_Of(file);
  EXPECT_EQ(after.page, before.page);
  EXPECT_EQ(after.line, before.line + 1);
  EXPECT_EQ(after.col, 1);
  EXPECT_EQ(Read_Text(file, 4), "");
  EXPECT_EQ(Kind_Of([&] { Read_Value(file, item, std::endian::big); }), K::END_ERROR);
  Close(file);
}

// Values in an explicit byte order are the same bytes on every platform.
TEST(Values, ExplicitByteOrderIsTheSameBytesEverywhere) {
  File_Type file;
  Create(file);
  for (const std::endian order : {std::endian::big, std::endian::little}) {
    Write_Value(file, std::int8_t{-2}, order);
    Write_Value(file, std::uint16_t{0x0102}, order);
    Write_Value(file, std::int32_t{-0x01020304}, order);
    Write_Value(file, std::uint64_t{0x0102030405060708}, order);
    Write_Value(file, 1.5F, order);
    Write_Value(file, -0.1, order);
  }
  Reset(file, File_Mode::IN_FILE);
  const std::string big =
      std::string("\xFE\x01\x02\xFE\xFD\xFC\xFC\x01\x02\x03\x04\x05\x06\x07\x08", 15) +
      std::string("\x3F\xC0\x00\x00", 4) + std::string("\xBF\xB9\x99\x99\x99\x99\x99\x9A", 8);
  const std::string little =
      std::string("\xFE\x02\x01\xFC\xFC\xFD\xFE\x08\x07\x06\x05\x04\x03\x02\x01", 15) +
      std::string("\x00\x00\xC0\x3F", 4) + std::string("\x9A\x99\x99\x99\x99\x99\xB9\xBF", 8);
  // Reset has ended the unfinished line.
  EXPECT_EQ(Read_Rest(file), big + little + test::Stored("\n"));

  Reset(file, File_Mode::IN_FILE);
  for (const std::endian order : {std::endian::big, std::endian::little}) {
    std::int8_t i8 = 0;
    std::uint16_t u16 = 0;
    std::int32_t i32 = 0;
    std::uint64_t u64 = 0;
    float f = 0;
    double d = 0;
    Read_Value(file, i8, order);
    Read_Value(file, u16, order);
    Read_Value(file, i32, order);
    Read_Value(file, u64, order);
    Read_Value(file, f, order);
    Read_Value(file, d, order);
    EXPECT_EQ(i8, -2);
    EXPECT_EQ(u16, 0x0102);
    EXPECT_EQ(i32, -0x01020304);
    EXPECT_EQ(u64, 0x0102030405060708U);
    EXPECT_EQ(f, 1.5F);
    EXPECT_EQ(d, -0.1);
  }
  Close(file);
}

}  // namespace
}  // namespace vesk::textio
