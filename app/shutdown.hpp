// The shutdown: a list of actions, newest first, run at most once.
#pragma once

#include <vesk/runtime/failure.hpp>

namespace vesk::app {

// An object on the shutdown list. Registering puts it at the head; it must
// live until the shutdown has run.
class Shutdown_Action {
 public:
  virtual void Finalize() = 0;

  Shutdown_Action* Next = nullptr;

 protected:
  Shutdown_Action() = default;
  ~Shutdown_Action() = default;
  Shutdown_Action(const Shutdown_Action&) = delete;
  Shutdown_Action& operator=(const Shutdown_Action&) = delete;
};

void Register_Shutdown_Action(Shutdown_Action& action) noexcept;

// Runs the list once; later calls return at once, also after a failed run.
void Shutdown();
void Finalize_Global_List();
// Runs `rest` to its end, discarding what those raise, then raises
// PROGRAM_ERROR for `stopped`, the failure that ended the walk.
[[noreturn]] void Raise_From_Finalize(Shutdown_Action* rest, const Failure& stopped);

}  // namespace vesk::app
