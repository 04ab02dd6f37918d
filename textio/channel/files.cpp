// Channels on named files: Create, Open, Reset, Delete, Form and buffering.
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <vesk/runtime/heap.hpp>
#include <vesk/textio/files.hpp>

#include "runtime/fixed_text.hpp"
#include "runtime/global_lock.hpp"
#include "textio/channel/file_layer.hpp"
#include "textio/channel/form.hpp"
#include "textio/channel/open_files.hpp"
#include "textio/channel/platform/file_system.hpp"
#include "textio/channel/platform/line_marks.hpp"

namespace vesk::textio {

using namespace detail;

namespace {

std::string_view Problem_Text(File_Problem Problem) noexcept {
  switch (Problem) {
    case File_Problem::NOT_FOUND:
      return "no such file";
    case File_Problem::EXISTS:
      return "file exists";
    case File_Problem::IS_DIRECTORY:
      return "is a directory";
    case File_Problem::NOT_A_DIRECTORY:
      return "a folder on the way is a file";
    case File_Problem::NOT_PERMITTED:
      return "permission denied";
    case File_Problem::NAME_TOO_LONG:
      return "name too long";
    default:
      return "cannot be opened";
  }
}

// A failure that names the file: the location of the check, what is wrong and
// the name, of which the end is kept when the whole does not fit.
[[noreturn]] void Raise_About(Failure_Kind Kind, std::string_view Problem, std::string_view Name,
                              const Failure_Reason& Reason,
                              Check_Location Where = Check_Location::current()) {
  // The location comes first: 40 characters hold any of ours.
  char text[Failure::Max_Message - 40];
  vesk::detail::Fixed_Text suffix(text, sizeof text);
  suffix.Append(" ");
  suffix.Append(Problem);
  suffix.Append(": ");
  std::size_t room = sizeof text - suffix.View().size();
  if (Name.size() > room) {
    suffix.Append("...");
    Name.remove_prefix(Name.size() - (room - 3));
  }
  suffix.Append(Name);
  Raise_At(Kind, Reason, suffix.View(), Where);
}

// Error is the system's error number for the problem, or 0 where no system
// call was made; Words say what could not be done.
[[noreturn]] void Raise_Name_Error(File_Problem Problem, std::string_view Name,
                                   std::string_view Words, int Error,
                                   Check_Location Where = Check_Location::current()) {
  Raise_About(Failure_Kind::NAME_ERROR, Problem_Text(Problem), Name,
              Failure_Reason{Words, {}, Error}, Where);
}

[[noreturn]] void Raise_Use_Error(std::string_view Words, int Error = 0,
                                  Check_Location Where = Check_Location::current()) {
  Raise_At(Failure_Kind::USE_ERROR, Failure_Reason{Words, {}, Error}, {}, Where);
}

// What an Open or Create has made so far, undone when it fails: nothing is
// left open, allocated or created.
struct Pending_File {
  int Descriptor = -1;
  std::FILE* Stream = nullptr;
  const char* Created = nullptr;  // the name of a file made here
  Text_AFCB* Record = nullptr;
  char* Name = nullptr;
  char* Form = nullptr;
  Temp_File_Entry* Entry = nullptr;

  Pending_File() = default;
  Pending_File(const Pending_File&) = delete;
  Pending_File& operator=(const Pending_File&) = delete;
  ~Pending_File() {
    if (Stream != nullptr) {
      std::fclose(Stream);
    } else if (Descriptor >= 0) {
      Close_Descriptor(Descriptor);
    }
    if (Created != nullptr) Remove_File(Created);
    // A buffer of ours is the stream's own unless it came with a sharer.
    if (Record != nullptr && Record->Next_Sharer == nullptr) Free(Record->Buffer);
    Free(Entry);
    Free(Form);
    Free(Name);
    Free(Record);
  }

  // Everything now belongs to the channel.
  void Keep() noexcept {
    Descriptor = -1;
    Stream = nullptr;
    Created = nullptr;
    Record = nullptr;
    Name = Form = nullptr;
    Entry = nullptr;
  }
};

char* Copy_Of(std::string_view Text) {
  auto* copy = static_cast<char*>(Alloc(static_cast<std::uint32_t>(Text.size() + 1)));
  if (!Text.empty()) std::memcpy(copy, Text.data(), Text.size());
  copy[Text.size()] = '\0';
  return copy;
}

// The channel open on this file that this one would share a stream with, if
// any; USE_ERROR when either refuses to share. The file is told by what it is,
// not by its name, of which it may have many (links, the case of letters on
// Windows). Under the global lock.
Text_AFCB* Sharer_Of(const File_Identity& Identity, Shared_Status_Type Shared, File_Mode Mode) {
  Text_AFCB* sharer = nullptr;
  for (Text_AFCB* other = Channels_On_File(Identity); other != nullptr;
       other = other->Next_On_Key) {
    if (Shared == Shared_Status_Type::NO || other->Shared_Status == Shared_Status_Type::NO)
      Raise_Use_Error("open in another channel, and one of them is shared=no");
    if (Shared == Shared_Status_Type::YES && other->Shared_Status == Shared_Status_Type::YES)
      sharer = other;
  }
  // One stream is read or written, not both.
  if (sharer != nullptr && (sharer->Mode == File_Mode::IN_FILE) != (Mode == File_Mode::IN_FILE))
    Raise_Use_Error("a shared stream is read or written, not both");
  return sharer;
}

// A new file of this name, made for Mode and held by Pending, which is to
// remove it if the open fails after all.
File_Problem Create_Anew(const char* Name, File_Mode Mode, Pending_File& Pending,
                         File_Facts& Facts) noexcept {
  File_Problem problem = File_Problem::NONE;
  if (Mode == File_Mode::OUT_FILE) problem = Create_Stream(Name, Pending.Stream, Facts);
  if (problem == File_Problem::NONE && Pending.Stream == nullptr)
    problem = Create_New(Name, Mode, Pending.Descriptor, Facts);
  if (problem == File_Problem::NONE) Pending.Created = Name;
  return problem;
}

void Fresh_Counters(Text_AFCB& File) noexcept {
  File.Page = File.Line = File.Col = 1;
  File.Line_Length = File.Page_Length = Unbounded;
  File.Line_Mark_Pending = File.Page_Mark_Pending = false;
  File.Utf8 = Utf8_State{};
  if constexpr (Stores_Line_Mark_As_CR_LF) File.Stored_Ahead = Text_AFCB::No_Byte_Ahead;
}

void Open_Named(File_Type& File, File_Mode Mode, std::string_view Name, std::string_view Form,
                bool Creating) {
  if (File) Raise_At(Failure_Kind::STATUS_ERROR, Failure_Reason{"already open"});
  Parsed_Form form;
  if (!Parse_Form(Form, form))
    Raise_At(Failure_Kind::USE_ERROR, Failure_Reason{"form not understood", Form});
  // A text channel reads or writes; a file made to be read would be empty.
  if (Mode == File_Mode::INOUT_FILE) Raise_Use_Error("INOUT_FILE: a text channel reads or writes");
  if (Creating && Mode == File_Mode::IN_FILE) Raise_Use_Error("a file made to be read is empty");

  // Step 1: the file, opened before anything is checked that needs it (or
  // only looked up, when its open would empty it), and neither emptied nor
  // kept until every check has passed.
  Pending_File pending;
  File_Facts facts;
  // Whether the file is opened in step 2, and emptied by that open.
  bool empty_at_open = false;
  char name[Max_File_Name];
  char full[Max_File_Name];
  bool temporary = Creating && Name.empty();
  // The open stands whatever the name resolves to: a relative name when the
  // current folder is gone is kept as given.
  bool absolute = false;
  if (temporary) {
    File_Problem problem = Create_Temporary(Mode, name, sizeof name, pending.Descriptor, facts);
    if (problem != File_Problem::NONE)
      Raise_Name_Error(problem, name, "cannot make a temporary file", errno);
    pending.Created = name;
    absolute = Absolute_Name(name, full, sizeof full);
    if (!absolute) std::memcpy(full, name, std::strlen(name) + 1);
  } else {
    if (Name.empty()) Raise_Name_Error(File_Problem::NOT_FOUND, Name, "empty name", 0);
    if (Name.size() >= sizeof name)
      Raise_Name_Error(File_Problem::NAME_TOO_LONG, Name, "name too long", 0);
    // A NUL would end the name early: the system would open another file.
    if (Name.find('\0') != std::string_view::npos)
      Raise_Name_Error(File_Problem::OTHER, Name, "a NUL in the name", 0);
    std::memcpy(name, Name.data(), Name.size());
    name[Name.size()] = '\0';
    // The full name first: it tells how a file to be read is opened.
    absolute = Absolute_Name(name, full, sizeof full);
    if (!absolute) std::memcpy(full, name, std::strlen(name) + 1);
    auto open_existing = [&] {
      // An existing regular file to be written is emptied as it is opened,
      // which waits for the checks of step 2; what the system tells of it
      // without opening it serves them.
      File_Problem found;
      if (Mode == File_Mode::OUT_FILE && Look_Up(name, found, facts)) {
        empty_at_open = found == File_Problem::NONE && facts.Is_Regular;
        if (found != File_Problem::NONE || empty_at_open) return found;
      }
      empty_at_open = false;
      File_Problem problem = File_Problem::NONE;
      if (Mode == File_Mode::IN_FILE) problem = Open_For_Reading(name, full, pending.Stream, facts);
      if (problem == File_Problem::NONE && pending.Stream == nullptr)
        problem = Open_Existing(name, Mode, pending.Descriptor, facts);
      return problem;
    };
    File_Problem problem = open_existing();
    // Made anew only when there is none; one made by another process in
    // between is opened as it is.
    for (int tries = 0; Creating && problem == File_Problem::NOT_FOUND && tries < 4; ++tries) {
      problem = Create_Anew(name, Mode, pending, facts);
      if (problem == File_Problem::NONE) break;
      if (problem == File_Problem::EXISTS) problem = open_existing();
    }
    if (problem != File_Problem::NONE)
      Raise_Name_Error(problem, Name, Creating ? "cannot create" : "cannot open", errno);
  }
  const File_Identity& identity = facts.Identity;

  // Step 2: the checks against the other channels, and the chaining, under
  // one hold of the lock, so that two threads cannot both open a file that
  // must not be shared. The room in the table of open channels is made
  // first, so that the channel is filed there or not at all.
  Global_Lock_Guard lock;
  Text_AFCB* sharer = Sharer_Of(identity, form.Shared, Mode);
  Reserve_Channel();
  std::FILE* stream = nullptr;
  const auto make_stream = [&] {
    if (pending.Stream == nullptr) {
      pending.Stream = Stream_Over(pending.Descriptor, Mode);
      if (pending.Stream == nullptr) Raise_Use_Error("no stream over the file", errno);
    }
    stream = pending.Stream;
  };
  if (sharer != nullptr) {
    if (pending.Stream != nullptr) {
      std::fclose(pending.Stream);
      pending.Stream = nullptr;
    } else if (pending.Descriptor >= 0) {
      Close_Descriptor(pending.Descriptor);
      pending.Descriptor = -1;
    }
    stream = sharer->Stream;
  } else if (!empty_at_open) {
    make_stream();
  }

  // Step 3: the record and what it holds.
  auto* f = pending.Record = new (Alloc(sizeof(Text_AFCB))) Text_AFCB{};
  f->Name = pending.Name = Copy_Of(full);
  // Form gives an empty form for none.
  f->Form = pending.Form = form.Length == 0 ? nullptr : Copy_Of(form.View());
  if (temporary) {
    pending.Entry =
        new (Alloc(sizeof(Temp_File_Entry))) Temp_File_Entry{f->Name, nullptr, nullptr, identity};
  }
  if (sharer == nullptr && empty_at_open) {
    // Opened only now, with all that the channel needs from the heap taken,
    // and still under the lock, as the checks were: a refusal before this
    // leaves the file as it was, and no other channel opens it in between.
    File_Problem problem = Open_Emptied(name, pending.Descriptor);
    // Removed since it was looked up: made anew, as it would have been.
    if (problem == File_Problem::NOT_FOUND && Creating) {
      empty_at_open = false;
      problem = Create_Anew(name, Mode, pending, facts);
    }
    if (problem != File_Problem::NONE)
      Raise_Name_Error(problem, Name, Creating ? "cannot create" : "cannot open", errno);
    make_stream();
  }
  f->Stream = stream;
  f->Mode = Mode;
  f->Text_Encoding = form.Text_Encoding;
  f->Is_Regular_File = facts.Is_Regular;
  f->Is_Temporary = temporary;
  f->Name_Resolved = !absolute;
  f->Is_Text_Mode = true;
  // Where text files store a line mark as 13 10, the file is open in binary
  // mode and the channel translates (line_mark_translation.hpp).
  if constexpr (Stores_Line_Mark_As_CR_LF) {
    f->Is_Text_Mode = false;
    f->Is_CR_LF_Translated = true;
  }
  f->Shared_Status = form.Shared;
  f->Access_Kind = 'T';
  f->Self_Handle = File_Type(f);
  f->Temp_Entry = pending.Entry;
  f->Identity = identity;

  // Step 4: the stream's buffering, then the emptying of an existing file,
  // the last step that can fail.
  if (sharer != nullptr) {
    f->Buffer_Mode = sharer->Buffer_Mode;
    f->Buffer = sharer->Buffer;
    // A stream that several channels share has its buffer: the first use of
    // any of them need not tell the others.
    bool deferred = sharer->Buffer_Deferred.load(std::memory_order_relaxed);
    Join_Sharers(*f, *sharer);
    if (deferred || (form.Names_Buffering && form.Buffer_Mode != f->Buffer_Mode)) {
      Channel_Guard guard(*f);
      Buffering mode = form.Names_Buffering ? form.Buffer_Mode : f->Buffer_Mode;
      bool set;
      try {
        set = std::fflush(stream) == 0 && Apply_Buffering(*f, mode);
      } catch (...) {
        // The heap refused the buffer: the sharer is left as it was.
        Leave_Sharers(*f);
        f->Buffer = nullptr;
        throw;
      }
      if (!set) {
        Leave_Sharers(*f);
        f->Buffer = nullptr;  // the sharer's
        Raise_Use_Error("buffering cannot be set");
      }
    }
  } else {
    if (!Defer_Buffering(*f, form.Buffer_Mode)) Raise_Use_Error("buffering cannot be set");
    if (Mode == File_Mode::OUT_FILE && f->Is_Regular_File && pending.Created == nullptr &&
        !empty_at_open && !Empty_File(stream))
      Raise_Name_Error(File_Problem::NOT_PERMITTED, full, "cannot be emptied", errno);
  }

  // A named file has nothing to do with the standard streams: they are still
  // set up at their first use.
  Chain_File(*f);
  Add_Channel(*f);
  if (pending.Entry != nullptr) Add_Temp_File(*pending.Entry);
  pending.Keep();
  File = File_Type(f);
}

}  // namespace

void Create(File_Type& File, File_Mode Mode, std::string_view Name, std::string_view Form) {
  Open_Named(File, Mode, Name, Form, true);
}

void Open(File_Type& File, File_Mode Mode, std::string_view Name, std::string_view Form) {
  Open_Named(File, Mode, Name, Form, false);
}

void Reset(File_Type& File, File_Mode Mode) {
  Check_File_Open(File);
  if (Mode == File_Mode::INOUT_FILE) Raise_Use_Error("INOUT_FILE: a text channel reads or writes");
  Text_AFCB& f = *File.Record();
  // A standard channel, or one over the program's own stream, has no name
  // to open again: it keeps its stream and its mode.
  bool named = !f.Is_Standard_Channel && f.Name != nullptr;
  if (!named && Mode != f.Mode) Raise_Use_Error("no file name to open in another mode");
  // Another channel writes to the same stream: it cannot be taken away.
  if (named && f.Next_Sharer != nullptr) Raise_Use_Error("stream shared with another channel");
  {
    Channel_Guard guard(f);
    Terminate_Line(f);
    if (!named) {
      if (f.Mode != File_Mode::IN_FILE && f.Buffer_Mode != Buffering::NONE &&
          std::fflush(f.Stream) != 0)
        Raise_Refused("flush refused", errno);
      Fresh_Counters(f);
      return;
    }
  }

  // The file opened anew before the old stream is let go: a file that can no
  // longer be opened leaves the channel as it was.
  int descriptor = -1;
  File_Facts facts;
  std::FILE* stream = nullptr;
  File_Problem problem = File_Problem::NONE;
  if (Mode == File_Mode::IN_FILE) problem = Open_For_Reading(f.Name, f.Name, stream, facts);
  if (problem == File_Problem::NONE && stream == nullptr)
    problem = Open_Existing(f.Name, Mode, descriptor, facts);
  if (problem != File_Problem::NONE) Raise_Name_Error(problem, f.Name, "cannot open", errno);
  if (stream == nullptr) {
    stream = Stream_Over(descriptor, Mode);
    if (stream == nullptr) {
      const int error = errno;
      Close_Descriptor(descriptor);
      Raise_Use_Error("no stream over the file", error);
    }
  }
  Global_Lock_Guard lock;
  try {
    Reserve_Channel();
  } catch (...) {
    std::fclose(stream);
    throw;
  }
  // The name may now be another file's.
  Remove_Channel(f);
  f.Identity = facts.Identity;
  Add_Channel(f);
  if (f.Temp_Entry != nullptr) f.Temp_Entry->Identity = facts.Identity;
  // Its buffer is ours, and goes to the new stream once the old one is closed.
  int close_result = std::fclose(f.Stream);
  const int close_error = errno;
  f.Stream = stream;
  f.Mode = Mode;
  f.Is_Regular_File = facts.Is_Regular;
  Fresh_Counters(f);
  // A buffer not yet taken waits for the first use of the new stream.
  bool buffered = f.Buffer_Deferred.load(std::memory_order_relaxed)
                      ? Defer_Buffering(f, f.Buffer_Mode)
                      : Apply_Buffering(f, f.Buffer_Mode);
  bool emptied = Mode != File_Mode::OUT_FILE || !f.Is_Regular_File || Empty_File(stream);
  const int empty_error = errno;
  if (close_result != 0) Raise_Refused("close refused", close_error);
  if (!buffered) Raise_Use_Error("buffering cannot be set");
  if (!emptied)
    Raise_Name_Error(File_Problem::NOT_PERMITTED, f.Name, "cannot be emptied", empty_error);
}

void Reset(File_Type& File) {
  Check_File_Open(File);
  Reset(File, File.Record()->Mode);
}

void Delete(File_Type& File) {
  Check_File_Open(File);
  Text_AFCB& f = *File.Record();
  if (f.Is_Standard_Channel || f.Name == nullptr) Raise_Use_Error("no file name to delete");
  // The other channel on the file would write to nothing.
  if (f.Next_Sharer != nullptr) Raise_Use_Error("stream shared with another channel");
  // A temporary file goes with its channel.
  bool temporary = f.Temp_Entry != nullptr;
  // The name it was opened by, removed once the stream is closed: a link, not
  // what it points to.
  char name[Max_File_Name];
  std::size_t length = std::strlen(f.Name);
  std::memcpy(name, f.Name, length + 1);

  bool temporary_removed = false;
  std::exception_ptr closing;
  try {
    Close_Channel(File, &temporary_removed, true, Check_Location::current());
  } catch (...) {
    // A failed line mark leaves the channel open, and the file with it.
    if (File) throw;
    closing = std::current_exception();
  }
  bool removed = temporary ? temporary_removed : Remove_File(name);
  const int remove_error = temporary ? 0 : errno;
  if (closing) std::rethrow_exception(closing);
  if (!removed)
    Raise_About(Failure_Kind::USE_ERROR, "cannot be removed", {name, length},
                Failure_Reason{"cannot be removed", {}, remove_error});
}

std::string_view Form(File_Type File) {
  Check_File_Open(File);
  return File.Record()->Form != nullptr ? std::string_view(File.Record()->Form)
                                        : std::string_view();
}

namespace {

// Whether a channel over File's stream has read it. Under the stream's lock.
bool Stream_Was_Read(const Text_AFCB& File) noexcept {
  const Text_AFCB* f = &File;
  do {
    if (f->Read_Stream == File.Stream) return true;
    f = f->Next_Sharer;
  } while (f != nullptr && f != &File);
  return false;
}

}  // namespace

void Set_Buffering(File_Type File, Buffering Mode) {
  if (Mode != Buffering::NONE && Mode != Buffering::LINE && Mode != Buffering::FULL)
    Raise_At(Failure_Kind::CONSTRAINT_ERROR, Failure_Reason{"no such buffering"}, Explicit_Raise);
  Check_File_Open(File);
  Text_AFCB& f = *File.Record();
  Global_Lock_Guard lock;
  Channel_Guard guard(f);
  // What an input stream has read ahead into its buffer cannot be kept
  // across a change of buffering: refused rather than dropped.
  if (f.Mode == File_Mode::IN_FILE && Stream_Was_Read(f))
    Raise_Use_Error("input already read: its buffer would be lost");
  if (f.Mode != File_Mode::IN_FILE && std::fflush(f.Stream) != 0)
    Raise_Refused("flush refused", errno);
  bool set = f.Buffer_Deferred.load(std::memory_order_relaxed) ? Defer_Buffering(f, Mode)
                                                               : Apply_Buffering(f, Mode);
  if (!set) Raise_Use_Error("buffering cannot be set");
}

std::string_view detail::Full_Name_Of(Text_AFCB& File) {
  Global_Lock_Guard lock;
  if (File.Name == nullptr) return {};
  if (!File.Name_Resolved) {
    char resolved[Max_File_Name];
    if (Resolved_Name(File.Name, resolved, sizeof resolved)) {
      std::size_t length = std::strlen(resolved);
      if (length <= std::strlen(File.Name)) {
        // Never longer than the name kept: in its place.
        std::memcpy(const_cast<char*>(File.Name), resolved, length + 1);
      } else {
        char* longer = Copy_Of(resolved);
        Free(const_cast<char*>(File.Name));
        File.Name = longer;
        if (File.Temp_Entry != nullptr) File.Temp_Entry->Name = longer;
      }
    }
    // A folder gone since the open leaves the name absolute, as it was.
    File.Name_Resolved = true;
  }
  return File.Name;
}

Buffering Buffering_Of(File_Type File) {
  Check_File_Open(File);
  Global_Lock_Guard lock;
  return File.Record()->Buffer_Mode;
}

}  // namespace vesk::textio
