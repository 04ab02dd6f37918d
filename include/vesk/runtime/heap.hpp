// The program's own heap requests, counted against the cap that
// VESK_MEMORY_LIMIT (KiB) sets. Memory that the C and C++ libraries take for
// themselves does not pass through here.
#include <vesk/cxx20_required.hpp>
#pragma once

#include <cstdint>
#include <vesk/export.hpp>

namespace vesk {

// Raises STORAGE_ERROR "object too large", "heap memory limit exceeded" or
// "heap exhausted". A request for 0 bytes still yields a block of its own.
VESK_RUNTIME_API void* Alloc(std::uint32_t n);
// A block from Alloc or Realloc, or null. Raises nothing.
VESK_RUNTIME_API void Free(void* p) noexcept;
// STORAGE_ERROR as for Alloc; on a refused request the old block stays valid.
VESK_RUNTIME_API void* Realloc(void* p, std::uint32_t n);

}  // namespace vesk
