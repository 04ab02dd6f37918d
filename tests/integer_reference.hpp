// An integer field built independently of the library: std::to_chars for the
// digits, then the based notation, the sign and the blanks around them.
#pragma once

#include <cctype>
#include <charconv>
#include <cstddef>
#include <string>
#include <type_traits>

namespace vesk::test {

// The digits, upper case, in base `base`; for based notation "B#digits#"; a
// minus sign before all of it; then blanks on the left up to `width`.
template <typename V>
std::string Integer_Field(V v, int base, int width, bool based) {
  using U = std::make_unsigned_t<V>;
  const bool negative = v < 0;
  const U magnitude = negative ? static_cast<U>(U{0} - static_cast<U>(v)) : static_cast<U>(v);
  char digits[70];
  const auto end = std::to_chars(digits, digits + sizeof digits, magnitude, base).ptr;
  std::string image(digits, end);
  for (char& c : image) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (based) image = std::to_string(base) + "#" + image + "#";
  if (negative) image.insert(0, "-");
  if (image.size() < static_cast<std::size_t>(width)) {
    image.insert(0, static_cast<std::size_t>(width) - image.size(), ' ');
  }
  return image;
}

}  // namespace vesk::test
