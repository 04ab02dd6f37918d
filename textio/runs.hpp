// Character runs for the integer and real builders: the blanks, zeros and
// asterisks of a field, and a move of characters within an image. Inline so
// that a builder writes its runs without a call. Internal to textio.
#pragma once

#include <cstdint>
#include <cstring>

namespace vesk::textio::detail {

// Runs of up to 16 characters, nearly all of them, are filled with two word
// stores that may overlap: a call of memset costs more than the few blanks
// of a usual field. Exactly `n` characters are written.
inline void Fill_Chars(char* to, char c, int n) noexcept {
  if (n > 16) {
    std::memset(to, c, static_cast<std::size_t>(n));
  } else if (n >= 8) {
    const std::uint64_t word = 0x0101'0101'0101'0101U * static_cast<unsigned char>(c);
    std::memcpy(to, &word, 8);
    std::memcpy(to + n - 8, &word, 8);
  } else if (n >= 4) {
    const std::uint32_t word = 0x0101'0101U * static_cast<unsigned char>(c);
    std::memcpy(to, &word, 4);
    std::memcpy(to + n - 4, &word, 4);
  } else if (n > 0) {
    to[0] = c;
    to[n / 2] = c;
    to[n - 1] = c;
  }
}

// The same for a move, like memmove: every branch reads all its source
// characters before it stores any, so the runs may overlap either way.
inline void Move_Chars(char* to, const char* from, int n) noexcept {
  if (n > 16) {
    std::memmove(to, from, static_cast<std::size_t>(n));
  } else if (n >= 8) {
    std::uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + n - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + n - 8, &tail, 8);
  } else if (n >= 4) {
    std::uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + n - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + n - 4, &tail, 4);
  } else if (n > 0) {
    const char first = from[0], middle = from[n / 2], last = from[n - 1];
    to[0] = first;
    to[n / 2] = middle;
    to[n - 1] = last;
  }
}

}  // namespace vesk::textio::detail
