// The owner of a channel, which closes it when destroyed, and what it does
// with a failure there, where nothing may be thrown.
#include <atomic>
#include <vesk/textio/files.hpp>

#include "runtime/global_lock.hpp"
#include "textio/channel/close_report.hpp"
#include "textio/channel/file_layer.hpp"

namespace vesk::textio {

namespace {

std::atomic<Close_Failure_Handler> Handler{detail::Report_Close_Failure};

void Close_Owned(File_Type& File) noexcept {
  if (!File) return;
  const detail::Reported_Name name(*File.Record());
  try {
    Close(File);
  } catch (const Failure& failure) {
    Handler.load(std::memory_order_acquire)(failure, name.View());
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
  return Handler.exchange(New_Handler != nullptr ? New_Handler : detail::Report_Close_Failure,
                          std::memory_order_acq_rel);
}

void Owned_File::Adopt() noexcept {
  if (!file_) return;
  Global_Lock_Guard lock;
  File_Type*& owner = file_.Record()->Owner;
  // Taken over from another owner, which gives it up.
  if (owner != nullptr && owner != &file_) *owner = File_Type();
  owner = &file_;
}

Owned_File::Owned_File(Owned_File&& Other) noexcept {
  Global_Lock_Guard lock;
  file_ = std::exchange(Other.file_, File_Type());
  if (file_) file_.Record()->Owner = &file_;
}

Owned_File& Owned_File::operator=(Owned_File&& Other) noexcept {
  if (this != &Other) {
    Close_Owned(file_);
    Global_Lock_Guard lock;
    file_ = std::exchange(Other.file_, File_Type());
    if (file_) file_.Record()->Owner = &file_;
  }
  return *this;
}

Owned_File::~Owned_File() {
  Close_Owned(file_);
}

File_Type Owned_File::Release() noexcept {
  Global_Lock_Guard lock;
  if (file_) file_.Record()->Owner = nullptr;
  return std::exchange(file_, File_Type());
}

}  // namespace vesk::textio
