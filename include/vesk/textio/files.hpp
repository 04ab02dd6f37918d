// Channels on named files: creating, opening, resetting, closing and deleting
// them, their names and forms, temporary files, the buffering of any channel,
// and an owner that closes a channel when it goes out of scope.
//
// A name is the file's name and nothing else: it goes to the system as it is,
// with no shell and no expansion. A new file gets the usual permissions under
// the umask. Every failure leaves the handle and the file system as they were:
// a failed Open or Create leaves File closed, creates no file and truncates
// none.
//
// Threads: opening and creating are atomic with respect to each other (two
// threads cannot both open a file with shared=no). Reset and Delete replace or
// release what handles refer to: like Close, call them once no other thread
// uses the channel.
#include <vesk/cxx20_required.hpp>
#pragma once

#include <string_view>
#include <utility>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/channel.hpp>
#include <vesk/textio/types.hpp>

namespace vesk::textio {

// A new channel on the file of this name, OUT_FILE (the file emptied) or
// APPEND_FILE (written after what it holds); the file is made if there is
// none. An empty Name makes a temporary file in the system's folder for
// temporary files, deleted when the channel is closed or at shutdown; where
// the system keeps a file that is open (Windows), one that another channel
// has open goes when the last channel on it is closed.
// Form: see Open. STATUS_ERROR when File is open; USE_ERROR for a form not
// understood, INOUT_FILE or IN_FILE; NAME_ERROR when the file cannot be made
// or opened (the name in the message); STORAGE_ERROR when the heap refuses
// the record.
VESK_TEXTIO_API void Create(File_Type& File, File_Mode Mode = File_Mode::OUT_FILE,
                            std::string_view Name = {}, std::string_view Form = {});

// A channel on the existing file of this name: IN_FILE reads it from the
// start, OUT_FILE empties it, APPEND_FILE writes after what it holds.
// Form: options "key=value" separated by commas, keys and values in any case:
//   shared=yes|no         yes: a second channel on the same file with
//                         shared=yes writes to the same stream; no: no other
//                         channel on the file while this one is open. The
//                         same file under any name: a link to it, or on
//                         Windows its name in another case.
//                         Without it, each channel has its own stream.
//   buffering=none|line|full   the stream's buffering; full without it.
//   encoding=utf8         Col counts UTF-8 characters, not bytes
//                         (Set_Encoding in channel.hpp).
// Raises as Create does, and NAME_ERROR when there is no such file; USE_ERROR
// also for a second channel on a file where one of them has shared=no, or a
// shared stream read by one and written by the other.
VESK_TEXTIO_API void Open(File_Type& File, File_Mode Mode, std::string_view Name,
                          std::string_view Form = {});

// Closes the channel and removes the name it was opened by: a symbolic link,
// not the file it points to. USE_ERROR when the system refuses to remove it,
// or keeps the file (Windows, while another channel has it open); a
// temporary file then goes with the last channel on it. STATUS_ERROR when
// File is null; USE_ERROR also for a standard channel, one over your own
// stream, or one whose stream another channel shares; and what Close raises.
VESK_TEXTIO_API void Delete(File_Type& File);

// Ends an unfinished line of an output channel as Close does, then starts the
// file again in Mode (or in its own mode): counters at 1, lines and pages
// unbounded, reading from the start, OUT_FILE emptied, APPEND_FILE at the end.
// A standard channel, or one over your own stream, keeps its stream and can
// only be reset to the mode it has. STATUS_ERROR when File is null;
// USE_ERROR for INOUT_FILE, a shared stream, or another mode for a standard
// channel or one over your own stream; NAME_ERROR when the file can no longer
// be opened (the channel stays as it was, its line ended); DEVICE_ERROR when
// the line mark or the closing of the old stream fails.
VESK_TEXTIO_API void Reset(File_Type& File, File_Mode Mode);
VESK_TEXTIO_API void Reset(File_Type& File);

// The form as stored: lower case, without blanks, "shared=..." before
// "buffering=..." before "encoding=utf8", only the options given. Empty for
// the standard channels. STATUS_ERROR when File is null.
VESK_TEXTIO_API std::string_view Form(File_Type File);

// The buffering of any open channel, the standard ones too. What was written
// before is flushed first. A named file's buffer is taken from the heap at the
// channel's first use, not at its open. On an input channel, set it before the first read
// (a look is a read): after it, USE_ERROR, since the bytes the stream holds
// read ahead would be dropped. CONSTRAINT_ERROR for a value outside the
// three; STATUS_ERROR when File is null; DEVICE_ERROR when the flush fails;
// USE_ERROR when the C library refuses; STORAGE_ERROR when the heap refuses
// the buffer.
VESK_TEXTIO_API void Set_Buffering(File_Type File, Buffering Mode);
// STATUS_ERROR when File is null.
VESK_TEXTIO_API Buffering Buffering_Of(File_Type File);

// Called with the failure and the channel's name when an Owned_File fails to
// close its channel in its destructor, where nothing may be thrown.
using Close_Failure_Handler = void (*)(const Failure& Failure, std::string_view Name) noexcept;
// Installs a handler and returns the one before; null puts back the default,
// which writes one line to standard error:
//   "vesk: closing NAME: raised KIND : MESSAGE"
// Raises nothing.
VESK_TEXTIO_API Close_Failure_Handler
Set_Close_Failure_Handler(Close_Failure_Handler Handler) noexcept;

// Owns an open channel and closes it when destroyed, so that a failure
// between opening and closing leaks nothing. Move-only. It converts to its
// File_Type, so it goes wherever a channel goes: Put(log, "text"). A channel
// closed in another way (Close or Delete of any handle of it, or Finalize,
// which may come before a static owner is destroyed) is no longer the
// owner's: it then holds a null handle and has nothing to close.
class VESK_TEXTIO_API Owned_File {
 public:
  Owned_File() noexcept = default;
  // Takes over an open channel, also from another owner, which then holds
  // nothing. Raises nothing.
  explicit Owned_File(File_Type File) noexcept : file_(File) { Adopt(); }
  // Open, raising what it raises; Created is Create.
  Owned_File(File_Mode Mode, std::string_view Name, std::string_view Form = {}) {
    Open(file_, Mode, Name, Form);
    Adopt();
  }
  static Owned_File Created(File_Mode Mode = File_Mode::OUT_FILE, std::string_view Name = {},
                            std::string_view Form = {}) {
    Owned_File owned;
    Create(owned.file_, Mode, Name, Form);
    owned.Adopt();
    return owned;
  }

  Owned_File(Owned_File&& Other) noexcept;
  // Closes what it held, as the destructor does: a failure goes to the close
  // failure handler, never out.
  Owned_File& operator=(Owned_File&& Other) noexcept;
  Owned_File(const Owned_File&) = delete;
  Owned_File& operator=(const Owned_File&) = delete;
  // Closes the channel; a failure goes to the close failure handler.
  ~Owned_File();

  File_Type Get() const noexcept { return file_; }
  operator File_Type() const noexcept { return file_; }
  // The handle itself, for Close, Delete and Reset; once closed there, the
  // owner has nothing left to close.
  File_Type& Handle() noexcept { return file_; }
  // Gives the channel up without closing it.
  File_Type Release() noexcept;
  // Closes now, where a failure can be raised: what Close raises.
  void Close() { textio::Close(file_); }

 private:
  // Tells the channel where its owner's handle is.
  void Adopt() noexcept;

  File_Type file_;
};

}  // namespace vesk::textio
