// fault_program MODE: processor faults.
//   null-read, recursion, recursion-large (frames of several pages), divide,
//   overflow, overflow-long (the minimum value by -1), privileged (x86)
//               the fault is left unhandled
//   null-read-handled, divide-handled, recursion-handled, overflow-handled,
//   recursion-large-handled
//               the program takes the failure, writes its name and message
//               to standard output, and does so twice to see that the
//               handler stays in force
//   bad-string  a string from unreadable memory put to a buffered channel, so
//               the fault comes inside the C library's copy into the buffer
//   after-run   a null read after the run has returned
//   bad-string-shared  bad-string taken by the program while a second thread
//               has run, so the channel's lock is taken; then another thread
//               tries the channel's stream and writes "free" or "held"
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#include <climits>
#include <cstdio>
#include <string_view>
#include <thread>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/channel.hpp>

#include "app/lifecycle.hpp"

namespace {

std::string_view Mode;
volatile int Zero = 0;
volatile bool Stop = false;
int* volatile Null = nullptr;
volatile int Sink;  // keeps the faulting calls from being dropped as unused

// Each fault sits in a function of its own with nothing to clean up, so that
// the failure thrown at the faulting instruction unwinds through it with any
// compiler.
[[gnu::noinline]] int Read_Through(int* p) {
  return *p;
}

[[gnu::noinline]] int Divide(int a, int b) {
  return a / b;
}

[[gnu::noinline]] long long Divide_Long(long long a, long long b) {
  return a / b;
}

#if defined(__x86_64__) || defined(__i386__)
// Not allowed outside the kernel; Linux reports it as a general access fault.
[[gnu::noinline]] int Halt(int) {
  asm volatile("hlt");
  return 0;
}
#endif

[[gnu::noinline]] int Recurse(int depth) {
  volatile char frame[64];
  frame[0] = static_cast<char>(depth);
  if (Stop) return frame[0];
  return Recurse(depth + 1) + frame[0];
}

// Called through volatile pointers: a compiler that sees that a callee cannot
// throw by its own rules leaves the call outside the caller's handler, and
// may fold a division whose dividend it knows.
int (*volatile Read_Through_Call)(int*) = Read_Through;
int (*volatile Divide_Call)(int, int) = Divide;
long long (*volatile Divide_Long_Call)(long long, long long) = Divide_Long;
volatile int Minus_One = -1;
int (*volatile Recurse_Call)(int) = Recurse;

// Frames of several pages, touched at their far end.
[[gnu::noinline]] int Recurse_Large(int depth) {
  volatile char frame[5 * 4096 + 100];
  frame[0] = static_cast<char>(depth);
  if (Stop) return frame[0];
  return Recurse_Large(depth + 1) + frame[0];
}
int (*volatile Recurse_Large_Call)(int) = Recurse_Large;

#ifdef _WIN32
constexpr const char* Null_Device = "NUL";
#else
constexpr const char* Null_Device = "/dev/null";
#endif

// A buffered channel on the null device, opened once and kept.
std::FILE* Buffered_Stream = nullptr;
vesk::textio::File_Type Buffered_Channel() {
  static vesk::textio::File_Type channel = [] {
    Buffered_Stream = std::fopen(Null_Device, "w");
    std::setvbuf(Buffered_Stream, nullptr, _IOFBF, 4096);
    return vesk::textio::Open_Stream_Channel(Buffered_Stream, vesk::textio::File_Mode::OUT_FILE);
  }();
  return channel;
}

// Two pages that cannot be read, so the fault is no stack overflow.
void Put_Unreadable_String() {
#ifdef _WIN32
  void* pages = VirtualAlloc(nullptr, 8192, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
#else
  void* pages = mmap(nullptr, 8192, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
#endif
  vesk::textio::Put(Buffered_Channel(), std::string_view(static_cast<const char*>(pages), 100));
}

void Fault(std::string_view what) {
  if (what == "null-read") Sink = Read_Through_Call(Null);
  if (what == "bad-string") Put_Unreadable_String();
  if (what == "divide") Sink = Divide_Call(1, Zero);
  // The quotient does not fit: an overflow, not a division by zero.
  if (what == "overflow") Sink = Divide_Call(INT_MIN, Minus_One);
  if (what == "overflow-long") Sink = static_cast<int>(Divide_Long_Call(LLONG_MIN, Minus_One));
#if defined(__x86_64__) || defined(__i386__)
  if (what == "privileged") Sink = Halt(0);
#endif
  if (what == "recursion") Sink = Recurse_Call(0);
  if (what == "recursion-large") Sink = Recurse_Large_Call(0);
}

#if !defined(_WIN32)
void Shared_Bad_String() {
  // Once a second thread has run, channel operations take their lock.
  std::thread([] {}).join();
  try {
    Put_Unreadable_String();
  } catch (const vesk::Failure& failure) {
    vesk::textio::Put_Line(vesk::Full_Name(failure.Kind()));
  }
  bool free = false;
  std::thread([&free] {
    free = ftrylockfile(Buffered_Stream) == 0;
    if (free) funlockfile(Buffered_Stream);
  }).join();
  vesk::textio::Put_Line(free ? "free" : "held");
}
#endif

void Body() {
#if !defined(_WIN32)
  if (Mode == "bad-string-shared") return Shared_Bad_String();
#endif
  constexpr std::string_view handled = "-handled";
  if (!Mode.ends_with(handled)) return Fault(Mode);
  for (int round = 0; round < 2; ++round) {
    try {
      Fault(Mode.substr(0, Mode.size() - handled.size()));
    } catch (const vesk::Failure& failure) {
      vesk::textio::Put(vesk::Full_Name(failure.Kind()));
      vesk::textio::Put(" : ");
      vesk::textio::Put(failure.Message());
      vesk::textio::New_Line();
    }
  }
}

void Nothing() {}

}  // namespace

int main(int argc, char** argv, char** envp) {
  if (argc < 2) return 2;
  Mode = argv[1];
  if (Mode == "after-run") {
    vesk::app::Run(argc, argv, envp, Nothing);
    return Read_Through_Call(Null);
  }
  return vesk::app::Run(argc, argv, envp, Body);
}
