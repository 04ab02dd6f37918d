// The real builder on the x87 unit against the same builder on the software
// extended arithmetic: every single-precision value in every format must give
// the same bytes on both.
//
// Input: the value's bits (4 bytes, least significant first), then Fore, Aft
// and Exp (one byte each, the whole 0..255 range). Missing bytes are 0; bytes
// after the seventh are not read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/equivalence/compare_paths.hpp"

namespace {

using vesk::equivalence::Format;
using vesk::equivalence::Image;

[[noreturn]] void Fail(const char* what, std::uint32_t bits, const Format& format,
                       const Image& hard, const Image& soft) {
  const std::string text = vesk::equivalence::Describe(bits, format, hard, soft);
  std::fprintf(stderr, "real_paths_fuzz: %s: %s\n", what, text.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t bytes[7] = {};
  for (std::size_t i = 0; i < sizeof bytes && i < size; ++i) bytes[i] = data[i];
  const std::uint32_t bits = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                             std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
  const Format format{bytes[4], bytes[5], bytes[6]};

  Image hard, soft;

  if (!vesk::equivalence::Same_Images(bits, format, hard, soft)) {
    Fail("the two arithmetics differ", bits, format, hard, soft);
  }
  // No value may reach the scale guard, and the callers' buffers are sized
  // for the longest image.
  if (hard.View().starts_with("<raised")) Fail("the builder raised", bits, format, hard, soft);
  if (hard.Length > vesk::textio::detail::Image_Buffer_Length) {
    Fail("image longer than the image buffer", bits, format, hard, soft);
  }
  return 0;
}
