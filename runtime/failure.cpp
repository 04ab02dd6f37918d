#include "runtime/failure.hpp"

#include <algorithm>
#include <cstring>

namespace vesk {

std::string_view Full_Name(Failure_Kind kind) noexcept {
  switch (kind) {
    case Failure_Kind::CONSTRAINT_ERROR:
      return "CONSTRAINT_ERROR";
    case Failure_Kind::PROGRAM_ERROR:
      return "PROGRAM_ERROR";
    case Failure_Kind::STORAGE_ERROR:
      return "STORAGE_ERROR";
    case Failure_Kind::STATUS_ERROR:
      return "QORA.IO_EXCEPTIONS.STATUS_ERROR";
    case Failure_Kind::MODE_ERROR:
      return "QORA.IO_EXCEPTIONS.MODE_ERROR";
    case Failure_Kind::NAME_ERROR:
      return "QORA.IO_EXCEPTIONS.NAME_ERROR";
    case Failure_Kind::USE_ERROR:
      return "QORA.IO_EXCEPTIONS.USE_ERROR";
    case Failure_Kind::DEVICE_ERROR:
      return "QORA.IO_EXCEPTIONS.DEVICE_ERROR";
    case Failure_Kind::END_ERROR:
      return "QORA.IO_EXCEPTIONS.END_ERROR";
    case Failure_Kind::DATA_ERROR:
      return "QORA.IO_EXCEPTIONS.DATA_ERROR";
    case Failure_Kind::LAYOUT_ERROR:
      return "QORA.IO_EXCEPTIONS.LAYOUT_ERROR";
  }
  return "PROGRAM_ERROR";
}

Failure::Failure(Failure_Kind kind, std::string_view message) noexcept
    : kind_(kind), length_(static_cast<std::uint8_t>(std::min(message.size(), Max_Message))) {
  if (length_ != 0) std::memcpy(text_, message.data(), length_);  // an empty message has no data
  text_[length_] = '\0';
}

void Raise(Failure_Kind kind, std::string_view message) {
  throw Failure(kind, message);
}

void Raise_At(Failure_Kind kind, std::string_view suffix, Check_Location where) {
  // "name:line" + suffix, built on the stack: 200 characters hold any of ours.
  char text[Failure::Max_Message];
  std::size_t used = 0;
  auto append = [&](std::string_view part) {
    std::size_t n = std::min(part.size(), sizeof text - used);
    if (n != 0) std::memcpy(text + used, part.data(), n);  // an empty suffix has no data
    used += n;
  };
  std::string_view path = where.file;
  std::size_t slash = path.find_last_of("/\\");
  // remove_prefix, unlike substr, cannot throw: no exception classes linked in.
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  append(path);
  append(":");
  char digits[10];
  std::size_t count = 0;
  for (unsigned line = where.line; count == 0 || line != 0; line /= 10) {
    digits[sizeof digits - ++count] = static_cast<char>('0' + line % 10);
  }
  append({digits + sizeof digits - count, count});
  append(suffix);
  throw Failure(kind, {text, used});
}

}  // namespace vesk
