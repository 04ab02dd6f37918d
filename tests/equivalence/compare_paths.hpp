// Runs the real builder on the hardware and on the software extended
// arithmetic for one real value (a float, a double or an x87 long double)
// and one format, and tells whether the two images are the same bytes; and
// draws the random values that the comparisons take.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>
#include <vesk/runtime/failure.hpp>

#include "tests/equivalence/compare_arithmetic.hpp"
#include "textio/real/hardware_extended.hpp"
#include "textio/real/real_image.hpp"
#include "textio/real/software_extended.hpp"

namespace vesk::equivalence {

struct Format {
  int Fore, Aft, Exp;
};

// Scientific with 6, 7, 18 and 13 digits from the value; fixed with one,
// two and eight fraction digits, with 20 (one product by 10^20) and with 40
// (10^22, then the normalisation to 18 digits).
inline constexpr Format Formats[] = {{2, 5, 3}, {3, 6, 6}, {2, 17, 2}, {2, 12, 1}, {2, 0, 0},
                                     {2, 2, 0}, {2, 8, 0}, {2, 20, 0}, {2, 40, 0}};

// An image of a T, or the failure's message when the builder raises.
template <class T>
struct Image_Of {
  char Text[textio::detail::Image_Buffer_Length_Of<T> + Failure::Max_Message + 16];
  int Length;

  std::string_view View() const { return {Text, static_cast<std::size_t>(Length)}; }
};

using Image = Image_Of<float>;

template <textio::detail::Extended_Arithmetic X, class T>
void Build(T value, const Format& format, Image_Of<T>& image) noexcept {
  try {
    image.Length = textio::detail::Build_Real_Image<X>(value, image.Text, 0, format.Fore,
                                                       format.Aft, format.Exp);
  } catch (const Failure& failure) {
    image.Length =
        std::snprintf(image.Text, sizeof image.Text, "<raised %.*s>",
                      static_cast<int>(failure.Message().size()), failure.Message().data());
  }
}

// Both images are left in hard and soft for a report.
template <class T>
bool Same_Images(T value, const Format& format, Image_Of<T>& hard, Image_Of<T>& soft) noexcept {
  Build<textio::detail::Hardware_Extended>(value, format, hard);
  Build<textio::detail::Software_Extended>(value, format, soft);
  return hard.View() == soft.View();
}

inline bool Same_Images(std::uint32_t bits, const Format& format, Image& hard,
                        Image& soft) noexcept {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return Same_Images(value, format, hard, soft);
}

// The bits of a value, in hex: a float's or a double's, the x87 format's
// sign and exponent word then its significand.
inline std::string Hex(float v) {
  char text[16];
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(bits));
  return text;
}

inline std::string Hex(double v) {
  char text[24];
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(bits));
  return text;
}

inline std::string Hex(long double v) {
  unsigned char bytes[sizeof v];
  std::memcpy(bytes, &v, sizeof bytes);
  std::uint64_t significand;
  std::uint16_t top;
  std::memcpy(&significand, bytes, 8);
  std::memcpy(&top, bytes + 8, 2);
  char text[32];
  std::snprintf(text, sizeof text, "0x%04X:%016llX", static_cast<unsigned>(top),
                static_cast<unsigned long long>(significand));
  return text;
}

// "0x40080000 Fore 2 Aft 5 Exp 3: hardware [ 2.12500E+00] software [...]"
template <class T>
std::string Describe(T value, const Format& format, const Image_Of<T>& hard,
                     const Image_Of<T>& soft) {
  char widths[48];
  std::snprintf(widths, sizeof widths, " Fore %d Aft %d Exp %d: ", format.Fore, format.Aft,
                format.Exp);
  std::string text = Hex(value) + widths;
  text.append("hardware [")
      .append(hard.View())
      .append("] software [")
      .append(soft.View())
      .append("]");
  return text;
}

inline std::string Describe(std::uint32_t bits, const Format& format, const Image& hard,
                            const Image& soft) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return Describe(value, format, hard, soft);
}

// An x87 long double from its fields' bits: any encoding, those that the
// unit refuses included.
inline long double Long_Double_Of(std::uint64_t significand, std::uint16_t sign_exponent) {
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &significand, 8);
  std::memcpy(bytes + 8, &sign_exponent, 2);
  long double v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

// Random doubles over every exponent (subnormals, infinities and NaNs
// among them), and values within a few units of a power of ten.
inline double Random_Double(std::mt19937_64& random) {
  const std::uint64_t r = random();
  if (r % 4 != 0) return std::bit_cast<double>(random());
  static const std::vector<double> powers = [] {
    std::vector<double> p;
    for (int n = -323; n <= 308; ++n) {
      p.push_back(std::strtod(("1e" + std::to_string(n)).c_str(), nullptr));
    }
    return p;
  }();
  const auto bits = std::bit_cast<std::uint64_t>(powers[(r >> 8) % powers.size()]);
  const std::uint64_t sign = (r >> 63) << 63;
  return std::bit_cast<double>(sign | (bits + ((r >> 20) % 9) - 4));
}

// Random 80-bit patterns: every exponent with and without the leading bit,
// the bottom and top of the range more often, and values beside powers of
// ten.
inline long double Random_Long_Double(std::mt19937_64& random) {
  const std::uint64_t r = random();
  std::uint64_t significand = random();
  auto sign_exponent = static_cast<std::uint16_t>(r);
  switch ((r >> 16) % 8) {
    case 0:  // the bottom: subnormals and the first binades
      sign_exponent = static_cast<std::uint16_t>((sign_exponent & 0x8000) | ((r >> 20) % 4));
      break;
    case 1:  // the top
      sign_exponent =
          static_cast<std::uint16_t>((sign_exponent & 0x8000) | (0x7FFF - (r >> 20) % 4));
      break;
    case 2: {  // beside a power of ten
      const std::vector<Extended_Value>& powers = Powers_Of_Ten();
      const Extended_Value& power = powers[(r >> 20) % powers.size()];
      significand = power.Significand + ((r >> 40) % 9) - 4;
      sign_exponent = static_cast<std::uint16_t>((sign_exponent & 0x8000) | power.Biased_Exponent);
      break;
    }
    default:
      break;
  }
  // Mostly the leading bit that a normal value has.
  if ((r >> 24) % 16 != 0 && (sign_exponent & 0x7FFF) != 0) significand |= std::uint64_t{1} << 63;
  return Long_Double_Of(significand, sign_exponent);
}

}  // namespace vesk::equivalence
