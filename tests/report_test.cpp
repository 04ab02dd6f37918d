// The report as a user sees it: the program's exact bytes, where its last
// line mark comes from, and which lines each formatter setting governs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/child_process.hpp"
#include "tests/program_expectations.hpp"

namespace vesk::test {
namespace {

std::vector<std::string> Lines_Of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

const std::vector<std::string> Report_Lines = Lines_Of(Report_Output);

TEST(Report, TheProgramWritesItsNineLinesAndNothingElse) {
  Child_Result r = Run_Child(VESK_PROGRAM);
  ASSERT_TRUE(r.Exited);
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out, Stored(Report_Output));
  // 112 bytes written; on Windows each of the nine line marks is stored as two.
  EXPECT_EQ(r.Out.size(), Runs_On_Windows ? 121u : 112u);
  EXPECT_EQ(r.Err, "");
}

TEST(Report, TheLastLineMarkComesFromTheShutdown) {
  // Standard error shares the pipe: the probe's mark lands after the 111th
  // byte, the last exponent digit, and before the shutdown's line mark.
  Child_Options options;
  options.Arguments = {"probe"};
  options.Stderr_To_Stdout = true;
  Child_Result r = Run_Child(REPORT_PROGRAM, options);
  ASSERT_TRUE(r.Exited);
  EXPECT_EQ(r.Status, 0);
  std::string expected = Report_Output;
  ASSERT_EQ(expected[110], '0');
  expected.insert(111, "|");
  EXPECT_EQ(r.Out, Stored(expected));
}

TEST(Report, EachSettingChangesOnlyItsOwnLines) {
  struct Case {
    std::string setting;
    std::vector<std::pair<int, std::string>> changed;  // line index, new text
  };
  const std::string line9_rest = "  2.124000E+00000";
  const Case cases[] = {
      {"width=6", {{0, "  4251"}}},
      {"base=16",
       {{0, "   16#109B#"}, {1, "16#109B#"}, {3, "        16#109B#"}, {4, "  16#109B#"}}},
      {"fore=4", {{8, "   2.12400E+00" + line9_rest}}},
      {"aft=2", {{8, " 2.12E+00" + line9_rest}}},
      {"exp=1", {{8, " 2.12400E+0" + line9_rest}}},
      {"exp=0", {{8, " 2.12400" + line9_rest}}},
  };
  for (const Case& c : cases) {
    Child_Options options;
    options.Arguments = {c.setting};
    Child_Result r = Run_Child(REPORT_PROGRAM, options);
    std::vector<std::string> expected = Report_Lines;
    for (const auto& [index, text] : c.changed) expected[index] = text;
    std::string written;
    for (const std::string& line : expected) written += line + "\n";
    EXPECT_EQ(r.Out, Stored(written)) << c.setting;
    EXPECT_EQ(r.Status, 0) << c.setting;
    EXPECT_EQ(r.Err, "") << c.setting;
  }
}

}  // namespace
}  // namespace vesk::test
