// The file layer under the text channels: the layer's global state and the
// steps that every channel operation is built from. Internal to textio.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/channel.hpp>

#include "textio/channel/channel_guard.hpp"
#include "textio/channel/close_report.hpp"
#include "textio/channel/line_mark_translation.hpp"

namespace vesk::textio::detail {

// The last value of a counter. A write that would take Col, Line or Page
// past it is not made: it raises CONSTRAINT_ERROR instead.
inline constexpr Count Count_Last = 2147483647;

// A temporary file created during the run, deleted when its channel is
// closed, else by Finalize. Doubly linked, so that a Close takes its entry off
// at once however many there are. A file that could not be removed when its
// channel was closed (Windows keeps a file that another channel has open) is
// left on the list, its entry then owning the name: it is removed when the
// last channel on the file is closed, at the latest by Finalize.
struct Temp_File_Entry {
  const char* Name;
  Temp_File_Entry* Next;
  Temp_File_Entry* Prev = nullptr;
  File_Identity Identity{};
  bool Left = false;
};

// The standard channels' records live for the whole run: these never change.
extern File_Type Standard_In;
extern File_Type Standard_Out;
extern File_Type Standard_Err;
// Every open channel, the most recently linked first; changed under the
// global lock only, as are the temporary files.
extern Text_AFCB* Open_Files;
extern Temp_File_Entry* Temp_Files;
// The checks of every channel operation. The location is that of the
// operation's own call of the check, so that each operation names its own
// line; the raise is out of line, and the location costs nothing until then.
[[noreturn]] void Raise_Not_Open(Check_Location Where);
[[noreturn]] void Raise_Open_For_Input(Check_Location Where);
[[noreturn]] void Raise_Open_For_Output(Check_Location Where);

inline void Check_File_Open(File_Type File, Check_Location Where = Check_Location::current()) {
  if (!File) [[unlikely]]
    Raise_Not_Open(Where);
}

// A named file's stream gets its buffer at the channel's first read or write
// (Defer_Buffering): the checks of every operation that reads or writes
// start with this. STORAGE_ERROR when the heap refuses the buffer.
void Take_Deferred_Buffer(Text_AFCB& File);
inline void Buffer_On_First_Use(Text_AFCB& File) {
  if (File.Buffer_Deferred.load(std::memory_order_acquire)) [[unlikely]]
    Take_Deferred_Buffer(File);
}

inline void Check_Write_Status(File_Type File, Check_Location Where = Check_Location::current()) {
  if (!File) [[unlikely]]
    Raise_Not_Open(Where);
  if (File.Record()->Mode == File_Mode::IN_FILE) [[unlikely]]
    Raise_Open_For_Input(Where);
  Buffer_On_First_Use(*File.Record());
}

// A refused write, flush or close: DEVICE_ERROR with the system's reason,
// from errno as the failed call left it.
[[noreturn]] void Raise_Refused(std::string_view What, int Error,
                                Check_Location Where = Check_Location::current());

// A counter that would pass Count_Last.
[[noreturn]] void Raise_Count_Past_Last(std::string_view Counter,
                                        Check_Location Where = Check_Location::current());

inline void Putc(int Byte, Text_AFCB& File) {
  if constexpr (Stores_Line_Mark_As_CR_LF) {
    if (Byte == '\n' && File.Is_CR_LF_Translated) return Write_Stored_Line_Mark(File);
  }
  if (Stream_Putc(Byte, File.Stream) == EOF) [[unlikely]]
    Raise_Refused("write refused", errno);
}

inline void Write_Buf(Text_AFCB& File, const char* Block, std::size_t Size) {
  if constexpr (Stores_Line_Mark_As_CR_LF) {
    if (File.Is_CR_LF_Translated) return Write_Translated(File, Block, Size);
  }
  if (Size != 0 && Stream_Write(Block, Size, File.Stream) != 1) [[unlikely]]
    Raise_Refused("write refused", errno);
}

// The selections. An operation on the current output reads its channel once,
// at the call, and then works on that channel under its guard.
extern std::atomic<File_Type> Current_In;
extern std::atomic<File_Type> Current_Out;
extern std::atomic<File_Type> Current_Err;

// Whether the standard channels' set-up is settled: done (by
// Create_Standard_Channels or on first use), or left to a program that began
// by opening a channel of its own, or past because the layer was finalized.
extern std::atomic<bool> Set_Up_Settled;
// Whether Finalize has been called; the exit does not call it again.
extern std::atomic<bool> Finalize_Called;

// Sets the standard channels up unless the set-up is settled.
void Set_Up_On_First_Use() noexcept;

// Whether the stream of standard output holds back what is written to it:
// the C library's own buffering, which the set-up on first use keeps, or a
// buffering set since. Changed under the global lock with the buffering;
// read by standard input, which flushes standard output before it waits.
extern std::atomic<bool> Standard_Output_Buffered;
// Hands what the stream of standard output holds back to its device: before
// the library writes to standard error, and before standard input waits. A
// failure is left to the stream's error flag.
void Flush_Standard_Output() noexcept;

// Every way to the standard channels or the selections passes here first:
// one load and a branch that is taken once per run.
inline void Settle_Set_Up() noexcept {
  if (!Set_Up_Settled.load(std::memory_order_acquire)) [[unlikely]]
    Set_Up_On_First_Use();
}

inline File_Type Selected(const std::atomic<File_Type>& Selection) noexcept {
  Settle_Set_Up();
  return Selection.load(std::memory_order_acquire);
}

void Chain_File(Text_AFCB& File);
// The ring of channels over one stream, changed under the global lock.
void Join_Sharers(Text_AFCB& File, Text_AFCB& Sharer) noexcept;
void Leave_Sharers(Text_AFCB& File) noexcept;
void Add_Temp_File(Temp_File_Entry& Entry) noexcept;
void Remove_Temp_File(Temp_File_Entry& Entry) noexcept;
// Removes the file of a temporary channel being closed and takes its entry
// off; false when the system refuses, and the entry is then left, owning
// File's Name from now on.
bool Remove_Closed_Temp_File(Text_AFCB& File) noexcept;
// Once a channel on this file is closed: removes the temporary files left on
// it, if any. Nothing to do (one load) unless some were left.
void Remove_Left_Temp_Files(const File_Identity& Identity) noexcept;
// At shutdown: removes every listed temporary file, ignoring the result, and
// empties the list.
void Remove_Temp_Files() noexcept;

// The size of a buffer of ours given to a stream.
inline constexpr std::size_t Stream_Buffer_Size = 8192;
// Gives the stream of File (and of the channels sharing it) this buffering,
// with a buffer of ours for LINE and FULL, taken from the heap once; false
// when the C library refuses. Under the global lock, nothing written since
// the last flush.
bool Apply_Buffering(Text_AFCB& File, Buffering Mode);
// The same for a stream not read or written yet, which no other channel
// shares: NONE at once, LINE and FULL at the first read or write.
bool Defer_Buffering(Text_AFCB& File, Buffering Mode);

// Name(): a named file's full name, its folders resolved at the first call.
// STORAGE_ERROR when the heap refuses room for a resolved name longer than
// the one kept.
std::string_view Full_Name_Of(Text_AFCB& File);

// Close, telling the caller in Temporary_Removed (when not null) whether the
// file of a temporary channel was removed, also when fclose fails; without
// End_Line, an unfinished line is left as it is (for a channel whose line mark
// has already failed).
// Where is that of the caller's check that File is open.
void Close_Channel(File_Type& File, bool* Temporary_Removed, bool End_Line = true,
                   Check_Location Where = Check_Location::current());

// The first close that failed in Close_All, and the name of its channel.
struct First_Close_Failure {
  std::optional<Failure> Raised;
  std::optional<Reported_Name> Name;
};
// Finalize's closing: every open channel, newest first, and every temporary
// file. A close that fails does not stop it: a channel whose final line mark
// is refused is closed without it. The first failure is kept in First.
void Close_All(First_Close_Failure& First);

// Whether the stream's descriptor is a regular file.
bool Is_Regular_Stream(std::FILE* Stream) noexcept;

// The output steps behind the checked operations, for a channel already
// known to be open for output, under the caller's Channel_Guard.
void Put_Char(Text_AFCB& File, char Item);
// Put_Item after its checks, for the field Puts, which make their own: it
// takes the channel's guard.
void Put_Checked_Item(Text_AFCB& File, std::string_view Str);
void New_Line_Marks(Text_AFCB& File, Count Spacing);

// Set_Col and Set_Line on a channel open for input: skip forward to the
// column or line, under the caller's Channel_Guard (text_input.cpp).
void Skip_To_Col(Text_AFCB& File, Count To);
void Skip_To_Line(Text_AFCB& File, Count To);

// Ends an unfinished line of a channel that is being closed, under the
// caller's Channel_Guard.
void Terminate_Line(Text_AFCB& File);

}  // namespace vesk::textio::detail
