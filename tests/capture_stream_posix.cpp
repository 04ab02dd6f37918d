/*
 * Builds the stream with fopencookie: the C library hands the sink's address back to Sink_Write
 * and Sink_Close, so the sink must outlive the stream.
 */
#include "tests/capture_stream.hpp"

#include <cerrno>

namespace vesk::test {
namespace {

ssize_t Sink_Write(void* cookie, const char* data, size_t size) {
  auto& sink = *static_cast<Sink*>(cookie);
  if (sink.writes_left == 0) {
    errno = ENOSPC;
    // A cookie's write function reports failure as 0, not as a negative count.
    return 0;
  }
  if (sink.writes_left > 0) --sink.writes_left;
  sink.writes.emplace_back(data, size);
  if (sink.log != nullptr) sink.log->push_back(sink.name + " " + std::string(data, size));
  return static_cast<ssize_t>(size);
}

int Sink_Close(void* cookie) {
  auto& sink = *static_cast<Sink*>(cookie);
  sink.closed = true;
  if (sink.log != nullptr) sink.log->push_back(sink.name + " closed");
  return sink.close_result;
}

}  // namespace

std::string Sink::Bytes() const {
  std::string all;
  for (const auto& w : writes) all += w;
  return all;
}

std::FILE* Open_Sink(Sink& sink) {
  cookie_io_functions_t io{};
  io.write = Sink_Write;
  io.close = Sink_Close;
  std::FILE* stream = fopencookie(&sink, "w", io);
  // Without a buffer, stdio passes each write on at once, as its own chunk.
  if (stream != nullptr) std::setvbuf(stream, nullptr, _IONBF, 0);
  return stream;
}

}  // namespace vesk::test
