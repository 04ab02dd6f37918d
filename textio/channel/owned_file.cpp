// The owner of a channel, which closes it when destroyed, and what it does
// with a failure there, where nothing may be thrown.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vesk/textio/files.hpp>

#include "runtime/fixed_text.hpp"
#include "textio/channel/file_layer.hpp"

namespace vesk::textio {

namespace {

// One line on standard error, built without the heap and written with one
// stdio call, past the channels (which may be what failed).
void Report_On_Standard_Error(const Failure& Failure, std::string_view Name) noexcept {
  // "vesk: closing " + name (255) + ": raised " + kind (31) + " : " + message
  // (200) + line mark = 14 + 255 + 9 + 31 + 3 + 200 + 1 = 513.
  char text[520];
  vesk::detail::Fixed_Text line(text, sizeof text);
  line.Append("vesk: closing ");
  line.Append(Name);
  line.Append(": raised ");
  line.Append(Full_Name(Failure.Kind()));
  if (!Failure.Message().empty()) {
    line.Append(" : ");
    line.Append(Failure.Message());
  }
  line.Append("\n");
  std::fwrite(line.View().data(), line.View().size(), 1, stderr);
}

std::atomic<Close_Failure_Handler> Handler{Report_On_Standard_Error};

void Close_Owned(File_Type& File) noexcept {
  if (!File) return;
  // The name goes with the record: kept here for the report.
  char name[255];
  std::string_view full = File.Record()->Name != nullptr ? File.Record()->Name : "";
  std::size_t length = std::min(full.size(), sizeof name);
  std::memcpy(name, full.data(), length);
  try {
    Close(File);
  } catch (const Failure& failure) {
    Handler.load(std::memory_order_acquire)(failure, {name, length});
  }
  // A failed line mark left it open: closed without it, so nothing leaks.
  if (File) {
    try {
      detail::Close_Channel(File, nullptr, false);
    } catch (const Failure&) {
      // Reported above; this one is the same device failing again.
    }
  }
}

}  // namespace

Close_Failure_Handler Set_Close_Failure_Handler(Close_Failure_Handler New_Handler) noexcept {
  return Handler.exchange(New_Handler != nullptr ? New_Handler : Report_On_Standard_Error,
                          std::memory_order_acq_rel);
}

Owned_File& Owned_File::operator=(Owned_File&& Other) noexcept {
  if (this != &Other) {
    Close_Owned(file_);
    file_ = std::exchange(Other.file_, File_Type());
  }
  return *this;
}

Owned_File::~Owned_File() {
  Close_Owned(file_);
}

}  // namespace vesk::textio
