#include "app/fault_signals.hpp"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>

namespace vesk::app {
namespace {

constexpr std::string_view Access_Violation = "EXCEPTION_ACCESS_VIOLATION";
constexpr std::string_view Stack_Overflow = "stack overflow (or erroneous memory access)";

// Matches every si_code that the kernel gives a fault.
constexpr int Any_Fault_Code = INT_MIN;

using detail::Instruction_Fault;
// In the instruction column: whatever the instruction was.
constexpr Instruction_Fault Any_Instruction = Instruction_Fault::Unknown;

struct Fault_Row {
  int Signal;
  int Code;
  Instruction_Fault Instruction;
  Failure_Kind Kind;
  std::string_view Message;
};

// First match wins. The access-violation rows turn into a stack overflow when
// the address looks like one (Translate_Fault). Linux reports a privileged
// instruction as a general access fault, and a quotient that overflows as a
// division by zero: the instruction tells them apart.
constexpr Fault_Row Fault_Table[] = {
    {SIGSEGV, SI_KERNEL, Instruction_Fault::Privileged, Failure_Kind::PROGRAM_ERROR,
     "EXCEPTION_PRIV_INSTRUCTION"},
    {SIGSEGV, Any_Fault_Code, Any_Instruction, Failure_Kind::PROGRAM_ERROR, Access_Violation},
    {SIGBUS, BUS_ADRALN, Any_Instruction, Failure_Kind::CONSTRAINT_ERROR,
     "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {SIGBUS, Any_Fault_Code, Any_Instruction, Failure_Kind::PROGRAM_ERROR, Access_Violation},
    {SIGFPE, FPE_INTDIV, Instruction_Fault::Divide_Overflow, Failure_Kind::CONSTRAINT_ERROR,
     "EXCEPTION_INT_OVERFLOW"},
    {SIGFPE, FPE_INTDIV, Any_Instruction, Failure_Kind::CONSTRAINT_ERROR,
     "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {SIGFPE, FPE_INTOVF, Any_Instruction, Failure_Kind::CONSTRAINT_ERROR, "EXCEPTION_INT_OVERFLOW"},
    {SIGILL, ILL_PRVOPC, Any_Instruction, Failure_Kind::PROGRAM_ERROR,
     "EXCEPTION_PRIV_INSTRUCTION"},
    {SIGTRAP, TRAP_TRACE, Any_Instruction, Failure_Kind::PROGRAM_ERROR, "EXCEPTION_SINGLE_STEP"},
};

constexpr int Handled_Signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};
constexpr bool Table_Uses_Only_Handled_Signals() {
  for (const Fault_Row& row : Fault_Table) {
    bool found = false;
    for (int signal : Handled_Signals) found = found || signal == row.Signal;
    if (!found) return false;
  }
  return true;
}
static_assert(Table_Uses_Only_Handled_Signals());

constexpr std::size_t Handled_Count = std::size(Handled_Signals);

// A write past the file-size limit or into a pipe without a reader then
// fails like any other write, instead of ending the process unreported.
constexpr int Ignored_Signals[] = {SIGPIPE, SIGXFSZ};
constexpr std::size_t Ignored_Count = std::size(Ignored_Signals);

struct sigaction Previous_Actions[Handled_Count];
struct sigaction Previous_Ignored_Actions[Ignored_Count];
stack_t Previous_Stack;
bool Installed = false;

// The handler runs here, so that a fault from a stack overflow still has
// room; static, since the heap may be what is exhausted. Big enough for the
// handler and the unwinder's search for a handler, also when sanitized.
alignas(64) char Signal_Stack[128 * 1024];

bool Readable_By_Pipe(const void* address) noexcept {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  // The raw system call: a library wrapper might look at the bytes first.
  bool readable = syscall(SYS_write, ends[1], address, 1) == 1;
  close(ends[0]);
  close(ends[1]);
  return readable;
}

}  // namespace

namespace detail {

bool Is_Sent_By_Process(int code) noexcept {
  // kill, sigqueue, tgkill and the like give a code of 0 or below.
  return code <= 0;
}

bool Is_Readable(const void* address) noexcept {
  char byte;
  iovec local{&byte, 1};
  iovec remote{const_cast<void*>(address), 1};
  if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == 1) return true;
  if (errno == EFAULT) return false;
  // The call may be barred (seccomp in a container); the kernel also reports
  // EFAULT for a write() from an address that cannot be read.
  return Readable_By_Pipe(address);
}

Fault_Failure Translate_Fault(int signal, int code, const void* address,
                              Instruction_Fault instruction) noexcept {
  for (const Fault_Row& row : Fault_Table) {
    bool code_matches = row.Code == Any_Fault_Code ? !Is_Sent_By_Process(code) : row.Code == code;
    bool instruction_matches = row.Instruction == Any_Instruction || row.Instruction == instruction;
    if (row.Signal != signal || !code_matches || !instruction_matches) continue;
    if (row.Message == Access_Violation) {
      // A push or call just below the stack's end: aligned, and the stack
      // itself is readable a page above.
      auto at = reinterpret_cast<std::uintptr_t>(address);
      if (at % 4 == 0 && at <= UINTPTR_MAX - 4096 &&
          Is_Readable(reinterpret_cast<const void*>(at + 4096))) {
        return {Failure_Kind::STORAGE_ERROR, Stack_Overflow};
      }
    }
    return {row.Kind, row.Message};
  }
  return {Failure_Kind::PROGRAM_ERROR, "unhandled signal"};
}

}  // namespace detail

void SEH_Error_Handler(int signal, siginfo_t* info, void* context) {
  if (detail::Is_Sent_By_Process(info->si_code)) {
    // Not a fault of the instruction it interrupted, which may be in the C
    // library or in code that cannot throw: end as the signal ends any
    // process, writing nothing more.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigaction(signal, &fallback, nullptr);
    raise(signal);
    return;
  }
  detail::Fault_Failure failure = detail::Translate_Fault(
      signal, info->si_code, info->si_addr, detail::Classify_Faulting_Instruction(*info, context));
  Raise_From_Signal_Handler(failure.Kind, failure.Message);
}

void Raise_From_Signal_Handler(Failure_Kind kind, std::string_view message) {
  // Thrown from the handler of a synchronous signal, the exception unwinds
  // through the signal frame to the faulting instruction's handler.
  Raise(kind, message);
}

void Install_Fault_Handlers() noexcept {
  if (Installed) return;
  stack_t stack{};
  stack.ss_sp = Signal_Stack;
  stack.ss_size = sizeof Signal_Stack;
  sigaltstack(&stack, &Previous_Stack);

  // Value-initialized, so sa_mask is already the empty set (all bits clear).
  struct sigaction action {};
  action.sa_sigaction = SEH_Error_Handler;
  // SA_NODEFER: the handler is left by a throw, which does not restore the
  // signal mask, so the signal must not be blocked while it runs.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  for (std::size_t i = 0; i < Handled_Count; ++i) {
    sigaction(Handled_Signals[i], &action, &Previous_Actions[i]);
  }

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  for (std::size_t i = 0; i < Ignored_Count; ++i) {
    sigaction(Ignored_Signals[i], &ignore, &Previous_Ignored_Actions[i]);
  }
  Installed = true;
}

void Restore_Fault_Handlers() noexcept {
  if (!Installed) return;
  for (std::size_t i = 0; i < Ignored_Count; ++i) {
    sigaction(Ignored_Signals[i], &Previous_Ignored_Actions[i], nullptr);
  }
  for (std::size_t i = 0; i < Handled_Count; ++i) {
    sigaction(Handled_Signals[i], &Previous_Actions[i], nullptr);
  }
  sigaltstack(&Previous_Stack, nullptr);
  Installed = false;
}

}  // namespace vesk::app
