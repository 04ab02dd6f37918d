// A failure whose exception object the C++ runtime could not allocate (the
// heap refuses everything) ends the run through std::terminate. This handler
// reports it as the unhandled failure it is, instead of an abort.
#pragma once

namespace vesk::app {

// In force from start-up until the run returns, like the fault handlers.
void Install_Terminate_Handler() noexcept;
void Restore_Terminate_Handler() noexcept;

}  // namespace vesk::app
