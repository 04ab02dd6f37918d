// Programs on the text layer alone that do not set it up or shut it down
// themselves, or do so in their own way: exact bytes and exit status.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/child_process.hpp"
#include "tests/program_expectations.hpp"
#include "tests/program_folder.hpp"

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
      // The first use leaves standard output buffered, as printf has it: an
      // exit that flushes nothing loses what is held back, unless the program
      // flushed or finalized first. (The Windows C run-time, as wine has it,
      // still flushes its streams when the process ends.)
      {"quick-exit", Runs_On_Windows ? "abc" : "", "", 0},
      {"flush-quick-exit", "abc", "", 0},
      {"finalize-quick-exit", "abc\n", "", 0},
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

#if !Runs_On_Windows
// Standard output is a pipe, so fully buffered: the prompt still comes out
// before the read of standard input waits for the reply.
TEST(First_Use, PromptIsSeenBeforeTheReadWaits) {
  Child_Options options;
  options.Arguments = {"prompt"};
  options.Reply = "Ada\n";
  Child_Result r = Run_Child(FIRST_USE_PROGRAM, options);
  EXPECT_TRUE(r.Exited) << Describe(r);
  EXPECT_EQ(r.Status, 0) << Describe(r);
  EXPECT_EQ(r.Out_Before_Reply, "Name? ");
  EXPECT_EQ(r.Out, "Name? Hello Ada\n");
  EXPECT_EQ(r.Err, "");
}

// A close failure reported on standard error comes after what standard
// output held back when it happened.
TEST(First_Use, StandardOutputIsFlushedBeforeAReportOnStandardError) {
  Child_Options options;
  options.Arguments = {"owner-failure"};
  options.Stderr_To_Stdout = true;
  Child_Result r = Run_Child(FIRST_USE_PROGRAM, options);
  EXPECT_TRUE(r.Exited) << Describe(r);
  EXPECT_EQ(r.Status, 0) << Describe(r);
  EXPECT_TRUE(std::regex_match(
      r.Out, std::regex("abcvesk: closing /dev/full: raised QORA\\.IO_EXCEPTIONS\\.DEVICE_ERROR : "
                        "[a-z_]+\\.[ch]pp:[0-9]+[^\n]*\ndef\n")))
      << r.Out;
}
#endif

// Owners still alive when the program finalizes the layer itself, one of
// them moved and one static: Finalize closes their channels, and the owners
// then have nothing left to close.
TEST(First_Use, OwnersOutlivingFinalizeHaveNothingLeftToClose) {
  Program_Folder folder;
  Child_Options options;
  options.Arguments = {"owner-finalize", folder.Path()};
  Child_Result r = Run_Child(FIRST_USE_PROGRAM, options);
  EXPECT_TRUE(r.Exited) << Describe(r);
  EXPECT_EQ(r.Status, 0) << Describe(r);
  EXPECT_EQ(r.Out, Stored("out\n"));
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(folder.Files(),
            (std::map<std::string, std::string>{{"log.txt", Stored("total:\n       4251\n")},
                                                {"moved.txt", Stored("moved\n")},
                                                {"static.txt", Stored("static\n")}}));
}

#if !Runs_On_Windows
// Closes that fail at the exit stop nothing: every channel is closed, the
// named file gets its final line mark, the temporary file is deleted; then
// the first failure (of the newest channel) is reported on standard error
// and the status is 1. On /dev/full, an unbuffered channel's line mark is
// refused, a buffered one's fclose.
TEST(First_Use, CloseFailuresAtTheExitAreReportedAndStopNothing) {
  const std::regex report(
      "vesk: closing /dev/full: raised QORA\\.IO_EXCEPTIONS\\.DEVICE_ERROR : "
      "[a-z_]+\\.[ch]pp:[0-9]+\n");
  std::map<std::string, std::string> err;
  for (const char* how : {"none", "full", "both"}) {
    SCOPED_TRACE(how);
    Program_Folder folder;
    Child_Options options;
    options.Arguments = {"close-failures", folder.Path(), how};
    folder.Hold_Temporary_Files(options);
    Child_Result r = Run_Child(FIRST_USE_PROGRAM, options);
    EXPECT_TRUE(r.Exited) << Describe(r);
    EXPECT_EQ(r.Status, 1) << Describe(r);
    EXPECT_EQ(r.Out, "");
    EXPECT_TRUE(std::regex_match(r.Err, report)) << r.Err;
    err[how] = r.Err;
    EXPECT_EQ(folder.Files(), (std::map<std::string, std::string>{{"named", "first\nlast\n"}}));
  }
  // The two failures are told apart by where they were raised; with both,
  // the buffered channel, the newer, fails first.
  EXPECT_NE(err["none"], err["full"]);
  EXPECT_EQ(err["both"], err["full"]);
}
#endif

// A failure that nothing catches ends the run through std::terminate, whose
// report of the exception shows its what(): the kind, the place and why.
// libstdc++ puts "what():  " before it, libc++ ": ".
TEST(First_Use, AnUncaughtFailureShowsItsKind) {
  Child_Options options;
  options.Arguments = {"uncaught"};
  Child_Result r = Run_Child(FIRST_USE_PROGRAM, options);
  EXPECT_FALSE(r.Exited && r.Status == 0) << Describe(r);
  EXPECT_TRUE(std::regex_search(
      r.Err, std::regex(R"(: +QORA\.IO_EXCEPTIONS\.STATUS_ERROR : channel\.cpp:[0-9]+: not open)")))
      << Describe(r);
}

}  // namespace
}  // namespace vesk::test
