// Processor faults become failures, raised at the point of the fault so that
// a handler in the program can take them like any other failure. One delivery
// per platform: POSIX signals (posix_signals.cpp), Windows structured
// exceptions (windows_exceptions.cpp); the translation is shared
// (fault_table.cpp).
#pragma once

#include <string_view>
#include <vesk/runtime/failure.hpp>

namespace vesk::app {

// In force from start-up until the run returns; see each delivery for what
// else it sets up for the run.
void Install_Fault_Handlers() noexcept;
// Puts back what was in force at installation.
void Restore_Fault_Handlers() noexcept;

// Raises the failure that a fault stands for, at the point of the fault.
[[noreturn]] void Raise_From_Signal_Handler(Failure_Kind kind, std::string_view message);

}  // namespace vesk::app
