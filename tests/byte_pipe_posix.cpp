/*
 * Makes a pipe, wraps its reading end as a stream and has a thread feed the other end, closing it
 * so that the reader meets end of file.
 */
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "tests/byte_pipe.hpp"

namespace vesk::test {

Byte_Pipe::Byte_Pipe(std::string Bytes) {
  int ends[2];
  if (pipe(ends) != 0) return;
  reader_ = fdopen(ends[0], "r");
  if (reader_ == nullptr) {
    close(ends[0]);
    close(ends[1]);
    return;
  }
  writer_ = std::thread([bytes = std::move(Bytes), end = ends[1]] {
    // A reader gone early makes the write fail, not the process end.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    for (const char b : bytes) {
      if (write(end, &b, 1) != 1) break;
    }
    close(end);
  });
}

Byte_Pipe::~Byte_Pipe() {
  // Where no pipe or stream was made, no thread runs and join would throw.
  if (writer_.joinable()) writer_.join();
}

}  // namespace vesk::test
