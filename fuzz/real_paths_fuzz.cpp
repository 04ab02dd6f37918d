// The real builder on the x87 unit against the same builder on the software
// extended arithmetic: every float, double and 80-bit value in every format
// must give the same bytes on both, none may reach the scale guard, and each
// image must fit the public bound of its type (the buffer is that long).
//
// Input: the type (b % 3: 0 float, 1 double, 2 long double), the value's
// bits (4, 8 or 10 bytes, least significant first; any 80-bit pattern,
// unnormals and pseudo-denormals included), then Fore, Aft and Exp (one byte
// each, the whole 0..255 range). Missing bytes are 0; later bytes are not
// read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/real_fields.hpp>

#include "textio/real/hardware_extended.hpp"
#include "textio/real/real_image.hpp"
#include "textio/real/software_extended.hpp"

namespace {

using vesk::Failure;
using namespace vesk::textio;

struct Format {
  int Fore, Aft, Exp;
};

template <typename T>
constexpr int Longest_Image() {
  if constexpr (std::is_same_v<T, float>) return Max_Float_Image;
  if constexpr (std::is_same_v<T, double>) return Max_Double_Image;
  return Max_Long_Double_Image;
}

// The image, built in a buffer of exactly its type's public bound, so that
// AddressSanitizer sees any write past it; or the failure's message.
struct Image {
  std::string Text;
  bool Raised = false;
};

template <detail::Extended_Arithmetic X, typename T>
Image Build(T value, const Format& format) {
  char text[Longest_Image<T>()];
  try {
    const int length =
        detail::Build_Real_Image<X>(value, text, 0, format.Fore, format.Aft, format.Exp);
    return {std::string(text, static_cast<std::size_t>(length)), false};
  } catch (const Failure& failure) {
    return {"<raised " + std::string(failure.Message()) + ">", true};
  }
}

[[noreturn]] void Fail(const char* what, const std::uint8_t* bits, std::size_t bytes,
                       const Format& format, const Image& hard, const Image& soft) {
  std::string pattern = "0x";
  for (std::size_t i = bytes; i-- > 0;) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", bits[i]);
    pattern += hex;
  }
  std::fprintf(stderr,
               "real_paths_fuzz: %s: %zu-byte %s Fore %d Aft %d Exp %d: hardware [%s] software "
               "[%s]\n",
               what, bytes, pattern.c_str(), format.Fore, format.Aft, format.Exp, hard.Text.c_str(),
               soft.Text.c_str());
  std::fflush(stderr);
  std::abort();
}

template <typename T, std::size_t Bytes>
void Compare(const std::uint8_t* bits, const Format& format) {
  T value{};
  std::memcpy(&value, bits, Bytes);
  const Image hard = Build<detail::Hardware_Extended>(value, format);
  const Image soft = Build<detail::Software_Extended>(value, format);
  if (hard.Text != soft.Text) Fail("the two arithmetics differ", bits, Bytes, format, hard, soft);
  // No value may reach the scale guard.
  if (hard.Raised) Fail("the builder raised", bits, Bytes, format, hard, soft);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t bytes[1 + 10 + 3] = {};
  for (std::size_t i = 0; i < sizeof bytes && i < size; ++i) bytes[i] = data[i];
  const std::uint8_t* bits = bytes + 1;
  switch (bytes[0] % 3) {
    case 0:
      Compare<float, 4>(bits, Format{bits[4], bits[5], bits[6]});
      break;
    case 1:
      Compare<double, 8>(bits, Format{bits[8], bits[9], bits[10]});
      break;
    default:
      Compare<long double, 10>(bits, Format{bits[10], bits[11], bits[12]});
      break;
  }
  return 0;
}
