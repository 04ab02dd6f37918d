#include "runtime/global_lock.hpp"

#include <atomic>
#include <thread>

namespace vesk {
namespace {

// Its address tells the threads apart without asking the thread library.
thread_local char Thread_Token;
// The owner's token, or null when the lock is free.
std::atomic<const void*> Owner{nullptr};
// How often the owner holds the lock; only the owner touches it.
unsigned Depth = 0;

}  // namespace

// No library call on the way in or out: the program has one thread, so the
// lock is always free or already its own.
void Lock_Global() noexcept {
  const void* self = &Thread_Token;
  // Only this thread ever stores its own token, so a relaxed load sees it
  // exactly when this thread holds the lock.
  if (Owner.load(std::memory_order_relaxed) == self) {
    ++Depth;
    return;
  }
  const void* expected = nullptr;
  while (!Owner.compare_exchange_weak(expected, self, std::memory_order_acquire,
                                      std::memory_order_relaxed)) {
    expected = nullptr;
    std::this_thread::yield();
  }
  Depth = 1;
}

void Unlock_Global() noexcept {
  if (--Depth == 0) Owner.store(nullptr, std::memory_order_release);
}

}  // namespace vesk
