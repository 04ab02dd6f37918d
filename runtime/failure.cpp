/*
 * Turns a failure kind, a message and an optional reason into a thrown Failure. Raise takes its
 * message as given, while Raise_At builds one from the place of the check; both end in Throw,
 * which traces the raise, announces it and throws. The text is put together in buffers on the
 * stack and then copied into the exception, so the views passed along need to live only until the
 * Failure is constructed.
 */
#include <algorithm>
#include <cstring>
#include <vesk/runtime/failure.hpp>

#include "runtime/fixed_text.hpp"
#include "runtime/platform/system_error_text.hpp"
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
  // Reached only by a value that is no enumerator, so that a Failure's text still starts with a
  // name. A new kind needs its own case above, or it is reported as this one.
  return "PROGRAM_ERROR";
}

Failure::Failure(Failure_Kind kind, std::string_view message) noexcept
    : Failure(kind, message, {}) {}

// The text reads "NAME : message: reason", and a part that is empty takes its separator with it.
// An overlong message or reason is cut without notice.
Failure::Failure(Failure_Kind kind, std::string_view message, std::string_view reason) noexcept
    : kind_(kind) {
  // Sized to hold every part whole, once each is cut to its most.
  detail::Fixed_Text text(text_, sizeof text_ - 1);
  text.Append(Full_Name(kind));
  // A string_view made anew, unlike substr, cannot throw.
  message = {message.data(), std::min(message.size(), Max_Message)};
  reason = {reason.data(), std::min(reason.size(), Max_Reason)};
  if (!message.empty()) text.Append(" : ");
  // Offsets into text_ mark the parts. CONSTRAINT_ERROR with message "a.cpp:12" and reason "out of
  // range" gives message start 19, length 8, and reason start 29, length 12.
  message_start_ = static_cast<std::uint8_t>(text.View().size());
  text.Append(message);
  message_length_ = static_cast<std::uint8_t>(message.size());
  if (!reason.empty()) text.Append(message.empty() ? " : " : ": ");
  reason_start_ = static_cast<std::uint16_t>(text.View().size());
  text.Append(reason);
  reason_length_ = static_cast<std::uint8_t>(reason.size());
  // In bounds even when the text is full, since the builder was given one byte less than text_
  // holds.
  text_[text.View().size()] = '\0';
  // The exception object of the raise in progress now exists.
  detail::Raise_Has_Storage();
}

namespace {

// Reason(): the words, then ": " and the text quoted, then ": " and the
// system's text for the error number.
std::string_view Compose_Reason(const Failure_Reason& reason, char* buffer,
                                std::size_t size) noexcept {
  detail::Fixed_Text text(buffer, size);
  text.Append(reason.Words);
  if (!reason.Text.empty()) {
    if (!text.View().empty()) text.Append(": ");
    text.Append("\"");
    const std::size_t shown = std::min(reason.Text.size(), Failure_Reason::Max_Quoted);
    for (char c : std::string_view(reason.Text.data(), shown)) {
      const auto byte = static_cast<unsigned char>(c);
      // One line of plain text: no marks, no other control characters.
      text.Append(byte < 0x20 || byte == 0x7f ? std::string_view("?") : std::string_view(&c, 1));
    }
    if (shown < reason.Text.size()) text.Append("...");
    text.Append("\"");
  }
  if (reason.System_Error != 0) {
    char system[96];
    const std::string_view words =
        detail::System_Error_Text(reason.System_Error, system, sizeof system);
    // An error number without a text adds nothing, not even the separator.
    if (!words.empty()) {
      if (!text.View().empty()) text.Append(": ");
      text.Append(words);
    }
  }
  return text.View();
}

[[noreturn]] void Throw(Failure_Kind kind, std::string_view message, std::string_view reason,
                        Check_Location where) {
  detail::Trace_Raise(kind, message, where);
  // Must come before the throw: the constructor of Failure calls Raise_Has_Storage, which answers
  // this call.
  detail::Begin_Raise(kind, message, reason);
  throw Failure(kind, message, reason);
}

// "name:line" + suffix, built on the stack: 200 characters hold any of ours.
[[noreturn]] void Throw_At(Failure_Kind kind, std::string_view suffix, std::string_view reason,
                           Check_Location where) {
  char text[Failure::Max_Message];
  detail::Fixed_Text message(text, sizeof text);
  message.Append(where);
  message.Append(suffix);
  Throw(kind, message.View(), reason, where);
}

}  // namespace

// Here where goes to the trace alone and does not appear in the message.
void Raise(Failure_Kind kind, std::string_view message, Check_Location where) {
  Throw(kind, message, {}, where);
}

void Raise(Failure_Kind kind, std::string_view message, const Failure_Reason& reason,
           Check_Location where) {
  char text[Failure::Max_Reason];
  Throw(kind, message, Compose_Reason(reason, text, sizeof text), where);
}

void Raise_At(Failure_Kind kind, std::string_view suffix, Check_Location where) {
  Throw_At(kind, suffix, {}, where);
}

void Raise_At(Failure_Kind kind, const Failure_Reason& reason, std::string_view suffix,
              Check_Location where) {
  // Outlives its use: Throw_At does not return, and the Failure has copied the reason before
  // unwinding leaves this frame.
  char text[Failure::Max_Reason];
  Throw_At(kind, suffix, Compose_Reason(reason, text, sizeof text), where);
}

}  // namespace vesk
