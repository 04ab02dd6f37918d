// Runs the real builder on the hardware and on the software extended
// arithmetic for one single-precision bit pattern and one format, and tells
// whether the two images are the same bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vesk/runtime/failure.hpp>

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

struct Image {
  // A builder that raises leaves the failure's message here instead.
  char Text[textio::detail::Image_Buffer_Length + Failure::Max_Message + 16];
  int Length;

  std::string_view View() const { return {Text, static_cast<std::size_t>(Length)}; }
};

template <textio::detail::Extended_Arithmetic X>
void Build(std::uint32_t bits, const Format& format, Image& image) noexcept {
  float value;
  std::memcpy(&value, &bits, sizeof value);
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
inline bool Same_Images(std::uint32_t bits, const Format& format, Image& hard,
                        Image& soft) noexcept {
  Build<textio::detail::Hardware_Extended>(bits, format, hard);
  Build<textio::detail::Software_Extended>(bits, format, soft);
  return hard.View() == soft.View();
}

// "0x40080000 Fore 2 Aft 5 Exp 3: hardware [ 2.12500E+00] software [...]"
inline std::string Describe(std::uint32_t bits, const Format& format, const Image& hard,
                            const Image& soft) {
  char head[64];
  std::snprintf(head, sizeof head, "0x%08X Fore %d Aft %d Exp %d: ", static_cast<unsigned>(bits),
                format.Fore, format.Aft, format.Exp);
  std::string text = head;
  text.append("hardware [")
      .append(hard.View())
      .append("] software [")
      .append(soft.View())
      .append("]");
  return text;
}

}  // namespace vesk::equivalence
