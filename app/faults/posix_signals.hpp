// The POSIX delivery of processor faults: the handler of the synchronous
// fault signals, which throws the failure through the signal frame to the
// faulting instruction.
#pragma once

#include <csignal>

#include "app/fault_instruction.hpp"
#include "app/faults/fault_handlers.hpp"
#include "app/faults/fault_table.hpp"

namespace vesk::app {

// Installed by Install_Fault_Handlers, which also ignores SIGPIPE and
// SIGXFSZ, so that a write to a pipe whose reader has gone or past the
// file-size limit fails like any other write instead of ending the process.
// A fault signal sent by another process is no fault of the program's: the
// process ends by that signal, as any process would.
void SEH_Error_Handler(int signal, siginfo_t* info, void* context);

namespace detail {

// The failure that a signal with this si_code stands for; `address` is the
// faulting data address of an access fault, `instruction` what the faulting
// instruction tells.
Fault_Failure Translate_Fault(int signal, int code, const void* address,
                              Instruction_Fault instruction = Instruction_Fault::Unknown) noexcept;

// Whether a signal with this si_code was sent by a process rather than
// raised by the processor for the instruction it interrupted.
bool Is_Sent_By_Process(int code) noexcept;

}  // namespace detail
}  // namespace vesk::app
