// The program's own heap requests, counted against the cap that
// VESK_MEMORY_LIMIT (KiB) sets. Memory that the C and C++ libraries take for
// themselves does not pass through here.
#include <vesk/cxx20_required.hpp>
#pragma once

#include <cstdint>

namespace vesk {

// Raises STORAGE_ERROR "object too large", "heap memory limit exceeded" or
// "heap exhausted". A request for 0 bytes still yields a block of its own.
void* Alloc(std::uint32_t n);
void Free(void* p) noexcept;
// On a refused request the old block stays valid.
void* Realloc(void* p, std::uint32_t n);

namespace detail {
// The remaining allowance in bytes; 0 until the first request has read the
// cap. Below 0 when the allocator's rounding took more than the headroom.
std::int64_t Available_Memory() noexcept;
}  // namespace detail

}  // namespace vesk
