#include "app/terminate_handler.hpp"

#include <cstdlib>
#include <exception>

#include "app/failure_report.hpp"

namespace vesk::app {
namespace {

std::terminate_handler Previous = nullptr;

[[noreturn]] void On_Terminate() noexcept {
  if (auto raise = Raise_Missing_Storage()) {
    // The failure lives on this frame instead; it ends the run as any
    // unhandled failure does. A failure of the shutdown that has no storage
    // either comes back here, and is the one reported.
    const Failure failure(raise->Kind, raise->Message, raise->Reason);
    Unhandled_Exception_Terminate(failure);
  }
  if (Previous != nullptr) Previous();
  std::abort();
}

}  // namespace

void Install_Terminate_Handler() noexcept {
  Previous = std::set_terminate(On_Terminate);
}

void Restore_Terminate_Handler() noexcept {
  std::set_terminate(Previous);
}

}  // namespace vesk::app
