// Text channels: line-oriented text written to and read from a C stdio
// stream, counting columns, lines and pages; lines and pages may be bounded,
// and a field is never cut.
//
// Threads. Every operation below is atomic with respect to other threads'
// operations on the same channel, and on other channels over the same stream:
// a character, a string, a field, Put_Line with its line mark, New_Line with
// all its marks, New_Page, Set_Col and Set_Line with what they write, and
// each query, which sees the counters as they stand between two operations.
// Stdio calls on the stream (a printf to stdout) wait for the operation too.
// So any number of threads may share a channel, the current output and the
// standard channels. A sequence of operations is not atomic: between one
// thread's field and its New_Line another thread's output may come. The
// selections may be changed while other threads write: an operation without a
// File acts on the channel selected at its call. Close and Finalize release
// what handles refer to: close a channel once no other thread uses it, and
// let the threads that write finish before the program ends, whose exit
// finalizes the channels (see Create_Standard_Channels).
#include <vesk/cxx20_required.hpp>
#pragma once

#include <cstdio>
#include <string_view>
#include <vesk/export.hpp>
#include <vesk/textio/types.hpp>

namespace vesk::textio {

// The channel record, the library's own: a user holds handles to it only.
struct Text_AFCB;

// A handle to a channel; a null handle stands for a channel that is not open.
// Not constructible from an integer, so Put(0, 5) is the integer 0 in a field
// of width 5 and never a character put to a null channel.
class File_Type {
 public:
  constexpr File_Type() noexcept = default;
  constexpr explicit File_Type(Text_AFCB* record) noexcept : record_(record) {}

  constexpr Text_AFCB* Record() const noexcept { return record_; }
  constexpr explicit operator bool() const noexcept { return record_ != nullptr; }
  friend constexpr bool operator==(File_Type, File_Type) noexcept = default;

 private:
  Text_AFCB* record_ = nullptr;
};

// Each operation below that takes a File has a twin without it that acts on
// the current output as it is at the moment of the call.
//
// Unless its comment says otherwise, each raises STATUS_ERROR when File is
// null, MODE_ERROR when it writes or reads a bound of a channel open for input
// (IN_FILE), and DEVICE_ERROR when the stream refuses a write (Col is not
// moved by what was not written).

// One byte; first a line mark when the line is bounded and full. Bytes 10 and
// 12 put this way move only Col. CONSTRAINT_ERROR when Col is 2147483647.
VESK_TEXTIO_API void Put(File_Type File, char Item);
VESK_TEXTIO_API void Put(char Item);
// CONSTRAINT_ERROR when Col would pass 2147483647; a bounded line is broken
// before the first character that no longer fits.
VESK_TEXTIO_API void Put(File_Type File, std::string_view Item);
VESK_TEXTIO_API void Put(std::string_view Item);
// Put of the string, then New_Line; raises what those raise.
VESK_TEXTIO_API void Put_Line(File_Type File, std::string_view Item);
VESK_TEXTIO_API void Put_Line(std::string_view Item);
// CONSTRAINT_ERROR when Spacing < 1 (even on a null File), or when Line or
// Page would pass 2147483647.
VESK_TEXTIO_API void New_Line(File_Type File, Positive_Count Spacing = 1);
VESK_TEXTIO_API void New_Line(Positive_Count Spacing = 1);
// CONSTRAINT_ERROR when Page would pass 2147483647.
VESK_TEXTIO_API void New_Page(File_Type File);
VESK_TEXTIO_API void New_Page();

// The one entry by which a formatter hands over a finished field: it goes on
// the current line if it fits, else at the start of a new line, else the call
// fails with LAYOUT_ERROR (a field longer than a bounded line: nothing written).
VESK_TEXTIO_API void Put_Item(File_Type File, std::string_view Str);

// The bounds (Unbounded removes one). CONSTRAINT_ERROR when To < 0, even on a
// null File; a channel open for output only.
VESK_TEXTIO_API void Set_Line_Length(File_Type File, Count To);
VESK_TEXTIO_API void Set_Line_Length(Count To);
VESK_TEXTIO_API void Set_Page_Length(File_Type File, Count To);
VESK_TEXTIO_API void Set_Page_Length(Count To);
// A channel open for output only (MODE_ERROR otherwise).
VESK_TEXTIO_API Count Line_Length(File_Type File);
VESK_TEXTIO_API Count Line_Length();
VESK_TEXTIO_API Count Page_Length(File_Type File);
VESK_TEXTIO_API Count Page_Length();
// The counters, of a channel in any mode: STATUS_ERROR only.
VESK_TEXTIO_API Count Col(File_Type File);
VESK_TEXTIO_API Count Col();
VESK_TEXTIO_API Count Line(File_Type File);
VESK_TEXTIO_API Count Line();
VESK_TEXTIO_API Count Page(File_Type File);
VESK_TEXTIO_API Count Page();
// Output: a line mark when To is before Col, then blanks up to To. Input
// (IN_FILE): skips to the character in column To. CONSTRAINT_ERROR when
// To < 1; LAYOUT_ERROR when To passes a bounded line; DEVICE_ERROR; on input,
// END_ERROR when the file ends first.
VESK_TEXTIO_API void Set_Col(File_Type File, Positive_Count To);
VESK_TEXTIO_API void Set_Col(Positive_Count To);
// As Set_Col, for lines: New_Page first when To is before Line on output;
// LAYOUT_ERROR when To passes a bounded page.
VESK_TEXTIO_API void Set_Line(File_Type File, Positive_Count To);
VESK_TEXTIO_API void Set_Line(Positive_Count To);
// fflush of the stream: DEVICE_ERROR when it fails.
VESK_TEXTIO_API void Flush(File_Type File);
VESK_TEXTIO_API void Flush();

// How a channel counts its columns. BYTES, the default: each byte is a
// column, as it always was. UTF8: each character is a column. A well-formed
// UTF-8 sequence counts one column, at its lead byte, and a bounded line is
// never broken inside it: the line mark goes before the lead byte. The bytes
// of a malformed sequence (an overlong form, a surrogate, a code point past
// U+10FFFF, a continuation byte with no lead, a lead byte cut short) count a
// column each and are written as they stand; the continuation bytes of a
// sequence that is cut short count when the byte that cuts it comes, so
// that its line may hold two columns more than its length. A sequence
// may be split across calls: its bytes still stay on one line. Line and page
// marks end any sequence. Fields are ASCII and keep their rules. Input
// counts the same way: Get of a char takes a byte and moves Col at a lead
// byte, Get_Line counts the characters it stores, and Set_Col skips whole
// characters (text_input.hpp). Chosen by the form key
// "encoding=utf8" (files.hpp) or by Set_Encoding on any open channel, the
// standard ones too; Reset keeps it, Form tells only what the form said.
enum class Encoding : unsigned char { BYTES, UTF8 };
// CONSTRAINT_ERROR for a value outside the enumeration; STATUS_ERROR when
// File is null. A sequence under way when the encoding changes is over.
VESK_TEXTIO_API void Set_Encoding(File_Type File, Encoding To);
// STATUS_ERROR when File is null.
VESK_TEXTIO_API Encoding Encoding_Of(File_Type File);

// Select the current output and error: STATUS_ERROR when File is null,
// MODE_ERROR when it is open for input. The queries below raise nothing.
VESK_TEXTIO_API void Set_Output(File_Type File);
VESK_TEXTIO_API void Set_Error(File_Type File);
VESK_TEXTIO_API File_Type Current_Output() noexcept;
VESK_TEXTIO_API File_Type Current_Error() noexcept;
VESK_TEXTIO_API File_Type Current_Input() noexcept;
// Lasting references: the selected channel's Self_Handle (null when nothing is
// selected), and the standard handle variables themselves.
VESK_TEXTIO_API const File_Type* Current_Output_Access() noexcept;
VESK_TEXTIO_API const File_Type* Current_Error_Access() noexcept;
VESK_TEXTIO_API const File_Type* Current_Input_Access() noexcept;
VESK_TEXTIO_API File_Type Standard_Output() noexcept;
VESK_TEXTIO_API File_Type Standard_Error() noexcept;
VESK_TEXTIO_API File_Type Standard_Input() noexcept;
VESK_TEXTIO_API const File_Type* Standard_Output_Access() noexcept;
VESK_TEXTIO_API const File_Type* Standard_Error_Access() noexcept;
VESK_TEXTIO_API const File_Type* Standard_Input_Access() noexcept;

// "*stdin", "*stdout", "*stderr"; for a named file the name it was opened
// by, made absolute (on POSIX its folders resolved, at the first call, its
// last component as given), or as given when it cannot be; empty for a
// channel over your own stream. STATUS_ERROR when File is null;
// STORAGE_ERROR at the first call when the heap refuses room for a resolved
// name longer than the one given.
VESK_TEXTIO_API std::string_view Name(File_Type File);
// STATUS_ERROR when File is null.
VESK_TEXTIO_API File_Mode Mode(File_Type File);
// Whether File is not null; raises nothing.
VESK_TEXTIO_API bool Is_Open(File_Type File) noexcept;

// Ends an unfinished line, closes the stream of a non-standard channel and
// releases its record; File becomes null. STATUS_ERROR when File is null
// (closing twice); DEVICE_ERROR when the final line mark is refused (the
// channel stays open, no longer selected) or when fclose fails (closed all
// the same).
VESK_TEXTIO_API void Close(File_Type& File);

// A channel of the given mode over a stream that is already open; its record
// comes from the program's heap and it is linked on the chain of open
// channels. Closing it closes the stream. USE_ERROR when Stream is null or
// Mode is INOUT_FILE; STORAGE_ERROR when the heap refuses the record.
VESK_TEXTIO_API File_Type Open_Stream_Channel(std::FILE* Stream, File_Mode Mode);

// Holds a channel for a scope, across as many operations as the scope makes,
// so that a line built from many fields comes out whole while other threads
// write to the same channel:
//
//   {
//     Channel_Lock hold(File);
//     Put(File, "total ");
//     Put(File, Total, 6);
//     Put(File, Mean, 3, 2, 0);
//     New_Line(File);
//   }
//
// Until the scope is left, however it is left (by a failure too), other
// threads' operations on the channel, on the other channels over its stream,
// and their stdio calls on the stream, wait. The holding thread's own
// operations go on as usual: the lock is re-entrant. STATUS_ERROR when File
// is null.
//
// What it does not protect against: another thread's Close of the channel,
// which waits for the scope and then ends the channel all the same (close a
// channel once no other thread uses it, as ever); a Close or Reset of the
// channel inside the scope, which is not allowed. It holds the stream, not
// the layer's global lock: Open, Create, Close, Reset, Delete,
// Open_Stream_Channel, Set_Buffering, Buffering_Of and Finalize, which take
// that one, may inside the scope wait forever for a thread that waits for
// this channel. Two Channel_Locks at once are two locks: every thread takes
// them in the same order. An operation without a File acts on the current
// output as it finds it, held only while no thread changes the selection.
class VESK_TEXTIO_API Channel_Lock {
 public:
  [[nodiscard]] explicit Channel_Lock(File_Type File);
  ~Channel_Lock();
  Channel_Lock(const Channel_Lock&) = delete;
  Channel_Lock& operator=(const Channel_Lock&) = delete;

 private:
  std::FILE* stream_;
};

// Set-up and shutdown need no call. The first use of the current output,
// error or input, or of a standard channel, from any thread, sets the
// standard channels up; when the program ends by returning from main or by
// exit() without having called Finalize, Finalize runs then, after the
// program's own static objects are destroyed, so its unfinished lines are
// ended. A program may still call both itself, as below.
//
// Set up on first use, standard output keeps the C library's buffering (a
// line at a time on a terminal, full otherwise) and standard error is
// unbuffered. Standard output is flushed at exit and by Finalize, before the
// library writes to standard error, and before a read of standard input
// waits for more bytes, so that a prompt is seen. A run that ends through
// std::terminate or _Exit loses what it holds, as with printf.
//
// The three standard channels, selected, chained, and standard output and
// standard error made unbuffered; once they have been set up, by a call or on
// first use, it does nothing, also after Finalize. A program that opens a
// channel over a stream of its own (Open_Stream_Channel) before it has used
// the standard ones sets them up itself: until it calls this, nothing is
// selected. Opening a named file changes nothing here. Called before other threads use
// the channels, if at all. USE_ERROR when the C library refuses to change a
// stream's buffering.
VESK_TEXTIO_API void Create_Standard_Channels();
// Closes every open channel, newest first, then deletes the temporary files.
// A failed close stops nothing (a channel whose final line mark is refused is
// closed without it); once all is done, the first failure is raised. It may
// be called again; nothing is set up on first use afterwards. Left to the
// exit, a failure there is one line on standard error and status 1. Raises
// the first failure of a Close (DEVICE_ERROR), once all is done.
VESK_TEXTIO_API void Finalize();

}  // namespace vesk::textio
