// The C runtime's heap on Windows, where _msize gives the size of a block.
#include <malloc.h>

#include "runtime/platform/usable_size.hpp"

namespace vesk::detail {

std::size_t Usable_Size(void* block) noexcept {
  return _msize(block);
}

}  // namespace vesk::detail
