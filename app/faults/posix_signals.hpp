// Processor faults become failures, raised at the point of the fault so that
// a handler in the program can take them like any other failure.
#pragma once

#include <csignal>
#include <string_view>
#include <vesk/runtime/failure.hpp>

#include "app/fault_instruction.hpp"

namespace vesk::app {

// In force from start-up until the run returns. Also ignores SIGPIPE and
// SIGXFSZ, so that a write to a pipe whose reader has gone or past the
// file-size limit fails like any other write instead of ending the process.
// A fault signal sent by another process is no fault of the program's: the
// process ends by that signal, as any process would.
void Install_Fault_Handlers() noexcept;
// Puts back the actions (and the alternate signal stack) found at installation.
void Restore_Fault_Handlers() noexcept;

void SEH_Error_Handler(int signal, siginfo_t* info, void* context);
[[noreturn]] void Raise_From_Signal_Handler(Failure_Kind kind, std::string_view message);

namespace detail {

struct Fault_Failure {
  Failure_Kind Kind;
  std::string_view Message;
};

// The failure that a signal with this si_code stands for; `address` is the
// faulting data address of an access fault, `instruction` what the faulting
// instruction tells.
Fault_Failure Translate_Fault(int signal, int code, const void* address,
                              Instruction_Fault instruction = Instruction_Fault::Unknown) noexcept;

// Whether a signal with this si_code was sent by a process rather than
// raised by the processor for the instruction it interrupted.
bool Is_Sent_By_Process(int code) noexcept;

// Whether the process may read the byte at `address`; never faults itself.
bool Is_Readable(const void* address) noexcept;

}  // namespace detail
}  // namespace vesk::app
