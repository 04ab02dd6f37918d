// What the child-process tests expect of the program: its report, the shape
// of a located failure report, how the platform stores what the program
// writes, how to describe a run, and whether a sanitizer is watching.
#pragma once

#include <regex>
#include <string>
#include <string_view>

#include "tests/child_process.hpp"
#include "tests/stored_text.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define Built_With_Address_Sanitizer 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define Built_With_Address_Sanitizer 1
#endif
#endif
#ifndef Built_With_Address_Sanitizer
#define Built_With_Address_Sanitizer 0
#endif

#ifdef _WIN32
#define Runs_On_Windows 1
#else
#define Runs_On_Windows 0
#endif

namespace vesk::test {

// Whether the tests run under wine rather than on Windows itself.
#if Runs_On_Windows
bool Runs_Under_Wine();
#else
inline bool Runs_Under_Wine() {
  return false;
}
#endif

// The program writes the byte 10 at every line end. Windows keeps the C
// library's text mode on standard output and standard error, which stores it
// as 13 10: what the program wrote is Stored (tests/stored_text.hpp).

// A pattern of written text, whose line marks are newlines or \n escapes, as
// a pattern of the stored text.
inline std::string Stored_Pattern(std::string_view written) {
  std::string stored;
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written.substr(i, 2) == R"(\n)") {
      stored += Runs_On_Windows ? R"(\r\n)" : R"(\n)";
      ++i;
    } else if (written[i] == '\\' && i + 1 < written.size()) {
      stored += written.substr(i, 2);  // any other escape, kept whole
      ++i;
    } else {
      stored += Stored(written.substr(i, 1));
    }
  }
  return stored;
}

// The program's report: nine lines, 112 bytes; the last line mark comes from
// the shutdown's close of standard output.
inline const std::string Report_Output =
    "       4251\n"
    "4251\n"
    "dog\n"
    "            4251\n"
    "      4251\n"
    "  7#15252#\n"
    "  12#2563#\n"
    "      4251\n"
    " 2.12400E+00  2.124000E+00000\n";

// "\nraised " + name + " : " + a source location "file.cpp:line" + "\n", as
// stored.
inline std::regex Located(const std::string& name) {
  return std::regex(Stored_Pattern("\nraised " +
                                   std::regex_replace(name, std::regex(R"(\.)"), R"(\.)") +
                                   R"( : [A-Za-z_]+\.[ch]pp:[0-9]+\n)"));
}

// How a child ended and what it wrote, for a failing expectation.
inline std::string Describe(const Child_Result& r) {
  std::string status =
      r.Exited ? "exit " + std::to_string(r.Status) : "signal " + std::to_string(r.Signal);
  return status + "\nstdout: [" + r.Out + "]\nstderr: [" + r.Err + "]";
}

}  // namespace vesk::test
