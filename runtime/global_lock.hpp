// The one lock that the chain of open channels and the heap accounting share.
// It is re-entrant: the channel layer's Finalize holds it while each Close
// takes it again.
//
// The text layer takes it too, so a shared run-time library exports these two
// for it: they are no part of the public interface (no installed header
// declares them), and the two libraries of one release go together.
#pragma once

#include <vesk/export.hpp>

namespace vesk {

VESK_RUNTIME_API void Lock_Global() noexcept;
VESK_RUNTIME_API void Unlock_Global() noexcept;

class Global_Lock_Guard {
 public:
  Global_Lock_Guard() noexcept { Lock_Global(); }
  ~Global_Lock_Guard() { Unlock_Global(); }
  Global_Lock_Guard(const Global_Lock_Guard&) = delete;
  Global_Lock_Guard& operator=(const Global_Lock_Guard&) = delete;
};

}  // namespace vesk
