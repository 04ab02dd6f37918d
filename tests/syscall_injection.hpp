// Runs a program as a traced child and makes chosen system calls fail or
// come up short, the way a full disk, a broken device or an exhausted
// machine would, without changing how the program is linked or started.
// Linux x86_64 only, for now.
#pragma once

#include <string>
#include <vector>

#include "tests/child_process.hpp"

namespace vesk::test {

enum class Injection_Kind {
  None,
  Write_Error,         // the Call-th write to descriptor 1 fails with Error
  Short_Write,         // writes to descriptor 1 are cut to Cut
  Allocation_Failure,  // the Call-th allocation call fails (and every later one if Persistent)
};

enum class Short_Length {
  One_Byte,
  Half,  // half the count, rounded up: never 0, which would not be a short write
};

// Calls are counted from 1 among the calls of their own kind, from the
// program's start (after exec).
struct Injection_Plan {
  Injection_Kind Kind = Injection_Kind::None;
  int Call = 0;  // 0 for a short write: every write
  int Error = 0;
  Short_Length Cut = Short_Length::One_Byte;
  bool Persistent = false;
};

Injection_Plan Failing_Write(int call, int error);
Injection_Plan Short_Writes(Short_Length cut, int call = 0);
Injection_Plan Failing_Allocation(int call, bool persistent);

// write(2) and writev(2) to descriptor 1.
struct Stdout_Write {
  std::string Written;  // the bytes the call wrote, as many as it returned
  long Result = 0;      // what the program saw: a count or -errno
  bool Injected = false;
};

struct Traced_Result {
  Child_Result Child;
  std::vector<Stdout_Write> Stdout_Writes;
  // brk calls that grow the break and mmap calls with MAP_ANONYMOUS.
  int Allocation_Calls = 0;
  int Injected_Calls = 0;  // how many calls the plan changed
  // Whether the program's own code ran: its first system call (sigaltstack,
  // the fault handlers' stack) was made. Until then the C library is starting.
  bool Reached_Program = false;
};

// Throws std::runtime_error when the child cannot be traced.
Traced_Result Run_Traced(const std::string& path, const Injection_Plan& plan,
                         const Child_Options& options = {});

}  // namespace vesk::test
