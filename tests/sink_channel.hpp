// A channel open for output over a capture sink, for the tests of what a
// channel and the formatters write: made before each test, closed after it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>
#include <vesk/textio/channel.hpp>

#include "tests/capture_stream.hpp"

namespace vesk::test {

class Sink_Channel : public ::testing::Test {
 protected:
  void SetUp() override { Open(); }
  void TearDown() override {
    if (textio::Is_Open(file)) {
      sink.writes_left = -1;
      sink.close_result = 0;
      textio::Close(file);
    }
  }

  // Opens `file` anew on `sink`.
  void Open(textio::File_Mode mode = textio::File_Mode::OUT_FILE) {
    std::FILE* stream = Open_Sink(sink);
    ASSERT_NE(stream, nullptr);
    file = textio::Open_Stream_Channel(stream, mode);
  }

  // The writes so far, and forget them.
  std::vector<std::string> Take() { return std::exchange(sink.writes, {}); }

  Sink sink;
  textio::File_Type file;
};

}  // namespace vesk::test
