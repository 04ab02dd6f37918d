// Every integer image builder and both string forms against a field built
// independently from std::to_chars, and nothing written outside the field.
//
// Input: the form (one byte, taken modulo the number of forms), the width
// (one byte), the base (one byte, 2 + b % 15), the cursor (b % 8, with bit 3
// adding 256 to a string form's target length), then the value (8 bytes,
// least significant first; the 32-bit forms read the low four). Missing
// bytes are 0.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/integer_fields.hpp>
#include <vesk/textio/integer_images.hpp>

#include "tests/integer_reference.hpp"

namespace {

using namespace vesk::textio;
using vesk::test::Integer_Field;

struct Case {
  std::uint64_t raw;
  int width, base, cursor;
  std::size_t target;  // a string form's target length
};

[[noreturn]] void Mismatch(const char* form, const Case& c, const std::string& got,
                           const std::string& want, const char* what) {
  std::fprintf(stderr,
               "integer_fields_fuzz: %s value 0x%016llX width %d base %d cursor %d target %zu: "
               "%s\n  got  [%s]\n  want [%s]\n",
               form, static_cast<unsigned long long>(c.raw), c.width, c.base, c.cursor, c.target,
               what, got.c_str(), want.c_str());
  std::fflush(stderr);
  std::abort();
}

enum class Shape { Plain, Width, Based };

// An image builder: its field goes into a buffer of exactly cursor + field
// characters, so that the sanitizer sees any store past the field, and the
// characters before the cursor must stay as they were.
template <typename V, Shape S, auto Build>
void Check_Builder(const char* form, const Case& c) {
  const V v = static_cast<V>(c.raw);
  const int width = S == Shape::Plain ? 0 : c.width;
  const int base = S == Shape::Based ? c.base : 10;
  const std::string want = Integer_Field(v, base, width, S == Shape::Based);
  std::vector<char> s(static_cast<std::size_t>(c.cursor) + want.size(), '*');
  int p;
  if constexpr (S == Shape::Plain) {
    p = Build(v, s.data(), c.cursor);
  } else if constexpr (S == Shape::Width) {
    p = Build(v, width, s.data(), c.cursor);
  } else {
    p = Build(v, base, width, s.data(), c.cursor);
  }
  const std::string before(s.data(), static_cast<std::size_t>(c.cursor));
  if (before != std::string(before.size(), '*')) {
    Mismatch(form, c, before, std::string(before.size(), '*'), "wrote before the cursor");
  }
  const std::string got(s.begin() + c.cursor, s.end());
  if (p != static_cast<int>(s.size())) {
    char what[64];
    std::snprintf(what, sizeof what, "returned cursor %d, the field ends at %zu", p, s.size());
    Mismatch(form, c, got, want, what);
  }
  if (got != want) Mismatch(form, c, got, want, "field differs");
}

// A string form: the whole target right-justified, or LAYOUT_ERROR with the
// target untouched when the image does not fit.
template <typename V>
void Check_String_Form(const char* form, const Case& c) {
  const V v = static_cast<V>(c.raw);
  const std::string image = Integer_Field(v, c.base, 0, c.base != 10);
  const bool fits = image.size() <= c.target;
  const std::string want = fits ? Integer_Field(v, c.base, static_cast<int>(c.target), c.base != 10)
                                : std::string(c.target, '*');
  std::vector<char> to(c.target, '*');
  std::optional<vesk::Failure_Kind> raised;
  try {
    Put(std::span<char>(to), v, Number_Base{c.base});
  } catch (const vesk::Failure& f) {
    raised = f.Kind();
  }
  const std::string got(to.begin(), to.end());
  if (fits && raised) Mismatch(form, c, got, want, "raised on a target that holds the image");
  if (!fits && raised != vesk::Failure_Kind::LAYOUT_ERROR) {
    Mismatch(form, c, got, want, "no LAYOUT_ERROR for a target too short");
  }
  if (got != want) Mismatch(form, c, got, want, "target differs");
}

using I32 = std::int32_t;
using U32 = std::uint32_t;
using I64 = std::int64_t;
using U64 = std::uint64_t;

struct Form {
  const char* name;
  void (*check)(const char* name, const Case& c);
};

const Form Forms[] = {
    {"Set_Image_Integer", Check_Builder<I32, Shape::Plain, Set_Image_Integer>},
    {"Set_Image_Unsigned", Check_Builder<U32, Shape::Plain, Set_Image_Unsigned>},
    {"Set_Image_Long_Long_Integer", Check_Builder<I64, Shape::Plain, Set_Image_Long_Long_Integer>},
    {"Set_Image_Long_Long_Unsigned",
     Check_Builder<U64, Shape::Plain, Set_Image_Long_Long_Unsigned>},
    {"Set_Image_Width_Integer", Check_Builder<I32, Shape::Width, Set_Image_Width_Integer>},
    {"Set_Image_Width_Unsigned", Check_Builder<U32, Shape::Width, Set_Image_Width_Unsigned>},
    {"Set_Image_Width_Long_Long_Integer",
     Check_Builder<I64, Shape::Width, Set_Image_Width_Long_Long_Integer>},
    {"Set_Image_Width_Long_Long_Unsigned",
     Check_Builder<U64, Shape::Width, Set_Image_Width_Long_Long_Unsigned>},
    {"Set_Image_Based_Integer", Check_Builder<I32, Shape::Based, Set_Image_Based_Integer>},
    {"Set_Image_Based_Unsigned", Check_Builder<U32, Shape::Based, Set_Image_Based_Unsigned>},
    {"Set_Image_Based_Long_Long_Integer",
     Check_Builder<I64, Shape::Based, Set_Image_Based_Long_Long_Integer>},
    {"Set_Image_Based_Long_Long_Unsigned",
     Check_Builder<U64, Shape::Based, Set_Image_Based_Long_Long_Unsigned>},
    {"Put to a string, 32-bit", Check_String_Form<I32>},
    {"Put to a string, 64-bit", Check_String_Form<I64>},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t bytes[12] = {};
  for (std::size_t i = 0; i < sizeof bytes && i < size; ++i) bytes[i] = data[i];
  Case c{};
  for (int i = 0; i < 8; ++i) c.raw |= std::uint64_t{bytes[4 + i]} << (8 * i);
  c.width = bytes[1];
  c.base = 2 + bytes[2] % 15;
  c.cursor = bytes[3] % 8;
  c.target = static_cast<std::size_t>(bytes[1]) + ((bytes[3] & 8) != 0 ? 256 : 0);
  const Form& form = Forms[bytes[0] % std::size(Forms)];
  form.check(form.name, c);
  return 0;
}
