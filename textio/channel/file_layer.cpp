/*
 * Holds the state that channels share: the standard records, the current selections, the chain of
 * open channels, the rings of channels over one stream and the list of temporary files. It also
 * sets stream buffering and raises the common failures. A temporary file that cannot be removed
 * when its channel closes stays listed as left; it is tried again when a channel on the same file
 * closes, and once more in Remove_Temp_Files. Buffering can be recorded by Defer_Buffering and
 * applied later by Take_Deferred_Buffer.
 */
#include "textio/channel/file_layer.hpp"

#include <sys/stat.h>

#include <vesk/runtime/heap.hpp>

#include "runtime/fixed_text.hpp"
#include "runtime/global_lock.hpp"

namespace vesk::textio::detail {

namespace {
// The standard channels' records live for the whole run.
constinit Text_AFCB Standard_In_Record;
constinit Text_AFCB Standard_Out_Record;
constinit Text_AFCB Standard_Err_Record;
}  // namespace

constinit File_Type Standard_In{&Standard_In_Record};
constinit File_Type Standard_Out{&Standard_Out_Record};
constinit File_Type Standard_Err{&Standard_Err_Record};
constinit std::atomic<File_Type> Current_In{File_Type()};
constinit std::atomic<File_Type> Current_Out{File_Type()};
constinit std::atomic<File_Type> Current_Err{File_Type()};
constinit Text_AFCB* Open_Files = nullptr;
constinit Temp_File_Entry* Temp_Files = nullptr;

namespace {
// How many entries of Temp_Files are left by their channels; under the global
// lock.
constinit std::size_t Left_Temp_Files = 0;

void Release_Left(Temp_File_Entry& Entry) noexcept {
  --Left_Temp_Files;
  Free(const_cast<char*>(Entry.Name));
  Free(&Entry);
}
}  // namespace

// Takes the global lock itself, whereas Leave_Sharers and the temporary file removals below run in
// Close_Channel with that lock already held.
void Chain_File(Text_AFCB& File) {
  Global_Lock_Guard lock;
  File.Next = Open_Files;
  File.Prev = nullptr;
  if (Open_Files != nullptr) Open_Files->Prev = &File;
  Open_Files = &File;
}

// Channels over one stream form a ring, and a channel that is alone has null links rather than
// links to itself. With A and B in the ring, joining C to A gives A, C, B.
void Join_Sharers(Text_AFCB& File, Text_AFCB& Sharer) noexcept {
  if (Sharer.Next_Sharer == nullptr) {
    Sharer.Next_Sharer = Sharer.Prev_Sharer = &File;
    File.Next_Sharer = File.Prev_Sharer = &Sharer;
    return;
  }
  File.Next_Sharer = Sharer.Next_Sharer;
  File.Prev_Sharer = &Sharer;
  Sharer.Next_Sharer->Prev_Sharer = &File;
  Sharer.Next_Sharer = &File;
}

void Leave_Sharers(Text_AFCB& File) noexcept {
  Text_AFCB* next = File.Next_Sharer;
  if (next == nullptr) return;
  // Next and previous are the same channel only in a ring of two.
  if (next == File.Prev_Sharer) {
    // The one left is alone again.
    next->Next_Sharer = next->Prev_Sharer = nullptr;
  } else {
    next->Prev_Sharer = File.Prev_Sharer;
    File.Prev_Sharer->Next_Sharer = next;
  }
  File.Next_Sharer = File.Prev_Sharer = nullptr;
}

void Add_Temp_File(Temp_File_Entry& Entry) noexcept {
  Entry.Prev = nullptr;
  Entry.Next = Temp_Files;
  if (Temp_Files != nullptr) Temp_Files->Prev = &Entry;
  Temp_Files = &Entry;
}

void Remove_Temp_File(Temp_File_Entry& Entry) noexcept {
  if (Entry.Prev != nullptr) {
    Entry.Prev->Next = Entry.Next;
  } else if (Temp_Files == &Entry) {
    Temp_Files = Entry.Next;
  }
  if (Entry.Next != nullptr) Entry.Next->Prev = Entry.Prev;
  Entry.Next = Entry.Prev = nullptr;
}

// The entry and the record use the same name string. On success the entry is freed here and the
// string is left for the close to free with the record. On failure the entry keeps the string, so
// File.Name is cleared to stop the close from freeing it.
bool Remove_Closed_Temp_File(Text_AFCB& File) noexcept {
  Temp_File_Entry& entry = *File.Temp_Entry;
  File.Temp_Entry = nullptr;
  if (Remove_File(entry.Name)) {
    Remove_Temp_File(entry);
    Free(&entry);
    return true;
  }
  entry.Left = true;
  ++Left_Temp_Files;
  File.Name = nullptr;
  return false;
}

void Remove_Left_Temp_Files(const File_Identity& Identity) noexcept {
  if (Left_Temp_Files == 0) return;
  for (Temp_File_Entry* entry = Temp_Files; entry != nullptr;) {
    // Read first, because Release_Left frees the entry.
    Temp_File_Entry* next = entry->Next;
    // Another channel may still hold the file: then this fails, and its
    // closing tries again.
    if (entry->Left && Same_File(entry->Identity, Identity) && Remove_File(entry->Name)) {
      Remove_Temp_File(*entry);
      Release_Left(*entry);
    }
    entry = next;
  }
}

void Remove_Temp_Files() noexcept {
  while (Temp_Files != nullptr) {
    Temp_File_Entry& entry = *Temp_Files;
    Temp_Files = entry.Next;
    Remove_File(entry.Name);
    // An open channel's entry is its channel's to release.
    if (entry.Left) Release_Left(entry);
  }
}

bool Apply_Buffering(Text_AFCB& File, Buffering Mode) {
  char* buffer = File.Buffer;
  int result;
  if (Mode == Buffering::NONE) {
    result = std::setvbuf(File.Stream, nullptr, _IONBF, 0);
  } else {
    // A buffer of ours, also where the C library's own would do: after the
    // stream was unbuffered, some C libraries keep a one-byte buffer when
    // asked for their own.
    if (buffer == nullptr) buffer = static_cast<char*>(Alloc(Stream_Buffer_Size));
    result = std::setvbuf(File.Stream, buffer, Mode == Buffering::LINE ? _IOLBF : _IOFBF,
                          Stream_Buffer_Size);
  }
  // Only a buffer allocated by this call is freed; one already in File.Buffer belongs to the
  // channel and stays with it.
  if (result != 0) {
    if (buffer != File.Buffer) Free(buffer);
    return false;
  }
  File.Buffer_Mode = Mode;
  File.Buffer = buffer;
  File.Buffer_Deferred.store(false, std::memory_order_release);
  // Each sharer records the same buffer, because whichever closes last frees it. The loop ends at
  // once for a channel that is alone, otherwise when the ring comes back to File.
  for (Text_AFCB* other = File.Next_Sharer; other != nullptr && other != &File;
       other = other->Next_Sharer) {
    other->Buffer_Mode = Mode;
    other->Buffer = buffer;
    other->Buffer_Deferred.store(false, std::memory_order_release);
  }
  if (File.Stream == stdout)
    Standard_Output_Buffered.store(Mode != Buffering::NONE, std::memory_order_relaxed);
  return true;
}

// Unbuffered mode needs no memory and is set at once. For the other modes true means only that the
// mode was recorded; a refusal by setvbuf shows up later, as the USE_ERROR of
// Take_Deferred_Buffer.
bool Defer_Buffering(Text_AFCB& File, Buffering Mode) {
  if (Mode == Buffering::NONE) return Apply_Buffering(File, Mode);
  File.Buffer_Mode = Mode;
  File.Buffer_Deferred.store(true, std::memory_order_release);
  return true;
}

void Take_Deferred_Buffer(Text_AFCB& File) {
  Global_Lock_Guard lock;
  // Another thread's operation on the channel may have taken it meanwhile.
  if (!File.Buffer_Deferred.load(std::memory_order_relaxed)) return;
  if (!Apply_Buffering(File, File.Buffer_Mode))
    Raise_At(Failure_Kind::USE_ERROR, Failure_Reason{"buffering cannot be set"});
}

void Raise_Not_Open(Check_Location Where) {
  Raise_At(Failure_Kind::STATUS_ERROR, Failure_Reason{"not open"}, {}, Where);
}

void Raise_Open_For_Input(Check_Location Where) {
  Raise_At(Failure_Kind::MODE_ERROR, Failure_Reason{"open for input"}, {}, Where);
}

void Raise_Open_For_Output(Check_Location Where) {
  Raise_At(Failure_Kind::MODE_ERROR, Failure_Reason{"open for output"}, {}, Where);
}

void Raise_Refused(std::string_view What, int Error, Check_Location Where) {
  Raise_At(Failure_Kind::DEVICE_ERROR, Failure_Reason{What, {}, Error}, {}, Where);
}

void Raise_Count_Past_Last(std::string_view Counter, Check_Location Where) {
  // "page past 2147483647": Counter is one of ours.
  char words[48];
  // With "column" the text is 6 + 16 = 22 characters, which fits in the 48.
  vesk::detail::Fixed_Text text(words, sizeof words);
  text.Append(Counter);
  text.Append(" past 2147483647");
  Raise_At(Failure_Kind::CONSTRAINT_ERROR, Failure_Reason{text.View()}, {}, Where);
}

// A stream whose status cannot be read counts as not regular, as do terminals and pipes.
bool Is_Regular_Stream(std::FILE* Stream) noexcept {
  struct stat status;
  return fstat(fileno(Stream), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace vesk::textio::detail
