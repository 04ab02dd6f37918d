// What the child-process tests expect of the program: its report, the shape
// of a located failure report, how to describe a run, and whether a
// sanitizer is watching.
#pragma once

#include <regex>
#include <string>

#include "tests/child_process.hpp"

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

namespace vesk::test {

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

// "\nraised " + name + " : " + a source location "file.cpp:line" + "\n".
inline std::regex Located(const std::string& name) {
  return std::regex("\nraised " + std::regex_replace(name, std::regex(R"(\.)"), R"(\.)") +
                    R"( : [A-Za-z_]+\.[ch]pp:[0-9]+\n)");
}

// How a child ended and what it wrote, for a failing expectation.
inline std::string Describe(const Child_Result& r) {
  std::string status =
      r.Exited ? "exit " + std::to_string(r.Status) : "signal " + std::to_string(r.Signal);
  return status + "\nstdout: [" + r.Out + "]\nstderr: [" + r.Err + "]";
}

}  // namespace vesk::test
