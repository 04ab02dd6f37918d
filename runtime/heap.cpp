#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vesk/runtime/failure.hpp>
#include <vesk/runtime/heap.hpp>

#include "runtime/available_memory.hpp"
#include "runtime/global_lock.hpp"
#include "runtime/platform/usable_size.hpp"

namespace vesk {
namespace {

constexpr std::uint32_t Largest = std::numeric_limits<std::uint32_t>::max();
// Headroom kept above every request for the allocator's rounding of a block.
// A large block's rounding can exceed it by a few bytes, so the allowance is
// signed: it may end below zero, where every request is refused.
constexpr std::uint32_t Slack = 4096;

// Remaining allowance in bytes, meaningful once the cap is read. An allowance
// that reaches 0 stays 0: it does not read as "not read yet".
std::int64_t Available_Memory = 0;
bool Cap_Read = false;

std::int64_t Usable_Size(void* p) noexcept {
  return static_cast<std::int64_t>(detail::Usable_Size(p));
}

// Whether a request of `with_slack` bytes must go through the check: always
// until the cap is read, then once it reaches the allowance.
bool Needs_Check(std::uint32_t with_slack) noexcept {
  return !Cap_Read || with_slack >= Available_Memory;
}

// n + Slack without wrapping: a request near 4 GiB must not slip under the cap.
std::uint32_t Plus_Slack(std::uint32_t n) noexcept {
  return n > Largest - Slack ? Largest : n + Slack;
}

// A C decimal prefix: leading white space, an optional sign, digits. Text
// without digits gives 0; digits past the range give its nearest end.
std::int64_t Decimal_Prefix(const char* text) noexcept {
  const char* c = text;
  while (*c == ' ' || (*c >= '\t' && *c <= '\r')) ++c;
  bool negative = *c == '-';
  if (*c == '-' || *c == '+') ++c;
  // The magnitude saturates at 2^63, the most that either end of the range needs.
  constexpr std::uint64_t limit = std::uint64_t{1} << 63;
  std::uint64_t magnitude = 0;
  for (; *c >= '0' && *c <= '9'; ++c) {
    unsigned digit = static_cast<unsigned>(*c - '0');
    magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
  }
  if (negative)
    return magnitude == limit ? std::numeric_limits<std::int64_t>::min()
                              : -static_cast<std::int64_t>(magnitude);
  return magnitude == limit ? std::numeric_limits<std::int64_t>::max()
                            : static_cast<std::int64_t>(magnitude);
}

// The allowance for a cap of v KiB. Arithmetic is modulo 2^32, so a negative
// v wraps (-5 gives 1024 bytes short of 4 GiB, -4 gives 0), but a positive cap
// beyond what 32 bits hold means the largest allowance rather than a tiny one.
std::uint32_t Allowance(std::int64_t v) noexcept {
  if (v > static_cast<std::int64_t>((Largest - Slack) / 1024)) return Largest;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) * 1024u + Slack);
}

// Entered with the global lock held; the caller's guard releases it when this
// raises.
void Check_Available_Memory(std::uint32_t s) {
  if (!Cap_Read) {
    const char* text = std::getenv("VESK_MEMORY_LIMIT");
    Available_Memory = text == nullptr ? Largest : Allowance(Decimal_Prefix(text));
    Cap_Read = true;
  }
  if (s >= Available_Memory) Raise(Failure_Kind::STORAGE_ERROR, "heap memory limit exceeded");
}

}  // namespace

void* Alloc(std::uint32_t n) {
  if (n == Largest) Raise(Failure_Kind::STORAGE_ERROR, "object too large");
  std::uint32_t m = n == 0 ? 1 : n;
  void* block;
  {
    Global_Lock_Guard lock;
    if (Needs_Check(Plus_Slack(m))) Check_Available_Memory(Plus_Slack(n));
    block = std::malloc(m);
    if (block != nullptr) Available_Memory -= Usable_Size(block);
  }
  if (block == nullptr) Raise(Failure_Kind::STORAGE_ERROR, "heap exhausted");
  return block;
}

void Free(void* p) noexcept {
  Global_Lock_Guard lock;
  if (p != nullptr) Available_Memory += Usable_Size(p);
  std::free(p);
}

void* Realloc(void* p, std::uint32_t n) {
  if (n == Largest) Raise(Failure_Kind::STORAGE_ERROR, "object too large");
  void* block;
  {
    Global_Lock_Guard lock;
    std::int64_t old_size = p == nullptr ? 0 : Usable_Size(p);
    if (Needs_Check(Plus_Slack(n))) Check_Available_Memory(Plus_Slack(n));
    // Resizing to 0 bytes would release the block and give null, which reads
    // as a refusal while the old block is gone; keep a block of its own.
    block = std::realloc(p, n == 0 ? 1 : n);
    if (block != nullptr) Available_Memory = Available_Memory + old_size - Usable_Size(block);
  }
  if (block == nullptr) Raise(Failure_Kind::STORAGE_ERROR, "heap exhausted");
  return block;
}

namespace detail {
std::int64_t Available_Memory() noexcept {
  Global_Lock_Guard lock;
  return vesk::Available_Memory;
}
}  // namespace detail

}  // namespace vesk
