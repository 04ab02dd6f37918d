// Text built in a caller's fixed buffer, for failure messages and traces that
// must never take the heap: what does not fit is dropped.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <vesk/runtime/failure.hpp>

namespace vesk::detail {

class Fixed_Text {
 public:
  Fixed_Text(char* buffer, std::size_t size) noexcept : buffer_(buffer), size_(size) {}

  void Append(std::string_view part) noexcept {
    std::size_t n = std::min(part.size(), size_ - used_);
    if (n != 0) std::memcpy(buffer_ + used_, part.data(), n);  // an empty part has no data
    used_ += n;
  }

  void Append(unsigned number) noexcept {
    char digits[10];
    std::size_t count = 0;
    for (; count == 0 || number != 0; number /= 10) {
      digits[sizeof digits - ++count] = static_cast<char>('0' + number % 10);
    }
    Append(std::string_view(digits + sizeof digits - count, count));
  }

  // "channel.cpp:120": the file's name, never its path.
  void Append(Check_Location where) noexcept {
    std::string_view path = where.file;
    std::size_t slash = path.find_last_of("/\\");
    // remove_prefix, unlike substr, cannot throw: no exception classes linked in.
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    Append(path);
    Append(":");
    Append(where.line);
  }

  std::string_view View() const noexcept { return {buffer_, used_}; }

 private:
  char* buffer_;
  std::size_t size_;
  std::size_t used_ = 0;
};

}  // namespace vesk::detail
