// Channels open for input over a temporary file holding the given bytes,
// for the tests of what reading sees.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string_view>
#include <vesk/textio/channel.hpp>

namespace vesk::test {

// A channel open for input on a new temporary file that holds Text; closing
// the channel closes the file, which then goes away.
inline textio::File_Type Open_Input(std::string_view Text) {
  std::FILE* stream = std::tmpfile();
  EXPECT_NE(stream, nullptr);
  if (stream == nullptr) return {};
  if (!Text.empty()) {
    EXPECT_EQ(std::fwrite(Text.data(), Text.size(), 1, stream), 1U);
  }
  std::rewind(stream);
  return textio::Open_Stream_Channel(stream, textio::File_Mode::IN_FILE);
}

}  // namespace vesk::test
