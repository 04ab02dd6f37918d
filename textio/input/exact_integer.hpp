// Unsigned integers of a fixed number of bits on the caller's stack, and
// the shape of a value rounded to a binary floating-point type: what the
// exact roundings of literals compute with. Internal to textio.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "textio/input/literal_scan.hpp"

namespace vesk::textio::detail {

// An unsigned integer of at most Bits bits in 32-bit limbs, least
// significant first, on the stack of the caller's thread: Bits is sized by
// what the type read needs (Exact_Bits).
template <std::size_t Bits>
class Exact_Integer {
 public:
  static constexpr std::size_t Limbs = (Bits + 31) / 32;

  bool Is_Zero() const noexcept { return size_ == 0; }

  void Set(std::uint32_t V) noexcept {
    size_ = V != 0 ? 1 : 0;
    limb_[0] = V;
  }

  // The 128-bit value High * 2^64 + Low.
  void Set(std::uint64_t High, std::uint64_t Low) noexcept {
    const std::uint64_t halves[2] = {Low, High};
    for (std::size_t i = 0; i < 4; ++i)
      limb_[i] = static_cast<std::uint32_t>(halves[i / 2] >> (32 * (i % 2)));
    size_ = 4;
    Trim();
  }

  // this := this * M + A.
  void Multiply_Add(std::uint32_t M, std::uint32_t A) noexcept {
    std::uint64_t carry = A;
    for (std::size_t i = 0; i < size_; ++i) {
      const std::uint64_t t = std::uint64_t{limb_[i]} * M + carry;
      limb_[i] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limb_[size_++] = static_cast<std::uint32_t>(carry);
  }

  std::size_t Bit_Length() const noexcept {
    if (size_ == 0) return 0;
    std::size_t n = (size_ - 1) * 32;
    for (std::uint32_t top = limb_[size_ - 1]; top != 0; top >>= 1) ++n;
    return n;
  }

  void Shift_Left(std::size_t N) noexcept {
    if (size_ == 0 || N == 0) return;
    const std::size_t whole = N / 32, part = N % 32;
    std::size_t size = size_ + whole + 1;
    for (std::size_t i = size; i-- > 0;) {
      std::uint64_t v = 0;
      if (i >= whole && i - whole < size_) v = std::uint64_t{limb_[i - whole]} << part;
      if (part != 0 && i >= whole + 1 && i - whole - 1 < size_)
        v |= std::uint64_t{limb_[i - whole - 1]} >> (32 - part);
      limb_[i] = static_cast<std::uint32_t>(v);
    }
    size_ = size;
    Trim();
  }

  friend bool operator>=(const Exact_Integer& A, const Exact_Integer& B) noexcept {
    if (A.size_ != B.size_) return A.size_ > B.size_;
    for (std::size_t i = A.size_; i-- > 0;) {
      if (A.limb_[i] != B.limb_[i]) return A.limb_[i] > B.limb_[i];
    }
    return true;
  }

  // -1, 0 or 1 as A is below, equal to or above B.
  friend int Compare(const Exact_Integer& A, const Exact_Integer& B) noexcept {
    if (A.size_ != B.size_) return A.size_ > B.size_ ? 1 : -1;
    for (std::size_t i = A.size_; i-- > 0;) {
      if (A.limb_[i] != B.limb_[i]) return A.limb_[i] > B.limb_[i] ? 1 : -1;
    }
    return 0;
  }

  // this := this - B, for B <= this.
  void Subtract(const Exact_Integer& B) noexcept {
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < size_; ++i) {
      std::int64_t t = std::int64_t{limb_[i]} - borrow - (i < B.size_ ? B.limb_[i] : 0);
      borrow = t < 0 ? 1 : 0;
      limb_[i] = static_cast<std::uint32_t>(t + (borrow << 32));
    }
    Trim();
  }

 private:
  void Trim() noexcept {
    while (size_ > 0 && limb_[size_ - 1] == 0) --size_;
  }

  std::size_t size_ = 0;
  // One limb more than the value needs: Shift_Left builds its result one
  // limb long before it trims it.
  std::uint32_t limb_[Limbs + 1];
};

enum class Rounded_Range : std::uint8_t { In_Range, Overflow };

// The bits that Round_To_Binary needs for a T, 3 more for the rounding of
// its first estimate. The digits: at most Max_Literal digits below 16,
// fewer than 4 * 767 = 3068 bits. A value that can still round to a nonzero
// T divides them by a power of the base of at most 3068 + P - E_Min + 3
// bits (where the estimate lets it through); that divisor is shifted P + 2
// bits up, and what is left of the dividend, below twice the divisor, has
// one bit more. A large value needs fewer: the digits times a power, of at
// most E_Max + 4 bits, or the digits alone, and 2 bits more.
// float: 3251 bits; double: 4205; the 80-bit format: 19587; binary128: 19685.
template <typename T>
inline constexpr std::size_t Exact_Bits = [] {
  constexpr long P = std::numeric_limits<T>::digits;
  constexpr long E_Min = std::numeric_limits<T>::min_exponent - 1;
  constexpr long E_Max = std::numeric_limits<T>::max_exponent - 1;
  constexpr long Digit_Bits = 4 * static_cast<long>(Max_Literal);
  constexpr long Small = Digit_Bits + (P - E_Min + 3) + (P + 2) + 1 + 3;
  constexpr long Large = (E_Max + 4 > Digit_Bits ? E_Max + 4 : Digit_Bits) + 2 + 3;
  return static_cast<std::size_t>(Small > Large ? Small : Large);
}();
static_assert(Exact_Bits<float> == 3251 && Exact_Bits<double> == 4205);

// A value rounded to P bits: (High * 2^64 + Low) * 2^Exponent, or zero.
struct Rounded_Value {
  Rounded_Range Range = Rounded_Range::In_Range;
  bool Zero = true;
  std::uint64_t High = 0, Low = 0;
  long Exponent = 0;
};

}  // namespace vesk::textio::detail
