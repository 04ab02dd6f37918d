/*
 * Builds the pipe with POSIX calls, making only the reading end non-blocking, so a write to a full
 * pipe still waits.
 */
#include <fcntl.h>
#include <unistd.h>

#include "tests/nonblocking_pipe.hpp"

namespace vesk::test {

Nonblocking_Pipe::Nonblocking_Pipe() {
  int ends[2];
  if (pipe(ends) != 0) return;
  const int flags = fcntl(ends[0], F_GETFL);
  if (flags < 0 || fcntl(ends[0], F_SETFL, flags | O_NONBLOCK) != 0 ||
      (reader_ = fdopen(ends[0], "r")) == nullptr) {
    // A failed fdopen leaves its descriptor open, so both ends are closed here.
    close(ends[0]);
    close(ends[1]);
    return;
  }
  writer_ = ends[1];
}

Nonblocking_Pipe::~Nonblocking_Pipe() {
  Close_Writer();
}

bool Nonblocking_Pipe::Write(std::string_view Bytes) {
  return writer_ >= 0 &&
         write(writer_, Bytes.data(), Bytes.size()) == static_cast<ssize_t>(Bytes.size());
}

void Nonblocking_Pipe::Close_Writer() {
  if (writer_ >= 0) close(writer_);
  // Makes a second call, such as the destructor's, do nothing.
  writer_ = -1;
}

}  // namespace vesk::test
