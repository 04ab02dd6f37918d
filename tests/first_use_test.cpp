// Programs on the text layer alone that do not set it up or shut it down
// themselves, or do so in their own way: exact bytes and exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/child_process.hpp"
#include "tests/program_expectations.hpp"

namespace vesk::test {
namespace {

TEST(First_Use, SetsUpTheStandardChannelsAndTheExitEndsTheLastLine) {
  struct Case {
    const char* mode;
    std::string out, err;
    int status;
  };
  const Case cases[] = {
      {"nothing", "", "", 0},
      {"line", "abc\n", "", 0},
      {"unfinished", "abc\nde\n", "", 0},
      {"fields", "       4251 2.12400E+00\n", "", 0},
      {"standard", "out\n", "err\n", 0},
      {"query-first", "1\n", "", 0},
      // exit() ends the line as a return from main does, and keeps its status.
      {"exit", "abc\n", "", 3},
      {"exit-line-start", "abc\n", "", 0},
      // The exit's shutdown comes after the program's own static objects.
      {"static-object", "hi\nbye\n", "", 0},
      // A set-up after the first use changes nothing, not even the column.
      {"create-after", "ab\n", "", 0},
      // The program's own shutdown, once or twice, and none at the exit.
      {"explicit", "a\n", "", 0},
      {"explicit-twice", "a\n", "", 0},
      // A program that opens a channel of its own first sets the standard
      // channels up itself.
      {"own-channel-first", "y\n", "QORA.IO_EXCEPTIONS.STATUS_ERROR\n", 0},
      // A named file does not: the standard channels still set up at first use.
      {"file-first", "z\n", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Child_Options options;
    options.Arguments = {c.mode};
    Child_Result r = Run_Child(FIRST_USE_PROGRAM, options);
    EXPECT_TRUE(r.Exited) << Describe(r);
    EXPECT_EQ(r.Status, c.status) << Describe(r);
    EXPECT_EQ(r.Out, Stored(c.out));
    EXPECT_EQ(r.Err, Stored(c.err));
  }
}

}  // namespace
}  // namespace vesk::test
