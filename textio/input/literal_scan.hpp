// The syntax of the numeric literals that Get reads, as a machine that takes
// one character at a time: the channel form and the string form feed it the
// same way, and stop at the first character that cannot extend a literal.
// Internal to textio.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk::textio::detail {

// The longest literal read: the longest image the real Put writes (Fore,
// Aft and Exp all 255), so that every image the library writes reads back.
// A longer literal is DATA_ERROR.
inline constexpr std::size_t Max_Literal = 767;

enum class Literal_Kind : std::uint8_t {
  Integer,  // no point, no negative exponent
  Real,     // a point in either notation, any exponent sign; an integer literal too
};

// The value of an extended digit (0-9, A-F, a-f), or 16 for any other
// character.
constexpr unsigned Digit_Value(char C) noexcept {
  if (C >= '0' && C <= '9') return static_cast<unsigned>(C - '0');
  if (C >= 'A' && C <= 'F') return static_cast<unsigned>(C - 'A' + 10);
  if (C >= 'a' && C <= 'f') return static_cast<unsigned>(C - 'a' + 10);
  return 16;
}

constexpr bool Is_Blank(char C) noexcept {
  return C == ' ' || C == '\t';
}

// [sign] numeral [. numeral] [exponent]
// [sign] numeral # based [. based] # [exponent]
// with numeral = digit {[_] digit}, based = extended digit {[_] extended
// digit}, exponent = (E|e) [+|-] numeral. Whether the base lies in 2 .. 16
// and each digit below it is a question of value, not of syntax: 17#1# and
// 2#3# are scanned whole and refused by the conversion.
class Literal_Scanner {
 public:
  constexpr explicit Literal_Scanner(Literal_Kind Kind) noexcept : kind_(Kind) {}

  // Whether C extends the characters taken so far to a prefix of some
  // literal; if so, C is taken.
  constexpr bool Accept(char C) noexcept {
    const bool digit = C >= '0' && C <= '9';
    const bool extended = Digit_Value(C) < 16;
    const bool real = kind_ == Literal_Kind::Real;
    State next = State::Refused;
    switch (state_) {
      case State::Start:
        if (C == '+' || C == '-') next = State::Sign;
        [[fallthrough]];
      case State::Sign:
        if (digit) next = State::Integer_Digit;
        break;
      case State::Integer_Digit:
        if (digit) next = State::Integer_Digit;
        if (C == '_') next = State::Integer_Underscore;
        if (C == '#') next = State::Based_Start;
        if (C == '.' && real) next = State::Fraction_Start;
        if (C == 'E' || C == 'e') next = State::Exponent_Start;
        break;
      case State::Integer_Underscore:
        if (digit) next = State::Integer_Digit;
        break;
      case State::Fraction_Start:
      case State::Fraction_Underscore:
        if (digit) next = State::Fraction_Digit;
        break;
      case State::Fraction_Digit:
        if (digit) next = State::Fraction_Digit;
        if (C == '_') next = State::Fraction_Underscore;
        if (C == 'E' || C == 'e') next = State::Exponent_Start;
        break;
      case State::Based_Start:
      case State::Based_Underscore:
        if (extended) next = State::Based_Digit;
        break;
      case State::Based_Digit:
        if (extended) next = State::Based_Digit;
        if (C == '_') next = State::Based_Underscore;
        if (C == '.' && real && !based_point_) {
          based_point_ = true;
          next = State::Based_Start;
        }
        if (C == '#') next = State::Based_Close;
        break;
      case State::Based_Close:
        if (C == 'E' || C == 'e') next = State::Exponent_Start;
        break;
      case State::Exponent_Start:
        if (C == '+' || (C == '-' && real)) next = State::Exponent_Sign;
        [[fallthrough]];
      case State::Exponent_Sign:
      case State::Exponent_Underscore:
        if (digit) next = State::Exponent_Digit;
        break;
      case State::Exponent_Digit:
        if (digit) next = State::Exponent_Digit;
        if (C == '_') next = State::Exponent_Underscore;
        break;
      case State::Refused:
        break;
    }
    if (next == State::Refused) return false;
    if (C == '_' || C == '#') plain_ = false;
    state_ = next;
    return true;
  }

  // Whether a decimal digit would be taken without a change of state: the
  // most common step, which the readers take without Accept.
  constexpr bool Takes_Digits() const noexcept {
    return state_ == State::Integer_Digit || state_ == State::Fraction_Digit ||
           state_ == State::Based_Digit || state_ == State::Exponent_Digit;
  }

  // Whether the characters taken so far are a decimal literal without
  // underscores: text that std::from_chars reads as it stands, but for a
  // leading sign.
  constexpr bool Plain() const noexcept { return plain_; }

  // Whether the characters taken so far are a whole literal.
  constexpr bool Complete() const noexcept {
    return state_ == State::Integer_Digit || state_ == State::Fraction_Digit ||
           state_ == State::Based_Close || state_ == State::Exponent_Digit;
  }

 private:
  enum class State : std::uint8_t {
    Start,
    Sign,
    Integer_Digit,
    Integer_Underscore,
    Fraction_Start,
    Fraction_Digit,
    Fraction_Underscore,
    Based_Start,
    Based_Digit,
    Based_Underscore,
    Based_Close,
    Exponent_Start,
    Exponent_Sign,
    Exponent_Digit,
    Exponent_Underscore,
    Refused,
  };

  Literal_Kind kind_;
  State state_ = State::Start;
  bool based_point_ = false;
  bool plain_ = true;
};

// The parts of a literal that has passed the scanner: its sign, base, the
// digits' values (leading zeros dropped), how many digits followed the point,
// and the exponent, held within +-Exponent_Limit (beyond it every value
// overflows or vanishes in every type read).
struct Literal_Parts {
  static constexpr long Exponent_Limit = 100000;
  bool Negative = false;
  bool Base_Too_Large = false;  // the base's numeral itself is past 16
  unsigned Base = 10;
  std::size_t Digit_Count = 0;
  std::size_t Fraction_Digits = 0;  // written after the point, zeros included
  long Exponent = 0;
  bool Negative_Exponent = false;
  std::uint8_t Digits[Max_Literal];
};

// Splits a complete literal of at most Max_Literal characters into its
// parts. Base and digit values are checked by the caller.
constexpr void Split_Literal(const char* Text, std::size_t Length, Literal_Parts& Parts) noexcept {
  std::size_t i = 0;
  if (Text[i] == '+' || Text[i] == '-') Parts.Negative = Text[i++] == '-';
  // The leading numeral: the value itself, or the base.
  std::size_t first = i;
  while (i < Length && (Digit_Value(Text[i]) < 10 || Text[i] == '_')) ++i;
  bool based = i < Length && Text[i] == '#';
  bool in_fraction = false;
  // Leading zeros change nothing, also after the point, which Fraction_Digits
  // keeps: the value is the digits times Base ** (Exponent - Fraction_Digits).
  auto take = [&](char C) {
    const auto d = static_cast<std::uint8_t>(Digit_Value(C));
    if (in_fraction) ++Parts.Fraction_Digits;
    if (d != 0 || Parts.Digit_Count != 0) Parts.Digits[Parts.Digit_Count++] = d;
  };
  if (based) {
    unsigned base = 0;
    for (std::size_t j = first; j < i; ++j) {
      if (Text[j] == '_') continue;
      base = base * 10 + Digit_Value(Text[j]);
      if (base > 16) Parts.Base_Too_Large = true;
      if (Parts.Base_Too_Large) base = 17;
    }
    Parts.Base = base;
    ++i;
    for (; Text[i] != '#'; ++i) {
      if (Text[i] == '_') continue;
      if (Text[i] == '.') {
        in_fraction = true;
        continue;
      }
      take(Text[i]);
    }
    ++i;
  } else {
    for (std::size_t j = first; j < i; ++j) {
      if (Text[j] != '_') take(Text[j]);
    }
    if (i < Length && Text[i] == '.') {
      in_fraction = true;
      for (++i; i < Length && (Digit_Value(Text[i]) < 10 || Text[i] == '_'); ++i) {
        if (Text[i] != '_') take(Text[i]);
      }
    }
  }
  if (i < Length) {  // E or e
    ++i;
    if (Text[i] == '+' || Text[i] == '-') Parts.Negative_Exponent = Text[i++] == '-';
    long exponent = 0;
    for (; i < Length; ++i) {
      if (Text[i] == '_') continue;
      exponent = exponent * 10 + static_cast<long>(Digit_Value(Text[i]));
      if (exponent > Literal_Parts::Exponent_Limit) exponent = Literal_Parts::Exponent_Limit;
    }
    Parts.Exponent = Parts.Negative_Exponent ? -exponent : exponent;
  }
}

}  // namespace vesk::textio::detail
