// The one lock that the chain of open channels and the heap accounting share.
// It is re-entrant: the channel layer's Finalize holds it while each Close
// takes it again.
#pragma once

namespace vesk {

void Lock_Global() noexcept;
void Unlock_Global() noexcept;

class Global_Lock_Guard {
 public:
  Global_Lock_Guard() noexcept { Lock_Global(); }
  ~Global_Lock_Guard() { Unlock_Global(); }
  Global_Lock_Guard(const Global_Lock_Guard&) = delete;
  Global_Lock_Guard& operator=(const Global_Lock_Guard&) = delete;
};

}  // namespace vesk
