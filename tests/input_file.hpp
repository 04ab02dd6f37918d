// Channels open for input over a temporary file holding the given bytes,
// for the tests of what reading sees.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string_view>
#include <vesk/textio/channel.hpp>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <filesystem>
#include <string>
#endif

namespace vesk::test {

// A channel open for input on a new temporary file that holds Text; closing
// the channel closes the file, which then goes away.
inline std::FILE* Temporary_Stream() {
#ifdef _WIN32
  // The C library's tmpfile makes its files in the drive's root, and runs
  // out of them; one deleted on its close, in the temporary directory.
  static std::atomic<unsigned> serial{0};
  const std::string path =
      (std::filesystem::temp_directory_path() /
       ("vesk-input-" + std::to_string(_getpid()) + "-" + std::to_string(serial++)))
          .string();
  const int fd = _open(path.c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_TEMPORARY,
                       _S_IREAD | _S_IWRITE);
  return fd < 0 ? nullptr : _fdopen(fd, "w+b");
#else
  return std::tmpfile();
#endif
}

inline textio::File_Type Open_Input(std::string_view Text) {
  std::FILE* stream = Temporary_Stream();
  EXPECT_NE(stream, nullptr);
  if (stream == nullptr) return {};
  if (!Text.empty()) {
    EXPECT_EQ(std::fwrite(Text.data(), Text.size(), 1, stream), 1U);
  }
  std::rewind(stream);
  return textio::Open_Stream_Channel(stream, textio::File_Mode::IN_FILE);
}

}  // namespace vesk::test
