// Value types of the text layer's parameters.
#include <vesk/cxx20_required.hpp>
#pragma once

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vesk/export.hpp>
#include <vesk/runtime/failure.hpp>

namespace vesk::textio {

// Channel counters and bounds: 0 .. 2147483647. Operations check the ranges
// they ask for (a Positive_Count argument at least 1, a length at least 0).
using Count = std::int32_t;
using Positive_Count = Count;
inline constexpr Count Unbounded = 0;

namespace detail {
// The integer types a parameter is taken from: not bool, not a character type.
template <typename T>
concept Small_Int_Source = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                           !std::same_as<T, wchar_t> && !std::same_as<T, char8_t> &&
                           !std::same_as<T, char16_t> && !std::same_as<T, char32_t>;

// The other scalars: reals, bool, characters, pointers, enumerations.
template <typename T>
concept Not_Small_Int = std::is_scalar_v<T> && !Small_Int_Source<T>;
}  // namespace detail

// The type behind Field and Number_Base: an integer in First .. Last, checked
// where the caller's value becomes the parameter. It is part of the exported
// functions' signatures, so it is named here, outside detail.
template <int First, int Last>
class Checked_Small_Int {
 public:
  // Implicit on purpose: Put(4251, 3) reads as the width 3. Any integer type
  // is taken and checked at its full value, so a 64-bit 4294967299 fails
  // instead of wrapping to 3. A value out of range fails right here, where
  // the caller's value becomes a parameter.
  template <detail::Small_Int_Source T>
  constexpr Checked_Small_Int(T value)
      : value_(static_cast<std::uint8_t>(
            std::cmp_greater_equal(value, First) && std::cmp_less_equal(value, Last)
                ? value
                : (Raise_At(Failure_Kind::CONSTRAINT_ERROR, Failure_Reason{Out_Of_Range},
                            Explicit_Raise),
                   0))) {}
  // A width of 7.9 is a mistake, not 7, and true, 'x', "8" or an enumerator
  // are no numbers. Refused here, so that the diagnostic of the call is this
  // line, not a list of every overload.
  template <detail::Not_Small_Int T>
  Checked_Small_Int(T) = delete;  // a width or base is an integer: not a real, bool or character
  constexpr operator int() const noexcept { return value_; }

 private:
  // The reason of a failed range check, for Field and Number_Base.
  static constexpr std::string_view Out_Of_Range = First == 0 && Last == 255  ? "outside 0 .. 255"
                                                   : First == 2 && Last == 16 ? "outside 2 .. 16"
                                                                              : "out of range";
  std::uint8_t value_;
};

namespace detail {
// What goes by mistake where a string form's std::size_t& Last goes: a width,
// as on a channel, or a count of another type.
template <typename L>
concept Not_A_Last = !std::convertible_to<L, std::size_t&>;

// The condition of a static_assert that explains why a call is refused: false,
// but only once the template is used.
template <typename...>
inline constexpr bool Refused = false;
}  // namespace detail

// Every width, fore, aft and exp parameter: 0 .. 255.
using Field = Checked_Small_Int<0, 255>;
// Every base parameter: 2 .. 16.
using Number_Base = Checked_Small_Int<2, 16>;

// A formatter setting (Default_Width and the others): a Field, a
// Number_Base or a Type_Set that any thread may assign while other threads
// write fields. It is assigned and read as the value itself (Default_Width
// = 5; Field w = Default_Width;), and a value out of range raises
// CONSTRAINT_ERROR at the assignment, before anything is stored. A call that leaves the parameter
// out reads the setting once, so its field has the old value or the new one
// in full, never a mix of the two. Nothing else is ordered by it: an
// assignment reaches other threads soon, not at a point in their work.
template <typename T>
class Setting {
 public:
  constexpr explicit Setting(T Initial) noexcept : value_(Initial) {}
  Setting(const Setting&) = delete;

  Setting& operator=(T Value) noexcept {
    value_.store(Value, std::memory_order_relaxed);
    return *this;
  }
  Setting& operator=(const Setting& Other) noexcept { return *this = T(Other); }
  operator T() const noexcept { return value_.load(std::memory_order_relaxed); }

 private:
  // One byte, never torn, and no lock on any platform.
  static_assert(std::atomic<T>::is_always_lock_free);
  std::atomic<T> value_;
};

enum class File_Mode : std::uint8_t { IN_FILE, INOUT_FILE, OUT_FILE, APPEND_FILE };

// How a channel's stream holds back what is written: not at all, until a line
// mark, or until its buffer is full (or the channel is flushed, reset or
// closed).
enum class Buffering : std::uint8_t { NONE, LINE, FULL };

}  // namespace vesk::textio
