// The heap's remaining allowance, for the tests of the heap accounting: never
// exported from a shared build, so only what links the library statically
// (or its internals twin) sees it.
#pragma once

#include <cstdint>

namespace vesk::detail {

// The remaining allowance in bytes; 0 until the first request has read the
// cap. Below 0 when the allocator's rounding took more than the headroom.
std::int64_t Available_Memory() noexcept;

}  // namespace vesk::detail
