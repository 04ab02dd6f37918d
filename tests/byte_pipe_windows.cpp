/*
 * Feeds a pipe from a thread and closes the writing end, so that the reader meets end of file.
 */
#include <fcntl.h>
#include <io.h>

#include "tests/byte_pipe.hpp"

namespace vesk::test {

Byte_Pipe::Byte_Pipe(std::string Bytes) {
  int ends[2];
  // Binary, so that bytes 10, 13 and 26 pass unchanged.
  if (_pipe(ends, 256, _O_BINARY) != 0) return;
  reader_ = _fdopen(ends[0], "rb");
  if (reader_ == nullptr) {
    _close(ends[0]);
    _close(ends[1]);
    return;
  }
  writer_ = std::thread([bytes = std::move(Bytes), end = ends[1]] {
    for (const char b : bytes) {
      if (_write(end, &b, 1) != 1) break;
    }
    _close(end);
  });
}

Byte_Pipe::~Byte_Pipe() {
  if (writer_.joinable()) writer_.join();
}

}  // namespace vesk::test
