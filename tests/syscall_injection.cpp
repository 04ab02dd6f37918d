#include "tests/syscall_injection.hpp"

#include <sched.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <stdexcept>

namespace vesk::test {
namespace {

[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// ---- Where a system call sits in the registers: the one part that differs
// between architectures.
#if defined(__x86_64__)

// The number is in orig_rax (rax holds -ENOSYS at the entry and the result
// at the exit), the arguments in rdi, rsi, rdx, r10, r8, r9. A number of -1
// makes the kernel skip the call.
class Call_Registers {
 public:
  explicit Call_Registers(pid_t pid) : Pid(pid) {
    if (ptrace(PTRACE_GETREGS, Pid, nullptr, &Regs) != 0) Fail("PTRACE_GETREGS");
  }
  long Number() const { return static_cast<long>(Regs.orig_rax); }
  unsigned long Argument(int i) const { return Regs.*Slots[i]; }
  long Result() const { return static_cast<long>(Regs.rax); }

  void Set_Argument(int i, unsigned long value) {
    Regs.*Slots[i] = value;
    Store();
  }
  void Set_Result(long value) {
    Regs.rax = static_cast<unsigned long long>(value);
    Store();
  }
  void Skip() {
    Regs.orig_rax = static_cast<unsigned long long>(-1);
    Store();
  }

 private:
  static constexpr unsigned long long user_regs_struct::*Slots[] = {
      &user_regs_struct::rdi, &user_regs_struct::rsi, &user_regs_struct::rdx,
      &user_regs_struct::r10, &user_regs_struct::r8,  &user_regs_struct::r9};

  void Store() {
    if (ptrace(PTRACE_SETREGS, Pid, nullptr, &Regs) != 0) Fail("PTRACE_SETREGS");
  }

  pid_t Pid;
  user_regs_struct Regs{};
};

#else
#error "system-call injection knows the registers of x86_64 only"
#endif

// ---- The child's memory, a word at a time: process_vm_readv may be barred
// in a container where tracing is allowed.

std::string Read_Memory(pid_t pid, unsigned long address, std::size_t size) {
  constexpr std::size_t word = sizeof(long);
  std::string bytes;
  bytes.reserve(size);
  for (unsigned long at = address - address % word; bytes.size() < size; at += word) {
    errno = 0;
    long value = ptrace(PTRACE_PEEKDATA, pid, at, nullptr);
    if (errno != 0) Fail("PTRACE_PEEKDATA");
    char chunk[word];
    std::memcpy(chunk, &value, word);
    std::size_t from = at < address ? address - at : 0;
    bytes.append(chunk + from, std::min(word - from, size - bytes.size()));
  }
  return bytes;
}

void Write_Word(pid_t pid, unsigned long address, unsigned long value) {
  if (ptrace(PTRACE_POKEDATA, pid, address, value) != 0) Fail("PTRACE_POKEDATA");
}

std::vector<iovec> Read_Vectors(pid_t pid, unsigned long address, unsigned long count) {
  std::vector<iovec> vectors(std::min<unsigned long>(count, IOV_MAX));
  std::string bytes = Read_Memory(pid, address, vectors.size() * sizeof(iovec));
  std::memcpy(vectors.data(), bytes.data(), bytes.size());
  return vectors;
}

// ---- The tracer.

constexpr int Untraceable_Exit = 126;

// Tracer and child take turns at every stop; on one processor each hands
// over to the other at once, while across processors each turn waits for a
// wake-up, which makes a run many times slower. Holds the calling thread on
// one processor for its lifetime; a child forked meanwhile inherits that.
class One_Processor {
 public:
  One_Processor() {
    int processor = sched_getcpu();
    if (processor < 0 || sched_getaffinity(0, sizeof Previous, &Previous) != 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    Held = sched_setaffinity(0, sizeof one, &one) == 0;
  }
  ~One_Processor() {
    if (Held) sched_setaffinity(0, sizeof Previous, &Previous);
  }
  One_Processor(const One_Processor&) = delete;
  One_Processor& operator=(const One_Processor&) = delete;

 private:
  cpu_set_t Previous;
  bool Held = false;
};

class Tracer final : public Child_Supervisor {
 public:
  explicit Tracer(const Injection_Plan& plan) : Plan(plan) {}

  void Before_Exec() noexcept override {
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(Untraceable_Exit);
    // Waits here for the tracer's options, so that it sees the exec.
    raise(SIGSTOP);
  }

  int Await(pid_t child) override {
    Child = child;
    int status = Wait();
    if (!WIFSTOPPED(status)) {
      throw std::runtime_error(WIFEXITED(status) && WEXITSTATUS(status) == Untraceable_Exit
                                   ? "the child cannot be traced (PTRACE_TRACEME refused)"
                                   : "the child ended before its program started");
    }
    long options = PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC;
    if (ptrace(PTRACE_SETOPTIONS, Child, nullptr, options) != 0) Fail("PTRACE_SETOPTIONS");
    int signal = 0;  // the start's SIGSTOP is not passed on
    for (;;) {
      if (ptrace(PTRACE_SYSCALL, Child, nullptr, signal) != 0) Fail("PTRACE_SYSCALL");
      signal = 0;
      status = Wait();
      if (WIFEXITED(status) || WIFSIGNALED(status)) return status;
      if (!WIFSTOPPED(status)) continue;
      int stop = WSTOPSIG(status);
      if (stop == (SIGTRAP | 0x80)) {
        // Entries and exits alternate; exec's event comes between the two
        // stops of its call, and the calls before it are the start's own.
        In_Call = !In_Call;
        if (Started) In_Call ? Entry() : Exit();
      } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXEC << 8))) {
        Started = true;
      } else {
        // A signal for the program goes on to it; a group stop (no signal
        // information) just resumes.
        siginfo_t info;
        if (ptrace(PTRACE_GETSIGINFO, Child, nullptr, &info) == 0) signal = stop;
      }
    }
  }

  Traced_Result Result;

 private:
  enum class Watched { None, Write, Writev, Brk, Mmap };

  // The watched call between its entry and its exit.
  struct Call_In_Progress {
    Watched What = Watched::None;
    int Error = 0;  // the injected failure, if any
    bool Cut = false;
    unsigned long Buffer = 0;  // write: the bytes; writev: the vectors
    unsigned long Count = 0;
    // An argument changed for the call: the program's code may still hold
    // its variable in that register afterwards, so it gets it back.
    int Changed_Argument = -1;
    unsigned long Original_Argument = 0;
    unsigned long Restore_Address = 0;  // a vector length shortened for the call
    unsigned long Restore_Length = 0;
  };

  int Wait() {
    int status = 0;
    while (waitpid(Child, &status, __WALL) < 0) {
      if (errno != EINTR) Fail("waitpid");
    }
    return status;
  }

  bool Allocation_Fails(int call) const {
    return Plan.Kind == Injection_Kind::Allocation_Failure &&
           (call == Plan.Call || (Plan.Persistent && call > Plan.Call));
  }

  unsigned long Cut_Length(unsigned long count) const {
    return Plan.Cut == Short_Length::One_Byte ? 1 : (count + 1) / 2;
  }

  void Entry() {
    Call_Registers regs(Child);
    Now = {};
    long number = regs.Number();
    if (number == SYS_sigaltstack) Result.Reached_Program = true;
    if ((number == SYS_write || number == SYS_writev) && regs.Argument(0) == 1) {
      Now.What = number == SYS_write ? Watched::Write : Watched::Writev;
      Now.Buffer = regs.Argument(1);
      Now.Count = regs.Argument(2);
      int call = static_cast<int>(Result.Stdout_Writes.size()) + 1;
      if (Plan.Kind == Injection_Kind::Write_Error && call == Plan.Call) {
        Now.Error = Plan.Error;
        regs.Skip();
      } else if (Plan.Kind == Injection_Kind::Short_Write &&
                 (Plan.Call == 0 || call == Plan.Call)) {
        Now.What == Watched::Write ? Cut_Write(regs) : Cut_Writev(regs);
      }
    } else if (number == SYS_brk) {
      Now.What = Watched::Brk;
      unsigned long wanted = regs.Argument(0);
      // brk(0) only reads the break; the start reads it before growing it.
      bool grows = wanted != 0 && (Break == 0 || wanted > Break);
      if (grows && Allocation_Fails(++Result.Allocation_Calls)) {
        // A refused brk returns the break unchanged, which is what brk(0) returns.
        Change_Argument(regs, 0, 0);
        ++Result.Injected_Calls;
      }
    } else if (number == SYS_mmap && (regs.Argument(3) & MAP_ANONYMOUS) != 0) {
      if (Allocation_Fails(++Result.Allocation_Calls)) {
        Now.What = Watched::Mmap;
        Now.Error = ENOMEM;
        regs.Skip();
      }
    }
    if (Now.Error != 0) ++Result.Injected_Calls;
  }

  void Change_Argument(Call_Registers& regs, int i, unsigned long value) {
    Now.Changed_Argument = i;
    Now.Original_Argument = regs.Argument(i);
    regs.Set_Argument(i, value);
  }

  void Cut_Write(Call_Registers& regs) {
    unsigned long length = Cut_Length(Now.Count);
    if (length >= Now.Count) return;
    Change_Argument(regs, 2, length);
    Now.Cut = true;
    ++Result.Injected_Calls;
  }

  // Fewer vectors, the last one shortened in place for the call and given
  // back its length at the exit.
  void Cut_Writev(Call_Registers& regs) {
    std::vector<iovec> vectors = Read_Vectors(Child, Now.Buffer, Now.Count);
    unsigned long total = 0;
    for (const iovec& v : vectors) total += v.iov_len;
    unsigned long length = Cut_Length(total);
    if (length >= total) return;
    unsigned long before = 0;
    std::size_t i = 0;
    while (before + vectors[i].iov_len < length) before += vectors[i++].iov_len;
    if (before + vectors[i].iov_len > length) {
      Now.Restore_Address = Now.Buffer + i * sizeof(iovec) + offsetof(iovec, iov_len);
      Now.Restore_Length = vectors[i].iov_len;
      Write_Word(Child, Now.Restore_Address, length - before);
    }
    Change_Argument(regs, 2, i + 1);
    Now.Cut = true;
    ++Result.Injected_Calls;
  }

  void Exit() {
    if (Now.What == Watched::None) return;
    Call_Registers regs(Child);
    if (Now.Error != 0) regs.Set_Result(-Now.Error);
    if (Now.Changed_Argument >= 0) regs.Set_Argument(Now.Changed_Argument, Now.Original_Argument);
    long result = regs.Result();
    if (Now.What == Watched::Brk) {
      Break = static_cast<unsigned long>(result);
    } else if (Now.What == Watched::Write || Now.What == Watched::Writev) {
      Stdout_Write write{"", result, Now.Error != 0 || Now.Cut};
      if (result > 0) write.Written = Written_Bytes(static_cast<std::size_t>(result));
      Result.Stdout_Writes.push_back(std::move(write));
      if (Now.Restore_Address != 0) Write_Word(Child, Now.Restore_Address, Now.Restore_Length);
    }
    Now = {};
  }

  std::string Written_Bytes(std::size_t size) const {
    if (Now.What == Watched::Write) return Read_Memory(Child, Now.Buffer, size);
    std::string bytes;
    for (const iovec& v : Read_Vectors(Child, Now.Buffer, Now.Count)) {
      if (bytes.size() == size) break;
      std::size_t n = std::min(v.iov_len, size - bytes.size());
      if (n != 0) bytes += Read_Memory(Child, reinterpret_cast<unsigned long>(v.iov_base), n);
    }
    return bytes;
  }

  const Injection_Plan Plan;
  const One_Processor Processor;
  pid_t Child = -1;
  bool Started = false;
  bool In_Call = false;
  unsigned long Break = 0;  // as the last brk returned it; 0 until then
  Call_In_Progress Now;
};

}  // namespace

Injection_Plan Failing_Write(int call, int error) {
  return {Injection_Kind::Write_Error, call, error, Short_Length::One_Byte, false};
}

Injection_Plan Short_Writes(Short_Length cut, int call) {
  return {Injection_Kind::Short_Write, call, 0, cut, false};
}

Injection_Plan Failing_Allocation(int call, bool persistent) {
  return {Injection_Kind::Allocation_Failure, call, 0, Short_Length::One_Byte, persistent};
}

Traced_Result Run_Traced(const std::string& path, const Injection_Plan& plan,
                         const Child_Options& options) {
  Tracer tracer(plan);
  Child_Result child = Run_Child(path, options, tracer);
  tracer.Result.Child = std::move(child);
  return std::move(tracer.Result);
}

}  // namespace vesk::test
