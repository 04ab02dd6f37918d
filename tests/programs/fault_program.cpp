// fault_program MODE: processor faults.
//   null-read, recursion, divide   the fault is left unhandled
//   null-read-handled, divide-handled, recursion-handled
//               the program takes the failure, writes its name and message
//               to standard output, and does so twice to see that the
//               handler stays in force
//   after-run   a null read after the run has returned
#include <string_view>

#include "app/lifecycle.hpp"
#include "runtime/failure.hpp"
#include "textio/channel.hpp"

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
int (*volatile Recurse_Call)(int) = Recurse;

void Fault(std::string_view what) {
  if (what == "null-read") Sink = Read_Through_Call(Null);
  if (what == "divide") Sink = Divide_Call(1, Zero);
  if (what == "recursion") Sink = Recurse_Call(0);
}

void Body() {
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
