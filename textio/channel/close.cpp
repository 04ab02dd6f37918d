// Closing channels: one at a time, and all of them at shutdown.
#include <cerrno>
#include <vesk/runtime/heap.hpp>

#include "runtime/global_lock.hpp"
#include "textio/channel/close_report.hpp"
#include "textio/channel/file_layer.hpp"
#include "textio/channel/open_files.hpp"

namespace vesk::textio {

using namespace detail;

namespace detail {

void Terminate_Line(Text_AFCB& f) {
  if (f.Mode == File_Mode::IN_FILE) return;
  if (f.Col != 1) {
    New_Line_Marks(f, 1);
  } else if (&f != Standard_Out.Record() && &f != Standard_Err.Record() && f.Line == 1 &&
             f.Page == 1 && f.Mode == File_Mode::OUT_FILE) {
    // An output file in which nothing was written still holds one line.
    New_Line_Marks(f, 1);
  }
}

}  // namespace detail

namespace {

void Unlink(Text_AFCB& File) {
  if (File.Prev != nullptr) {
    File.Prev->Next = File.Next;
  } else if (Open_Files == &File) {
    // A standard channel closed a second time is on no chain; its old
    // links must not touch the chain.
    Open_Files = File.Next;
  }
  if (File.Next != nullptr) File.Next->Prev = File.Prev;
  File.Next = nullptr;
  File.Prev = nullptr;
}

}  // namespace

namespace detail {

void Close_Channel(File_Type& File, bool* Temporary_Removed, bool End_Line, Check_Location Where) {
  Check_File_Open(File, Where);
  // Only a selection of this channel is undone: one that another thread has
  // just moved elsewhere stays where it is.
  for (std::atomic<File_Type>* current : {&Current_In, &Current_Out, &Current_Err}) {
    File_Type selected = File;
    current->compare_exchange_strong(selected, File_Type(), std::memory_order_acq_rel);
  }
  Text_AFCB& f = *File.Record();
  {
    // Let go before the global lock is taken below: Finalize holds that one
    // while it takes the channel's.
    Channel_Guard guard(f);
    if (End_Line) Terminate_Line(f);
  }

  int close_result = 0;
  int close_error = 0;
  {
    Global_Lock_Guard lock;
    if (f.Is_Standard_Channel) {
      // The stream stays open for the exit; what a buffer holds goes out now,
      // so that a program that ends in another way still has its lines.
      if (f.Buffer_Mode != Buffering::NONE && f.Mode != File_Mode::IN_FILE)
        close_result = std::fflush(f.Stream);
      if (close_result != 0) close_error = errno;
    } else if (f.Stream != nullptr) {
      bool shared = f.Next_Sharer != nullptr;
      if (!(f.Shared_Status == Shared_Status_Type::YES && shared)) {
        close_result = std::fclose(f.Stream);
        if (close_result != 0) close_error = errno;
        // The last channel over the stream takes its buffer with it.
        if (!shared) Free(f.Buffer);
      }
    }
    Leave_Sharers(f);
    Unlink(f);
    Remove_Channel(f);
    // An owner whose channel is closed here, by whatever handle, has nothing
    // left to close.
    if (f.Owner != nullptr) *f.Owner = File_Type();
    f.Owner = nullptr;
    if (f.Temp_Entry != nullptr) {
      bool removed = Remove_Closed_Temp_File(f);
      if (Temporary_Removed != nullptr) *Temporary_Removed = removed;
    } else {
      Remove_Left_Temp_Files(f.Identity);
    }
    if (!f.Is_Standard_Channel) {
      Free(const_cast<char*>(f.Name));
      Free(const_cast<char*>(f.Form));
      f.~Text_AFCB();
      Free(&f);
    }
  }
  File = File_Type();
  if (close_result != 0) Raise_Refused("close refused", close_error);
}

}  // namespace detail

void Close(File_Type& File) {
  Close_Channel(File, nullptr, true, Check_Location::current());
}

namespace detail {

void Close_All(First_Close_Failure& First) {
  Global_Lock_Guard lock;
  Finalize_Called.store(true, std::memory_order_relaxed);
  // Nothing is set up on first use once the layer has been shut down.
  Set_Up_Settled.store(true, std::memory_order_release);
  for (Text_AFCB* f = Open_Files; f != nullptr;) {
    Text_AFCB* next = f->Next;
    File_Type handle(f);
    const Reported_Name name(*f);
    try {
      Close(handle);
    } catch (const Failure& failure) {
      if (!First.Raised) {
        First.Raised.emplace(failure);
        First.Name.emplace(name);
      }
    }
    // A failed line mark left it open: closed without it, so that it leaks
    // nothing and its temporary file goes too.
    if (handle) {
      try {
        Close_Channel(handle, nullptr, false);
      } catch (const Failure&) {
        // The same device failing again.
      }
    }
    f = next;
  }
  Remove_Temp_Files();
}

}  // namespace detail

void Finalize() {
  First_Close_Failure first;
  Close_All(first);
  if (first.Raised) throw *first.Raised;
}

}  // namespace vesk::textio
