// The usable size of a block of the C library's allocator, which the heap
// accounting counts: one definition per platform, in usable_size_*.cpp.
#pragma once

#include <cstddef>

namespace vesk::detail {

// `block` is live and came from malloc or realloc; never below the size asked for.
std::size_t Usable_Size(void* block) noexcept;

}  // namespace vesk::detail
