// The GNU C library's allocator (and those that copy its interface).
#include <malloc.h>

#include "runtime/platform/usable_size.hpp"

namespace vesk::detail {

std::size_t Usable_Size(void* block) noexcept {
  return malloc_usable_size(block);
}

}  // namespace vesk::detail
