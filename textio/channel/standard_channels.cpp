// The three standard channels: set up by Create_Standard_Channels or by the
// first use of the current output or of a standard channel, and finalized at
// the exit of a program that does not finalize them itself.
#include <cstdio>
#include <cstdlib>
#include <vesk/runtime/failure.hpp>

#include "runtime/global_lock.hpp"
#include "textio/channel/close_report.hpp"
#include "textio/channel/file_layer.hpp"
#include "textio/channel/platform/file_system.hpp"

namespace vesk::textio {

using namespace detail;

namespace detail {
constinit std::atomic<bool> Set_Up_Settled{false};
constinit std::atomic<bool> Finalize_Called{false};
constinit std::atomic<bool> Standard_Output_Buffered{false};

void Flush_Standard_Output() noexcept {
  std::fflush(stdout);
}
}  // namespace detail

namespace {

// Under the global lock: the records are built once per run.
bool Standard_Built = false;

void Fill_Standard(File_Type File, std::FILE* Stream, const char* Name, File_Mode Mode) {
  Text_AFCB& f = *File.Record();
  f.Stream = Stream;
  f.Name = Name;
  f.Form = "";
  f.Mode = Mode;
  f.Is_Regular_File = Is_Regular_Stream(Stream);
  f.Is_Temporary = false;
  f.Is_Standard_Channel = true;
  f.Is_Text_Mode = true;
  f.Access_Kind = 'T';
  f.Self_Handle = File;
}

// The one set-up of the three channels, on first use or by
// Create_Standard_Channels. Under the global lock, before the set-up is
// settled: until then no other thread has any business with the standard
// records or streams. Standard error is made unbuffered; standard output too
// when Unbuffered_Output is set, else it keeps the C library's buffering (a
// line at a time on a terminal, full otherwise), as printf has it. False when
// the C library refuses to make a stream unbuffered; it keeps its buffering.
bool Set_Up_Standard_Channels(bool Unbuffered_Output) {
  for (File_Type f : {Standard_In, Standard_Out, Standard_Err}) *f.Record() = Text_AFCB{};
  Current_In.store(Standard_In, std::memory_order_relaxed);
  Current_Out.store(Standard_Out, std::memory_order_relaxed);
  Current_Err.store(Standard_Err, std::memory_order_relaxed);

  Fill_Standard(Standard_Err, stderr, "*stderr", File_Mode::OUT_FILE);
  Fill_Standard(Standard_In, stdin, "*stdin", File_Mode::IN_FILE);
  Fill_Standard(Standard_Out, stdout, "*stdout", File_Mode::OUT_FILE);

  // Chained in this order, the chain reads standard error first.
  Chain_File(*Standard_In.Record());
  Chain_File(*Standard_Out.Record());
  Chain_File(*Standard_Err.Record());

  // Before anything is written to them, as setvbuf must be.
  bool unbuffered = true;
  Standard_Out.Record()->Buffer_Mode = Is_Terminal(stdout) ? Buffering::LINE : Buffering::FULL;
  for (File_Type f : {Standard_Out, Standard_Err}) {
    if (f == Standard_Out && !Unbuffered_Output) continue;
    if (std::setvbuf(f.Record()->Stream, nullptr, _IONBF, 0) == 0) {
      f.Record()->Buffer_Mode = Buffering::NONE;
    } else {
      unbuffered = false;
    }
  }
  Standard_Output_Buffered.store(Standard_Out.Record()->Buffer_Mode != Buffering::NONE,
                                 std::memory_order_relaxed);
  Standard_Built = true;
  // Last: a thread that sees the set-up settled finds the records whole.
  Set_Up_Settled.store(true, std::memory_order_release);
  return unbuffered;
}

// A program that never finalizes the layer still gets its unfinished lines
// ended, its channels closed and its temporary files deleted when it exits.
// Constructed before the program's own static objects, it is destroyed after
// them, so that their destructors may still write.
class Finalize_At_Exit {
 public:
  constexpr Finalize_At_Exit() noexcept = default;
  Finalize_At_Exit(const Finalize_At_Exit&) = delete;
  Finalize_At_Exit& operator=(const Finalize_At_Exit&) = delete;
  ~Finalize_At_Exit() {
    // A program that finalized the layer itself, successfully or not, has
    // had its shutdown.
    if (Finalize_Called.load(std::memory_order_relaxed)) return;
    First_Close_Failure first;
    Close_All(first);
    if (!first.Raised) return;
    Report_Close_Failure(*first.Raised, first.Name->View());
    // An exit handler cannot change the status that main returned or exit()
    // was given, and the failure must not pass as a success: the process
    // ends here with status 1. What exit() would still flush goes out first;
    // the exit handlers that would have run after this one are skipped.
    std::fflush(nullptr);
    std::_Exit(1);
  }
};
[[gnu::init_priority(101)]] Finalize_At_Exit At_Exit;

}  // namespace

namespace detail {

void Set_Up_On_First_Use() noexcept {
  Global_Lock_Guard lock;
  if (Set_Up_Settled.load(std::memory_order_relaxed)) return;
  // A stream that cannot be made unbuffered keeps its buffering: its bytes
  // still come out, at the latest when the exit flushes it.
  Set_Up_Standard_Channels(false);
}

}  // namespace detail

void Create_Standard_Channels() {
  Global_Lock_Guard lock;
  if (Standard_Built) return;
  if (!Set_Up_Standard_Channels(true))
    Raise_At(Failure_Kind::USE_ERROR, Failure_Reason{"buffering cannot be set"});
}

}  // namespace vesk::textio
