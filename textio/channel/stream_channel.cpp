// A channel over a stream that its caller opened.
#include <new>
#include <vesk/runtime/heap.hpp>

#include "runtime/global_lock.hpp"
#include "textio/channel/file_layer.hpp"
#include "textio/channel/open_files.hpp"

namespace vesk::textio {

File_Type Open_Stream_Channel(std::FILE* Stream, File_Mode Mode) {
  // Text channels read or write; there is no text channel for both.
  if (Stream == nullptr) Raise_At(Failure_Kind::USE_ERROR, Failure_Reason{"no stream"});
  if (Mode == File_Mode::INOUT_FILE)
    Raise_At(Failure_Kind::USE_ERROR, Failure_Reason{"INOUT_FILE: a text channel reads or writes"});
  auto* f = new (Alloc(sizeof(Text_AFCB))) Text_AFCB{};
  f->Stream = Stream;
  f->Mode = Mode;
  f->Is_Regular_File = detail::Is_Regular_Stream(Stream);
  f->Is_Text_Mode = true;
  // Shared: Close leaves the stream open while another channel still uses it.
  f->Shared_Status = Shared_Status_Type::YES;
  f->Access_Kind = 'T';
  f->Self_Handle = File_Type(f);
  Global_Lock_Guard lock;
  try {
    detail::Reserve_Channel();
  } catch (...) {
    Free(f);
    throw;
  }
  // A program that opens a channel of its own before it touches the standard
  // ones manages the set-up: it calls Create_Standard_Channels if it wants
  // them. Settled under the lock, so that a set-up under way on another
  // thread is whole before any thread can see the set-up settled.
  if (!detail::Set_Up_Settled.load(std::memory_order_relaxed))
    detail::Set_Up_Settled.store(true, std::memory_order_release);
  // Another channel over the same stream: the stream is closed with the last
  // of them, and its buffering is theirs.
  Text_AFCB* other = detail::Channels_Over_Stream(Stream);
  // The standard channels are on no key: their stream is one of three.
  for (File_Type standard : {detail::Standard_In, detail::Standard_Out, detail::Standard_Err}) {
    Text_AFCB* s = standard.Record();
    bool chained = s->Prev != nullptr || detail::Open_Files == s;
    if (other == nullptr && chained && s->Stream == Stream) other = s;
  }
  if (other != nullptr) {
    f->Buffer_Mode = other->Buffer_Mode;
    f->Buffer = other->Buffer;
    detail::Join_Sharers(*f, *other);
  }
  detail::Chain_File(*f);
  detail::Add_Channel(*f);
  return File_Type(f);
}

}  // namespace vesk::textio
