// A pipe whose reading end does not wait for its writer: a read while it is
// empty fails at once (EAGAIN), as a non-blocking pipe or socket does. One
// file per platform behind this header.
#pragma once

#include <cstdio>
#include <string_view>

namespace vesk::test {

class Nonblocking_Pipe {
 public:
  // Reader() is null where the platform gives no such pipe.
  Nonblocking_Pipe();
  ~Nonblocking_Pipe();
  Nonblocking_Pipe(const Nonblocking_Pipe&) = delete;
  Nonblocking_Pipe& operator=(const Nonblocking_Pipe&) = delete;

  // The reading end as a stream; whoever closes it (a channel) owns it.
  std::FILE* Reader() const noexcept { return reader_; }
  // Writes all of Bytes at once; false if the pipe took less.
  bool Write(std::string_view Bytes);
  // The end of the file for the reader, once it has read what was written.
  void Close_Writer();

 private:
  std::FILE* reader_ = nullptr;
  int writer_ = -1;
};

}  // namespace vesk::test
