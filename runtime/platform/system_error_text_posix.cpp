#include <cstring>

#include "runtime/platform/system_error_text.hpp"

namespace vesk::detail {
namespace {

// strerror_r is the GNU one, which returns the text, or the POSIX one,
// which fills the buffer and returns 0.
[[maybe_unused]] std::string_view Text_Of(const char* Result, const char*) noexcept {
  return Result != nullptr ? Result : "";
}
[[maybe_unused]] std::string_view Text_Of(int Result, const char* Buffer) noexcept {
  return Result == 0 ? Buffer : "";
}

}  // namespace

std::string_view System_Error_Text(int Error, char* Buffer, std::size_t Size) noexcept {
  if (Size == 0) return {};
  Buffer[0] = '\0';
  return Text_Of(strerror_r(Error, Buffer, Size), Buffer);
}

}  // namespace vesk::detail
