// Several threads writing whole lines and fields to one channel at once: to a
// capture stream in this process, and to standard output in a child process.
// Lines are bounded to the width of every line and field, so that a field
// goes out character by character and each line of the output is exactly one
// operation: a torn or interleaved operation shows as a line that is not one
// of the expected ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>
#include <vesk/textio/channel.hpp>
#include <vesk/textio/integer_fields.hpp>
#include <vesk/textio/real_fields.hpp>
#include <vesk/textio/text_streams.hpp>

#include "tests/capture_stream.hpp"
#include "tests/child_process.hpp"
#include "tests/failure_expectations.hpp"
#include "tests/program_expectations.hpp"

namespace vesk::textio {
namespace {

constexpr int Width = 12;
constexpr int Threads = 8;

// Thread i's line k, as first_use_program writes it too: "t<i> l<k>" padded
// with dots to the width.
std::string Line_Text(int thread, int k) {
  std::string text = "t" + std::to_string(thread) + " l" + std::to_string(k);
  text.resize(Width, '.');
  return text;
}

// The integer field of thread i's round k, right-justified in the width.
std::string Integer_Text(int thread, int k) {
  std::string digits = std::to_string(thread * 1000000 + k);
  return std::string(Width - digits.size(), ' ') + digits;
}

// The lines of `bytes` split at its line marks; a page mark starts the line
// after it, and is taken off it and counted.
struct Split {
  std::vector<std::string> lines;  // the last one is what follows the last mark
  int line_marks = 0;
  int page_marks = 0;
};

Split Split_Lines(const std::string& bytes) {
  Split split;
  std::string line;
  for (char c : bytes) {
    if (c == '\n') {
      split.lines.push_back(line);
      line.clear();
      ++split.line_marks;
    } else if (c == '\f' && line.empty()) {
      ++split.page_marks;
    } else {
      line += c;
    }
  }
  split.lines.push_back(line);
  return split;
}

// Every expected line once, and each thread's lines in the order it wrote
// them; `expected` maps each line to its thread and its place in that
// thread's sequence.
void Expect_Whole_Lines(const std::vector<std::string>& lines,
                        const std::map<std::string, std::pair<int, int>>& expected) {
  std::map<std::string, int> seen;
  std::vector<int> next(Threads, 0);
  int unexpected = 0;
  for (const std::string& line : lines) {
    auto place = expected.find(line);
    if (place == expected.end()) {
      if (++unexpected <= 5) ADD_FAILURE() << "torn or mixed line [" << line << "]";
      continue;
    }
    ++seen[line];
    auto [thread, order] = place->second;
    EXPECT_EQ(order, next[thread]) << "out of order: [" << line << "]";
    next[thread] = order + 1;
  }
  EXPECT_EQ(unexpected, 0);
  EXPECT_EQ(seen.size(), expected.size());
  for (const auto& [line, count] : seen) EXPECT_EQ(count, 1) << "[" << line << "]";
}

// The bytes end with a line mark, and their lines are Line_Of(i, k) for
// each thread i and round k below Rounds, each whole and once, in order.
template <typename Line_Of>
void Expect_Lines_Of(const std::string& bytes, int Rounds, Line_Of line_of) {
  Split split = Split_Lines(bytes);
  EXPECT_EQ(split.lines.back(), "");
  split.lines.pop_back();
  std::map<std::string, std::pair<int, int>> expected;
  for (int i = 0; i < Threads; ++i) {
    for (int k = 0; k < Rounds; ++k) expected[line_of(i, k)] = {i, k};
  }
  Expect_Whole_Lines(split.lines, expected);
}

TEST(Channel_Threads, LinesAndFieldsFromSeveralThreadsComeOutWhole) {
  constexpr int Rounds = 400;
  constexpr Count Page_Length = 50;
  constexpr float Real = 2.124F;
  const std::string real_text = "   2.124E+00";  // Fore 4, Aft 3, Exp 3: the width
  ASSERT_EQ(real_text.size(), std::size_t{Width});

  test::Sink sink;
  File_Type file = Open_Stream_Channel(test::Open_Sink(sink), File_Mode::OUT_FILE);
  Set_Line_Length(file, Width);
  Set_Page_Length(file, Page_Length);

  std::vector<std::thread> threads;
  for (int i = 0; i < Threads; ++i) {
    threads.emplace_back([file, i] {
      for (int k = 0; k < Rounds; ++k) {
        Put_Line(file, Line_Text(i, k));
        Put(file, i * 1000000 + k, Width);
        Put(file, Real, 4, 3, 3);
      }
    });
  }
  for (auto& thread : threads) thread.join();

  const Split split = Split_Lines(sink.Bytes());
  // Each thread's line and integer field are its own; the real fields are
  // all alike and are counted apart.
  std::map<std::string, std::pair<int, int>> expected;
  for (int i = 0; i < Threads; ++i) {
    for (int k = 0; k < Rounds; ++k) {
      expected[Line_Text(i, k)] = {i, 2 * k};
      expected[Integer_Text(i, k)] = {i, 2 * k + 1};
    }
  }
  std::vector<std::string> own;
  int reals = 0;
  for (const std::string& line : split.lines) {
    if (line == real_text) {
      ++reals;
    } else if (!line.empty() || &line != &split.lines.back()) {
      own.push_back(line);
    }
  }
  EXPECT_EQ(reals, Threads * Rounds);
  Expect_Whole_Lines(own, expected);

  // The counters went with the bytes: every line mark moved Line, each full
  // page turned it back to 1, and Col is past what follows the last mark.
  EXPECT_EQ(Col(file), 1 + static_cast<Count>(split.lines.back().size()));
  EXPECT_EQ(Page(file), 1 + split.page_marks);
  EXPECT_EQ(Line(file) - 1 + (Page(file) - 1) * Page_Length, split.line_marks);
  EXPECT_EQ(split.page_marks, split.line_marks / Page_Length);
  Close(file);
}

// Blocks from some threads between the lines of others: each block and each
// line whole, and the counters moved by the line marks of both. A line goes
// out character by character; a block, never broken, in one write.
TEST(Channel_Threads, BlocksBetweenLinesComeOutWhole) {
  constexpr int Rounds = 300;
  test::Sink sink;
  File_Type file = Open_Stream_Channel(test::Open_Sink(sink), File_Mode::OUT_FILE);
  Set_Line_Length(file, Width);

  std::vector<std::thread> threads;
  for (int i = 0; i < Threads; ++i) {
    threads.emplace_back([file, i] {
      for (int k = 0; k < Rounds; ++k) {
        if (i % 2 == 0) {
          const std::string block = Line_Text(i, k) + "\n";
          Write(file, std::as_bytes(std::span<const char>(block.data(), block.size())));
        } else {
          Put_Line(file, Line_Text(i, k));
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();

  Expect_Lines_Of(sink.Bytes(), Rounds, Line_Text);
  EXPECT_EQ(Line(file), 1 + Threads * Rounds);
  EXPECT_EQ(Col(file), 1);
  Close(file);
}

// A line of many fields under a Channel_Lock comes out whole while the other
// threads write theirs: lines are unbounded, so that only the lock keeps one
// thread's fields together.
TEST(Channel_Threads, ALineHeldByAChannelLockComesOutWhole) {
  constexpr int Rounds = 300;
  constexpr int Fields = 8;
  const auto line_of = [](int thread, int k) {
    std::string line = "t" + std::to_string(thread);
    for (int j = 0; j < Fields; ++j) line += " " + std::to_string(k * Fields + j);
    return line + " " + std::to_string(thread) + ".0";
  };
  test::Sink sink;
  File_Type file = Open_Stream_Channel(test::Open_Sink(sink), File_Mode::OUT_FILE);
  std::vector<std::thread> threads;
  for (int i = 0; i < Threads; ++i) {
    threads.emplace_back([file, i] {
      for (int k = 0; k < Rounds; ++k) {
        Channel_Lock hold(file);
        Put(file, 't');
        Put(file, i, 0);
        for (int j = 0; j < Fields; ++j) {
          Put(file, ' ');
          Put(file, k * Fields + j, 0);
        }
        Put(file, static_cast<float>(i), 2, 1, 0);
        New_Line(file);
      }
    });
  }
  for (auto& thread : threads) thread.join();

  Expect_Lines_Of(sink.Bytes(), Rounds, line_of);
  EXPECT_EQ(Line(file), 1 + Threads * Rounds);
  Close(file);
}

TEST(Channel_Threads, AChannelLockHoldsAThreadStartedInsideItsScope) {
  // Taken while the process may still have one thread.
  test::Sink sink;
  std::FILE* stream = test::Open_Sink(sink);
  File_Type file = Open_Stream_Channel(stream, File_Mode::OUT_FILE);
  {
    Channel_Lock hold(file);
    Put(file, "a");
    std::thread([&] {
#if !defined(_WIN32)
      if (ftrylockfile(stream) == 0) {
        funlockfile(stream);
        ADD_FAILURE() << "the stream is free inside the scope";
      }
#endif
    }).join();
    Put(file, "b");
  }
  std::thread([&] { Put(file, "c"); }).join();
  EXPECT_EQ(sink.Bytes(), "abc");
  EXPECT_TRUE(test::Is_Failure_At(test::Failure_Of([] { Channel_Lock hold{File_Type()}; }),
                                  Failure_Kind::STATUS_ERROR, "channel_lock.cpp"));
  // Let go however the scope is left: by a failure too.
  EXPECT_TRUE(test::Failure_Of([&] {
    Channel_Lock hold(file);
    Set_Line_Length(file, 2);
    Put_Item(file, "abc");
  }));
  std::thread([&] {
    Set_Line_Length(file, 0);
    Put(file, "d");
  }).join();
  EXPECT_EQ(sink.Bytes(), "abcd");
  Close(file);
}

// One thread assigns the five settings over and over while others write
// fields that leave them out: each field has one of the values of each
// setting, and under ThreadSanitizer no read of a setting races with its
// assignment.
TEST(Channel_Threads, SettingsAssignedWhileOtherThreadsWriteFields) {
  constexpr int Rounds = 2000;
  test::Sink sink;
  File_Type file = Open_Stream_Channel(test::Open_Sink(sink), File_Mode::OUT_FILE);
  std::atomic<bool> done{false};
  std::thread assigner([&] {
    for (int n = 0; !done.load(std::memory_order_relaxed); ++n) {
      const bool odd = n % 2 != 0;
      Default_Width = odd ? 6 : 9;
      Default_Base = odd ? 16 : 10;
      Default_Fore = odd ? 4 : 2;
      Default_Aft = odd ? 2 : 5;
      Default_Exp = odd ? 0 : 3;
    }
  });
  std::vector<std::thread> writers;
  for (int i = 0; i < 4; ++i) {
    writers.emplace_back([file] {
      for (int k = 0; k < Rounds; ++k) {
        Put(file, 255);
        Put(file, 2.124F);
      }
    });
  }
  for (auto& writer : writers) writer.join();
  done = true;
  assigner.join();
  Default_Width = 11;
  Default_Base = 10;
  Default_Fore = 2;
  Default_Aft = 5;
  Default_Exp = 3;

  // Every combination of the settings' values, each read on its own.
  std::set<std::string> fields;
  for (int width : {6, 9, 11}) {
    for (int base : {10, 16}) fields.insert(Image(255, width, base));
  }
  for (int fore : {2, 4}) {
    for (int aft : {2, 5}) {
      for (int exp : {0, 3}) fields.insert(Image(2.124F, fore, aft, exp));
    }
  }
  int unexpected = 0;
  for (const std::string& field : sink.writes) {
    if (fields.count(field) == 0 && ++unexpected <= 5) ADD_FAILURE() << "[" << field << "]";
  }
  EXPECT_EQ(unexpected, 0);
  EXPECT_EQ(sink.writes.size(), std::size_t{2 * 4 * Rounds});
  Close(file);
}

// An operation that fails lets go of its channel: after another thread's
// failed operation, the stream's lock is free, and the channel writes on.
struct Failing_Case {
  const char* what;
  void (*prepare)(File_Type, test::Sink&);
  void (*act)(File_Type);
  Failure_Kind kind;
};

const Failing_Case failing_cases[] = {
    {"field longer than the line", [](File_Type f, test::Sink&) { Set_Line_Length(f, 5); },
     [](File_Type f) { Put_Item(f, "123456"); }, Failure_Kind::LAYOUT_ERROR},
    {"refused write", [](File_Type, test::Sink& sink) { sink.writes_left = 0; },
     [](File_Type f) { Put(f, "ab"); }, Failure_Kind::DEVICE_ERROR},
    {"second block of a long line refused",
     [](File_Type, test::Sink& sink) { sink.writes_left = 1; },
     [](File_Type f) { Put_Line(f, std::string(600, 'x')); }, Failure_Kind::DEVICE_ERROR},
    {"line mark of a bounded line refused",
     [](File_Type f, test::Sink& sink) {
       Set_Line_Length(f, 2);
       Put(f, "ab");
       sink.writes_left = 0;
     },
     [](File_Type f) { Put(f, 'c'); }, Failure_Kind::DEVICE_ERROR},
    {"refused block", [](File_Type, test::Sink& sink) { sink.writes_left = 0; },
     [](File_Type f) { Write_Value(f, 42); }, Failure_Kind::DEVICE_ERROR},
};

TEST(Channel_Threads, AFailedOperationLetsGoOfTheChannel) {
  for (const Failing_Case& c : failing_cases) {
    SCOPED_TRACE(c.what);
    test::Sink sink;
    std::FILE* stream = test::Open_Sink(sink);
    File_Type file = Open_Stream_Channel(stream, File_Mode::OUT_FILE);
    c.prepare(file, sink);
    std::optional<Failure_Kind> kind;
    std::thread([&] {
      auto failure = test::Failure_Of([&] { c.act(file); });
      if (failure) kind = failure->Kind();
    }).join();
    EXPECT_EQ(kind, c.kind);
#if !defined(_WIN32)
    ASSERT_EQ(ftrylockfile(stream), 0) << "the failed operation still holds the stream";
    funlockfile(stream);
#endif
    sink.writes_left = -1;
    sink.writes.clear();
    Set_Line_Length(file, 0);
    Put_Line(file, "after");
    EXPECT_EQ(sink.Bytes().substr(sink.Bytes().size() - 6), "after\n");
    Close(file);
  }
}

TEST(Channel_Threads, StandardOutputSharedBySeveralThreadsOfAProgram) {
  constexpr int Rounds = 300;
  test::Child_Options options;
  options.Arguments = {"threads", std::to_string(Threads), std::to_string(Rounds)};
  test::Child_Result r = test::Run_Child(FIRST_USE_PROGRAM, options);
  ASSERT_TRUE(r.Exited) << test::Describe(r);
  ASSERT_EQ(r.Status, 0) << test::Describe(r);

  // Line marks as the program wrote them, whatever the platform stores.
  std::string written;
  for (std::size_t i = 0; i < r.Out.size(); ++i) {
    if (r.Out.compare(i, test::Stored_Line_Mark.size(), test::Stored_Line_Mark) == 0) {
      written += '\n';
      i += test::Stored_Line_Mark.size() - 1;
    } else {
      written += r.Out[i];
    }
  }
  Split split = Split_Lines(written);
  // The exit ends the last line: nothing follows the last mark.
  EXPECT_EQ(split.lines.back(), "");
  split.lines.pop_back();
  std::map<std::string, std::pair<int, int>> expected;
  for (int i = 0; i < Threads; ++i) {
    for (int k = 0; k < Rounds; ++k) {
      expected[Line_Text(i, k)] = {i, 2 * k};
      expected[Integer_Text(i, k)] = {i, 2 * k + 1};
    }
  }
  Expect_Whole_Lines(split.lines, expected);
  EXPECT_EQ(split.page_marks, 0);

  // Col, Line and Page as the program saw them once its threads were done:
  // the exit's line mark is the one mark that Line had not yet counted when
  // the last operation left the line open.
  int col = 0, line = 0, page = 0;
  ASSERT_EQ(std::sscanf(r.Err.c_str(), "%d %d %d", &col, &line, &page), 3) << r.Err;
  EXPECT_TRUE(col == 1 || col == Width + 1) << col;
  EXPECT_EQ(line, split.line_marks + 1 - (col == 1 ? 0 : 1));
  EXPECT_EQ(page, 1);
}

// Many threads make a process's first operation at the same moment, some
// opening a channel of their own, the others writing to the standard output
// or the current output: the set-up is one, whoever comes first. The program
// checks that its writers all succeeded or all failed alike; under
// ThreadSanitizer a writer that saw the set-up before it was made is a race.
TEST(Channel_Threads, FirstOperationsOfManyThreadsAtOnce) {
  constexpr int Racers = 16;
  constexpr int Runs = 20;
  std::vector<std::string> writers;
  for (int i = 1; i < Racers; ++i) {
    if (i % 4 != 0) writers.push_back("w" + std::to_string(i));
  }
  std::sort(writers.begin(), writers.end());
  for (int run = 0; run < Runs; ++run) {
    SCOPED_TRACE(run);
    test::Child_Options options;
    options.Arguments = {"first-use-race", std::to_string(Racers)};
    test::Child_Result r = test::Run_Child(FIRST_USE_PROGRAM, options);
    ASSERT_TRUE(r.Exited) << test::Describe(r);
    ASSERT_EQ(r.Status, 0) << test::Describe(r);
    ASSERT_EQ(r.Err, "");
    if (r.Out.empty()) continue;
    // Every writer's line once, in any order.
    std::vector<std::string> lines;
    for (std::string line : Split_Lines(r.Out).lines) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, writers) << r.Out;
  }
}

// A processor fault inside an operation, thrown from the signal handler
// through the C library's copy, lets go of the channel too. (In the Fault
// suite: faults cannot be thrown through ThreadSanitizer's handler.)
TEST(Fault, InsideAnOperationOnASharedChannelLetsGoOfTheChannel) {
#if defined(_WIN32)
  GTEST_SKIP() << "the Windows C library cannot try a stream's lock from another thread";
#endif
  test::Child_Options options;
  options.Arguments = {"bad-string-shared"};
  test::Child_Result r = test::Run_Child(FAULT_PROGRAM, options);
  EXPECT_TRUE(r.Exited) << test::Describe(r);
  EXPECT_EQ(r.Status, 0) << test::Describe(r);
  EXPECT_EQ(r.Out, "PROGRAM_ERROR\nfree\n");
  EXPECT_EQ(r.Err, "");
}

}  // namespace
}  // namespace vesk::textio
