// A capture stream for channel tests: an unbuffered stdio stream that keeps
// every write it is handed as one chunk, so that a block write and a
// byte-by-byte loop look different, and that can be told to fail.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace vesk::test {

struct Sink {
  std::string name;
  std::vector<std::string>* log = nullptr;  // shared by sinks whose order matters
  std::vector<std::string> writes;
  int writes_left = -1;  // writes that still succeed; -1: all of them
  int close_result = 0;
  bool closed = false;

  std::string Bytes() const;
};

// The stream over `sink`, unbuffered; closing it marks the sink closed.
std::FILE* Open_Sink(Sink& sink);

}  // namespace vesk::test
