// The capture stream on Windows, whose C library has no streams over
// functions of the caller's (fopencookie): each sink's stream is a stream of
// the null device whose writes, flushes and close the link diverts here
// (--wrap), and every other stream goes on to the C library.
#include <cerrno>
#include <cstddef>

#include "tests/capture_stream.hpp"

extern "C" {
std::size_t __real_fwrite(const void* data, std::size_t size, std::size_t count, std::FILE* stream);
int __real_fputc(int c, std::FILE* stream);
int __real_fflush(std::FILE* stream);
int __real_fclose(std::FILE* stream);
}

namespace vesk::test {
namespace {

struct Open_Sink_Entry {
  std::FILE* Stream;
  Sink* Target;
};
// Few sinks are open at once; the C++ runtime's own writes may come before
// any constructor has run, so nothing here needs one.
constinit Open_Sink_Entry Open_Sinks[32] = {};

Sink* Sink_Of(std::FILE* stream) {
  if (stream == nullptr) return nullptr;
  for (const Open_Sink_Entry& entry : Open_Sinks) {
    if (entry.Stream == stream) return entry.Target;
  }
  return nullptr;
}

bool Sink_Write(Sink& sink, const char* data, std::size_t size) {
  if (sink.writes_left == 0) {
    errno = ENOSPC;
    return false;
  }
  if (sink.writes_left > 0) --sink.writes_left;
  sink.writes.emplace_back(data, size);
  if (sink.log != nullptr) sink.log->push_back(sink.name + " " + std::string(data, size));
  return true;
}

}  // namespace

std::string Sink::Bytes() const {
  std::string all;
  for (const auto& w : writes) all += w;
  return all;
}

std::FILE* Open_Sink(Sink& sink) {
  for (Open_Sink_Entry& entry : Open_Sinks) {
    if (entry.Stream != nullptr) continue;
    std::FILE* stream = std::fopen("NUL", "w");
    if (stream == nullptr) return nullptr;
    std::setvbuf(stream, nullptr, _IONBF, 0);
    entry = {stream, &sink};
    return stream;
  }
  return nullptr;
}

}  // namespace vesk::test

extern "C" {

std::size_t __wrap_fwrite(const void* data, std::size_t size, std::size_t count,
                          std::FILE* stream) {
  vesk::test::Sink* sink = vesk::test::Sink_Of(stream);
  if (sink == nullptr) return __real_fwrite(data, size, count, stream);
  if (size == 0 || count == 0) return 0;
  return vesk::test::Sink_Write(*sink, static_cast<const char*>(data), size * count) ? count : 0;
}

int __wrap_fputc(int c, std::FILE* stream) {
  vesk::test::Sink* sink = vesk::test::Sink_Of(stream);
  if (sink == nullptr) return __real_fputc(c, stream);
  char byte = static_cast<char>(c);
  return vesk::test::Sink_Write(*sink, &byte, 1) ? static_cast<unsigned char>(c) : EOF;
}

int __wrap_fflush(std::FILE* stream) {
  // Unbuffered: nothing is ever pending.
  if (vesk::test::Sink_Of(stream) != nullptr) return 0;
  return __real_fflush(stream);
}

int __wrap_fclose(std::FILE* stream) {
  for (vesk::test::Open_Sink_Entry& entry : vesk::test::Open_Sinks) {
    if (stream == nullptr || entry.Stream != stream) continue;
    vesk::test::Sink& sink = *entry.Target;
    entry = {};
    __real_fclose(stream);
    sink.closed = true;
    if (sink.log != nullptr) sink.log->push_back(sink.name + " closed");
    return sink.close_result == 0 ? 0 : EOF;
  }
  return __real_fclose(stream);
}

}  // extern "C"
