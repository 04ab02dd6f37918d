#include "app/faults/posix_signals.hpp"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>

namespace vesk::app {
namespace {

// Matches every si_code that the kernel gives a fault.
constexpr int Any_Fault_Code = INT_MIN;

using detail::Fault_Code;
using detail::Instruction_Fault;
// In the instruction column: whatever the instruction was.
constexpr Instruction_Fault Any_Instruction = Instruction_Fault::Unknown;

struct Signal_Row {
  int Signal;
  int Code;
  Instruction_Fault Instruction;
  Fault_Code Fault;
};

// First match wins; a signal that matches no row is no fault of the table.
// Linux reports a privileged instruction as a general access fault, and a
// quotient that overflows as a division by zero: the instruction tells them
// apart.
constexpr Signal_Row Signal_Table[] = {
    {SIGSEGV, SI_KERNEL, Instruction_Fault::Privileged, Fault_Code::Priv_Instruction},
    {SIGSEGV, Any_Fault_Code, Any_Instruction, Fault_Code::Access_Violation},
    {SIGBUS, BUS_ADRALN, Any_Instruction, Fault_Code::Datatype_Misalignment},
    {SIGBUS, Any_Fault_Code, Any_Instruction, Fault_Code::Access_Violation},
    {SIGFPE, FPE_INTDIV, Instruction_Fault::Divide_Overflow, Fault_Code::Int_Overflow},
    {SIGFPE, FPE_INTDIV, Any_Instruction, Fault_Code::Int_Divide_By_Zero},
    {SIGFPE, FPE_INTOVF, Any_Instruction, Fault_Code::Int_Overflow},
    {SIGILL, ILL_PRVOPC, Any_Instruction, Fault_Code::Priv_Instruction},
    {SIGTRAP, TRAP_TRACE, Any_Instruction, Fault_Code::Single_Step},
};

constexpr int Handled_Signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};
constexpr bool Table_Uses_Only_Handled_Signals() {
  for (const Signal_Row& row : Signal_Table) {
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
  Fault_Code fault = Fault_Code::Other;
  for (const Signal_Row& row : Signal_Table) {
    bool code_matches = row.Code == Any_Fault_Code ? !Is_Sent_By_Process(code) : row.Code == code;
    bool instruction_matches = row.Instruction == Any_Instruction || row.Instruction == instruction;
    if (row.Signal == signal && code_matches && instruction_matches) {
      fault = row.Fault;
      break;
    }
  }
  return Translate_Fault_Code(fault, address);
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
      signal, info->si_code, info->si_addr, detail::Classify_Faulting_Instruction(info, context));
  // Thrown from the handler of a synchronous signal, the exception unwinds
  // through the signal frame to the faulting instruction's handler.
  Raise_From_Signal_Handler(failure.Kind, failure.Message);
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
