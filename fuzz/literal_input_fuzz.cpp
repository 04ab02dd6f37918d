// The string forms of Get on arbitrary bytes, for every integer and real
// type: each input is read as each type. On success Last lies in 1 ..
// From.size(); the only failures are END_ERROR, exactly when From holds
// nothing but blanks and marks, and DATA_ERROR. Plain decimal literals are
// checked against a parse written here on its own (integers in 128 bits,
// float and double by std::from_chars, long double by strtold), and every
// value read is written back by the string Put and must read back the same.
//
// Input: the text itself, all of it.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/integer_fields.hpp>
#include <vesk/textio/integer_input.hpp>
#include <vesk/textio/real_fields.hpp>
#include <vesk/textio/real_input.hpp>

namespace {

using vesk::Failure;
using vesk::Failure_Kind;

// The longest literal read; a longer one is DATA_ERROR.
constexpr std::size_t Max_Literal = 767;

template <typename T>
const char* Type_Name() {
  if constexpr (std::is_same_v<T, std::int32_t>) return "int32";
  if constexpr (std::is_same_v<T, std::int64_t>) return "int64";
  if constexpr (std::is_same_v<T, std::uint32_t>) return "uint32";
  if constexpr (std::is_same_v<T, std::uint64_t>) return "uint64";
  if constexpr (std::is_same_v<T, short>) return "short";
  if constexpr (std::is_same_v<T, unsigned short>) return "unsigned short";
  if constexpr (std::is_same_v<T, long long>) return "long long";
  if constexpr (std::is_same_v<T, float>) return "float";
  if constexpr (std::is_same_v<T, double>) return "double";
  if constexpr (std::is_same_v<T, long double>) return "long double";
  return "?";
}

// The bytes of the text, escaped where they are not printable.
std::string Shown(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 32 && u < 127 && c != '\\') {
      shown += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", u);
      shown += escape;
    }
  }
  return shown;
}

template <typename T>
[[noreturn]] void Fail(std::string_view from, const char* what) {
  std::fprintf(stderr, "literal_input_fuzz: %s: %s from [%s]\n", Type_Name<T>(), what,
               Shown(from).c_str());
  std::fflush(stderr);
  std::abort();
}

constexpr bool Is_Space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f';
}
constexpr bool Is_Digit(char c) {
  return c >= '0' && c <= '9';
}

template <typename T>
bool Same_Bits(T a, T b) {
  if constexpr (std::is_same_v<T, long double>) {
    // The x87 format's 10 bytes; the rest is padding.
    constexpr std::size_t Value_Bytes =
        std::numeric_limits<long double>::digits == 64 ? 10 : sizeof(long double);
    return std::memcmp(&a, &b, Value_Bytes) == 0;
  } else if constexpr (std::is_floating_point_v<T>) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  } else {
    return a == b;
  }
}

// What Get did: the value and Last, or the failure's kind.
template <typename T>
struct Outcome {
  std::optional<Failure_Kind> failure;
  T value{};
  std::size_t last = 0;
};

template <typename T>
Outcome<T> Read(std::string_view from) {
  Outcome<T> outcome;
  try {
    vesk::textio::Get(from, outcome.value, outcome.last);
  } catch (const Failure& f) {
    outcome.failure = f.Kind();
  }
  return outcome;
}

// A plain literal after the leading blanks and marks: where it starts and
// ends, and whether anything after it would still extend it.
struct Plain_Literal {
  std::size_t start = 0, end = 0;
};

// [sign] digits, not followed by what continues an integer literal.
std::optional<Plain_Literal> Plain_Integer(std::string_view from) {
  std::size_t i = 0;
  while (i < from.size() && Is_Space(from[i])) ++i;
  Plain_Literal literal{i, i};
  if (i < from.size() && (from[i] == '+' || from[i] == '-')) ++i;
  const std::size_t digits = i;
  while (i < from.size() && Is_Digit(from[i])) ++i;
  if (i == digits) return std::nullopt;
  if (i < from.size() && std::string_view("_#Ee").find(from[i]) != std::string_view::npos) {
    return std::nullopt;
  }
  literal.end = i;
  return literal;
}

// [sign] digits [. digits] [(E|e) [sign] digits], not followed by what
// continues a real literal.
std::optional<Plain_Literal> Plain_Real(std::string_view from) {
  std::size_t i = 0;
  while (i < from.size() && Is_Space(from[i])) ++i;
  Plain_Literal literal{i, i};
  auto digits = [&] {
    const std::size_t first = i;
    while (i < from.size() && Is_Digit(from[i])) ++i;
    return i > first;
  };
  auto next_is = [&](std::string_view set) {
    return i < from.size() && set.find(from[i]) != std::string_view::npos;
  };
  if (next_is("+-")) ++i;
  if (!digits()) return std::nullopt;
  bool fraction = false, exponent = false;
  if (next_is(".")) {
    ++i;
    if (!digits()) return std::nullopt;
    fraction = true;
  }
  if (next_is("Ee")) {
    ++i;
    if (next_is("+-")) ++i;
    if (!digits()) return std::nullopt;
    exponent = true;
  }
  if (next_is("_")) return std::nullopt;
  if (!exponent && next_is("Ee")) return std::nullopt;
  if (!fraction && !exponent && next_is(".#")) return std::nullopt;
  literal.end = i;
  return literal;
}

// The value of a plain integer literal, or nothing when it does not fit T.
template <typename T>
std::optional<T> Integer_Oracle(std::string_view text) {
  bool negative = false;
  std::size_t i = 0;
  if (text[0] == '+' || text[0] == '-') negative = text[i++] == '-';
  __int128 magnitude = 0;
  constexpr __int128 Cap = __int128{1} << 70;
  for (; i < text.size(); ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > Cap) magnitude = Cap;
  }
  const __int128 value = negative ? -magnitude : magnitude;
  if (value < static_cast<__int128>(std::numeric_limits<T>::min()) ||
      value > static_cast<__int128>(std::numeric_limits<T>::max())) {
    return std::nullopt;
  }
  return static_cast<T>(value);
}

// The correctly rounded value of a plain real literal when the reference
// gives a finite one within range without complaint.
template <typename T>
std::optional<T> Real_Oracle(std::string_view text) {
  if constexpr (std::is_same_v<T, long double>) {
    std::string copy(text);
    errno = 0;
    char* end = nullptr;
    const long double value = std::strtold(copy.c_str(), &end);
    if (errno != 0 || end != copy.c_str() + copy.size() || !std::isfinite(value)) {
      return std::nullopt;
    }
    return value;
  } else {
    // from_chars takes a minus sign but no plus.
    if (text[0] == '+') text.remove_prefix(1);
    T value{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        !std::isfinite(value)) {
      return std::nullopt;
    }
    return value;
  }
}

// The value written back by the string Put (base 10, or Aft 8 and 16 for
// float and double) must read back as the same bits.
template <typename T>
void Check_Round_Trip(std::string_view from, T value) {
  constexpr bool Written = std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t> ||
                           std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::uint64_t> ||
                           std::is_same_v<T, float> || std::is_same_v<T, double>;
  if constexpr (Written) {
    char image[40];
    try {
      if constexpr (std::is_same_v<T, float>) {
        vesk::textio::Put(std::span<char>(image), value, 8, 3);
      } else if constexpr (std::is_same_v<T, double>) {
        vesk::textio::Put(std::span<char>(image), value, 16, 3);
      } else {
        vesk::textio::Put(std::span<char>(image), value, vesk::textio::Number_Base{10});
      }
    } catch (const Failure&) {
      Fail<T>(from, "the string Put refused the value read");
    }
    const std::string_view written(image, sizeof image);
    const Outcome<T> again = Read<T>(written);
    if (again.failure) Fail<T>(from, "the value written back does not read back");
    if (again.last != written.size()) Fail<T>(from, "the value written back reads back short");
    if (!Same_Bits(again.value, value)) Fail<T>(from, "the value written back reads back changed");
  }
}

template <typename T>
void Check(std::string_view from) {
  const Outcome<T> got = Read<T>(from);
  bool only_space = true;
  for (const char c : from) only_space = only_space && Is_Space(c);
  if (got.failure) {
    if (*got.failure == Failure_Kind::END_ERROR) {
      if (!only_space) Fail<T>(from, "END_ERROR before a literal");
    } else if (*got.failure != Failure_Kind::DATA_ERROR) {
      Fail<T>(from, "a failure other than END_ERROR and DATA_ERROR");
    }
  } else {
    if (got.last == 0 || got.last > from.size()) Fail<T>(from, "Last outside 1 .. From'Length");
    if constexpr (std::is_floating_point_v<T>) {
      if (!std::isfinite(got.value)) Fail<T>(from, "a value that is not finite");
    }
    Check_Round_Trip(from, got.value);
  }
  if (only_space && got.failure != Failure_Kind::END_ERROR) {
    Fail<T>(from, "no END_ERROR on blanks and marks alone");
  }

  const std::optional<Plain_Literal> plain =
      std::is_floating_point_v<T> ? Plain_Real(from) : Plain_Integer(from);
  if (!plain) return;
  const std::string_view text = from.substr(plain->start, plain->end - plain->start);
  if (text.size() > Max_Literal) {
    if (got.failure != Failure_Kind::DATA_ERROR) Fail<T>(from, "an overlong literal read");
    return;
  }
  if constexpr (std::is_floating_point_v<T>) {
    const std::optional<T> want = Real_Oracle<T>(text);
    if (!want) return;
    if (got.failure) Fail<T>(from, "a plain real literal refused");
    if (!Same_Bits(got.value, *want)) Fail<T>(from, "a plain real literal read wrong");
  } else {
    const std::optional<T> want = Integer_Oracle<T>(text);
    if (!want) {
      if (got.failure != Failure_Kind::DATA_ERROR) {
        Fail<T>(from, "a value out of range not DATA_ERROR");
      }
      return;
    }
    if (got.failure) Fail<T>(from, "a plain integer literal refused");
    if (got.value != *want) Fail<T>(from, "a plain integer literal read wrong");
  }
  if (got.last != plain->end) Fail<T>(from, "Last not the literal's last character");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view from(reinterpret_cast<const char*>(data), size);
  Check<std::int32_t>(from);
  Check<std::int64_t>(from);
  Check<std::uint32_t>(from);
  Check<std::uint64_t>(from);
  Check<short>(from);
  Check<unsigned short>(from);
  Check<long long>(from);
  Check<float>(from);
  Check<double>(from);
  Check<long double>(from);
  return 0;
}
