// The three standard channels: set up by Create_Standard_Channels or by the
// first use of the current output or of a standard channel, and finalized at
// the exit of a program that does not finalize them itself.
#include <vesk/runtime/failure.hpp>

#include "runtime/global_lock.hpp"
#include "textio/channel/file_layer.hpp"

namespace vesk::textio {

using namespace detail;

namespace detail {
constinit std::atomic<bool> Set_Up_Settled{false};
constinit std::atomic<bool> Finalize_Called{false};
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

// Under the global lock, before the set-up is settled: until then no other
// thread has any business with the standard records.
void Build_Standard_Channels() {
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
  Standard_Built = true;
}

// A program that never finalizes the layer still gets its unfinished lines
// ended and its channels closed when it exits. Constructed before the
// program's own static objects, it is destroyed after them, so that their
// destructors may still write.
class Finalize_At_Exit {
 public:
  constexpr Finalize_At_Exit() noexcept = default;
  Finalize_At_Exit(const Finalize_At_Exit&) = delete;
  Finalize_At_Exit& operator=(const Finalize_At_Exit&) = delete;
  ~Finalize_At_Exit() {
    // A program that finalized the layer itself, successfully or not, has
    // had its shutdown.
    if (Finalize_Called.load(std::memory_order_relaxed)) return;
    try {
      Finalize();
    } catch (const Failure&) {
      // The exit status is already chosen and nothing is left to tell.
    }
  }
};
[[gnu::init_priority(101)]] Finalize_At_Exit At_Exit;

}  // namespace

namespace detail {

void Set_Up_On_First_Use() noexcept {
  Global_Lock_Guard lock;
  if (Set_Up_Settled.load(std::memory_order_relaxed)) return;
  Build_Standard_Channels();
  // A stream that cannot be made unbuffered keeps its buffering: its bytes
  // still come out, at the latest when the exit flushes it.
  if (std::setvbuf(stdout, nullptr, _IONBF, 0) == 0)
    Standard_Out.Record()->Buffer_Mode = Buffering::NONE;
  if (std::setvbuf(stderr, nullptr, _IONBF, 0) == 0)
    Standard_Err.Record()->Buffer_Mode = Buffering::NONE;
  Set_Up_Settled.store(true, std::memory_order_release);
}

}  // namespace detail

void Create_Standard_Channels() {
  Global_Lock_Guard lock;
  if (Standard_Built) return;
  Build_Standard_Channels();
  Set_Up_Settled.store(true, std::memory_order_release);
  for (File_Type f : {Standard_Out, Standard_Err}) {
    Make_Unbuffered(*f.Record());
    f.Record()->Buffer_Mode = Buffering::NONE;
  }
}

}  // namespace vesk::textio
