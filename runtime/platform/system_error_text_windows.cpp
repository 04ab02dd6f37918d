#include <cstring>

#include "runtime/platform/system_error_text.hpp"

namespace vesk::detail {

// The C runtime's text for its errno.
std::string_view System_Error_Text(int Error, char* Buffer, std::size_t Size) noexcept {
  if (Size == 0) return {};
  if (strerror_s(Buffer, Size, Error) != 0) Buffer[0] = '\0';
  return Buffer;
}

}  // namespace vesk::detail
