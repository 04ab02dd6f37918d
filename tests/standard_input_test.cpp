// A program that reads its standard input, run as a child process: exact
// bytes and exit status.
#include <gtest/gtest.h>

#include <string>

#include "tests/child_process.hpp"
#include "tests/program_expectations.hpp"

namespace vesk::test {
namespace {

TEST(Standard_Input, IsTheCurrentInput) {
  struct Case {
    const char* what;
    std::string in, out, err;
    int status;
  };
  const Case cases[] = {
      {"empty", "", "pages 1\n", "", 0},
      {"lines and pages", "  12 2.5\n-7 16#1.8#E1 rest\n\n\f 42 1.0E-2",
       "    12  2.5000 from line 1\n    -7 24.0000 from line 2\n    42  0.0100 from line 1\n"
       "pages 2\n",
       "", 0},
      {"a last line mark", "1 1.0\n", "     1  1.0000 from line 1\npages 1\n", "", 0},
      {"not a literal", "5 x\n", "", "QORA.IO_EXCEPTIONS.DATA_ERROR\n", 1},
      {"past the end", "5\n", "", "QORA.IO_EXCEPTIONS.END_ERROR\n", 1},
  };
  // Unbuffered, too, nothing that was looked at is lost.
  for (const bool unbuffered : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (unbuffered ? ", unbuffered" : ""));
      Child_Options options;
      options.Stdin = c.in;
      if (unbuffered) options.Arguments = {"unbuffered"};
      const Child_Result r = Run_Child(INPUT_PROGRAM, options);
      EXPECT_TRUE(r.Exited) << Describe(r);
      EXPECT_EQ(r.Status, c.status) << Describe(r);
      EXPECT_EQ(r.Out, Stored(c.out));
      EXPECT_EQ(r.Err, Stored(c.err));
    }
  }
}

}  // namespace
}  // namespace vesk::test
