// The Windows delivery of processor faults: a vectored exception handler. A
// C++ exception cannot be thrown from it, so it has the faulting thread raise
// the failure itself, as though the faulting instruction had called the raise.
#pragma once

#include <cstdint>

#include "app/fault_instruction.hpp"
#include "app/faults/fault_handlers.hpp"
#include "app/faults/fault_table.hpp"

struct _EXCEPTION_POINTERS;

namespace vesk::app {

// Installed first in the process's list by Install_Fault_Handlers, which also
// asks for a stack guarantee, so that the raise after a stack overflow has
// room. Takes the processor's faults only; every exception raised by software
// (a C++ throw, a debugger's message) goes on to the handlers after it.
long SEH_Error_Handler(_EXCEPTION_POINTERS* info) noexcept;

namespace detail {

// Whether the processor raises exceptions of this code for the instruction it
// ran, rather than software calling RaiseException.
bool Is_Processor_Fault(std::uint32_t code) noexcept;

// The failure for an exception of this code; `address` is the data address of
// an access violation, `instruction` what the faulting instruction tells.
Fault_Failure Translate_Exception(
    std::uint32_t code, const void* address,
    Instruction_Fault instruction = Instruction_Fault::Unknown) noexcept;

}  // namespace detail
}  // namespace vesk::app
