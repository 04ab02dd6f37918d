// A pipe whose writer, a thread of its own, gives the bytes one write at a
// time and then closes its end: the reader gets them as they come, a few at a
// time. One file per platform behind this header.
#pragma once

#include <cstdio>
#include <string>
#include <thread>

namespace vesk::test {

class Byte_Pipe {
 public:
  // Reader() is null if no pipe could be made.
  explicit Byte_Pipe(std::string Bytes);
  // Waits for the writer, which ends once the reader has all or is gone.
  ~Byte_Pipe();
  Byte_Pipe(const Byte_Pipe&) = delete;
  Byte_Pipe& operator=(const Byte_Pipe&) = delete;

  // The reading end as a stream; whoever closes it (a channel) owns it.
  std::FILE* Reader() const noexcept { return reader_; }

 private:
  std::FILE* reader_ = nullptr;
  std::thread writer_;
};

}  // namespace vesk::test
