// Windows gives no non-blocking anonymous pipe under a C stream: no reader,
// and the tests that need one are skipped.
#include "tests/nonblocking_pipe.hpp"

namespace vesk::test {

Nonblocking_Pipe::Nonblocking_Pipe() = default;
Nonblocking_Pipe::~Nonblocking_Pipe() = default;

bool Nonblocking_Pipe::Write(std::string_view) {
  return false;
}

void Nonblocking_Pipe::Close_Writer() {}

}  // namespace vesk::test
