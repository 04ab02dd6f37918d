#include <algorithm>
#include <cstring>
#include <vesk/runtime/failure.hpp>

#include "runtime/fixed_text.hpp"
#include "runtime/raise_in_progress.hpp"
#include "runtime/raise_trace.hpp"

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
  // The exception object of the raise in progress now exists.
  detail::Raise_Has_Storage();
}

namespace {

[[noreturn]] void Throw(Failure_Kind kind, std::string_view message, Check_Location where) {
  detail::Trace_Raise(kind, message, where);
  detail::Begin_Raise(kind, message);
  throw Failure(kind, message);
}

}  // namespace

void Raise(Failure_Kind kind, std::string_view message, Check_Location where) {
  Throw(kind, message, where);
}

void Raise_At(Failure_Kind kind, std::string_view suffix, Check_Location where) {
  // "name:line" + suffix, built on the stack: 200 characters hold any of ours.
  char text[Failure::Max_Message];
  detail::Fixed_Text message(text, sizeof text);
  message.Append(where);
  message.Append(suffix);
  Throw(kind, message.View(), where);
}

}  // namespace vesk
