// Counting UTF-8 text as a reader sees it: one column for each character.
// A well-formed sequence counts one column, at its lead byte; the bytes of a
// malformed one count a column each. Internal to textio.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk::textio::detail {

// Where a channel stands inside a sequence: how many continuation bytes are
// still to come, how many have come, and the range the next one must lie in.
// The range is narrower after E0, ED, F0 and F4: that is what refuses
// overlong forms, surrogates and code points past U+10FFFF at their second
// byte, so that a sequence is malformed as soon as a byte cannot continue it.
struct Utf8_State {
  std::uint8_t Expected = 0;
  std::uint8_t Taken = 0;
  std::uint8_t Low = 0x80;
  std::uint8_t High = 0xBF;
};

// What one byte does to the count.
struct Utf8_Step {
  // The continuation bytes of a sequence that this byte cuts short: counted
  // as none when they came, they count a column each now.
  std::uint8_t Late = 0;
  // The byte starts a column: a character of one byte, a lead byte, or a
  // byte that neither starts nor continues a sequence.
  bool Starts_Column = true;
};

// The state after a byte that does not continue a sequence.
constexpr Utf8_State Utf8_After_Lead(unsigned char Byte) noexcept {
  if (Byte < 0xC2 || Byte > 0xF4) return {};
  if (Byte <= 0xDF) return {1, 0, 0x80, 0xBF};
  if (Byte == 0xE0) return {2, 0, 0xA0, 0xBF};
  if (Byte == 0xED) return {2, 0, 0x80, 0x9F};
  if (Byte <= 0xEF) return {2, 0, 0x80, 0xBF};
  if (Byte == 0xF0) return {3, 0, 0x90, 0xBF};
  if (Byte == 0xF4) return {3, 0, 0x80, 0x8F};
  return {3, 0, 0x80, 0xBF};
}

constexpr bool Utf8_Continues(const Utf8_State& State, unsigned char Byte) noexcept {
  return State.Expected != 0 && Byte >= State.Low && Byte <= State.High;
}

constexpr Utf8_Step Utf8_Next(Utf8_State& State, unsigned char Byte) noexcept {
  if (Utf8_Continues(State, Byte)) {
    --State.Expected;
    ++State.Taken;
    State.Low = 0x80;
    State.High = 0xBF;
    return {0, false};
  }
  const Utf8_Step step{State.Expected != 0 ? State.Taken : std::uint8_t{0}, true};
  State = Utf8_After_Lead(Byte);
  return step;
}

// The columns that one byte moves Col on.
constexpr unsigned Utf8_Step_Columns(Utf8_Step Step) noexcept {
  return Step.Late + (Step.Starts_Column ? 1u : 0u);
}

// The continuation bytes of a sequence under way, counted as none so far:
// the columns they count when it is cut short.
constexpr std::uint8_t Utf8_Late(const Utf8_State& State) noexcept {
  return State.Expected != 0 ? State.Taken : std::uint8_t{0};
}

// The columns of a run of bytes counted from State, which moves past them:
// no more than the bytes when no sequence was under way.
constexpr std::size_t Utf8_Columns(Utf8_State& State, const char* Bytes,
                                   std::size_t Size) noexcept {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < Size; ++i)
    columns += Utf8_Step_Columns(Utf8_Next(State, static_cast<unsigned char>(Bytes[i])));
  return columns;
}

// The code point bits that a lead byte carries, before its continuations.
constexpr char32_t Utf8_Lead_Bits(unsigned char Byte, std::uint8_t Expected) noexcept {
  return Byte & (0x7Fu >> Expected);
}

static_assert(Utf8_After_Lead(0xC1).Expected == 0 && Utf8_After_Lead(0xF5).Expected == 0);
static_assert(Utf8_Lead_Bits(0xC3, 1) == 0x03 && Utf8_Lead_Bits(0xF4, 3) == 0x04);

}  // namespace vesk::textio::detail
