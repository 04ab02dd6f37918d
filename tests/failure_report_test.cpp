/*
 * Points descriptor 2 at a temporary file while To_Stderr runs, then checks the bytes caught
 * there: carriage returns are dropped and the rest arrives unchanged.
 */
#include "app/failure_report.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace vesk::app {
namespace {

// What To_Stderr hands to the error stream, read back from a temporary file.
std::string Written_By_To_Stderr(std::string_view text) {
  std::FILE* file = std::tmpfile();
  int saved = dup(2);
  // Text still buffered in stderr must leave before the swap, or it would land in the temporary
  // file.
  std::fflush(stderr);
  dup2(fileno(file), 2);
  To_Stderr(text);
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string bytes;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) bytes += static_cast<char>(c);
  std::fclose(file);
  return bytes;
}

TEST(ToStderr, WritesEveryByteButCarriageReturns) {
  using namespace std::string_literals;
  EXPECT_EQ(Written_By_To_Stderr("\nraised X : a\n"), "\nraised X : a\n");
  EXPECT_EQ(Written_By_To_Stderr("\r\na\rb\r\r"), "\nab");
  // The s literals keep their length past the embedded nul.
  EXPECT_EQ(Written_By_To_Stderr("nul\0and \xE9"s), "nul\0and \xE9"s);
  EXPECT_EQ(Written_By_To_Stderr(""), "");
}

}  // namespace
}  // namespace vesk::app
