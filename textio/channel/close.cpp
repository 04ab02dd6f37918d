// Closing channels: one at a time, and all of them at shutdown.
#include <unistd.h>

#include <vesk/runtime/heap.hpp>

#include "runtime/global_lock.hpp"
#include "textio/channel/file_layer.hpp"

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

bool Stream_Used_Elsewhere(const Text_AFCB& File) {
  for (const Text_AFCB* other = Open_Files; other != nullptr; other = other->Next) {
    if (other != &File && other->Stream == File.Stream) return true;
  }
  return false;
}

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

void Close(File_Type& File) {
  Check_File_Open(File);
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
    Terminate_Line(f);
  }

  int close_result = 0;
  {
    Global_Lock_Guard lock;
    if (!f.Is_Standard_Channel && f.Stream != nullptr &&
        !(f.Shared_Status == Shared_Status_Type::YES && Stream_Used_Elsewhere(f))) {
      close_result = std::fclose(f.Stream);
    }
    Unlink(f);
    if (!f.Is_Standard_Channel) {
      Free(const_cast<char*>(f.Name));
      Free(const_cast<char*>(f.Form));
      f.~Text_AFCB();
      Free(&f);
    }
  }
  File = File_Type();
  if (close_result != 0) Raise_At(Failure_Kind::DEVICE_ERROR);
}

void Finalize() {
  Finalize_Called.store(true, std::memory_order_relaxed);
  // Nothing is set up on first use once the layer has been shut down.
  Set_Up_Settled.store(true, std::memory_order_release);
  Global_Lock_Guard lock;
  for (Text_AFCB* f = Open_Files; f != nullptr;) {
    Text_AFCB* next = f->Next;
    File_Type handle(f);
    Close(handle);
    f = next;
  }
  for (; Temp_Files != nullptr; Temp_Files = Temp_Files->Next) unlink(Temp_Files->Name);
}

}  // namespace vesk::textio
