#include "runtime/global_lock.hpp"

#include <mutex>

namespace vesk {
namespace {
std::recursive_mutex global_lock;
}  // namespace

void Lock_Global() noexcept {
  global_lock.lock();
}
void Unlock_Global() noexcept {
  global_lock.unlock();
}

}  // namespace vesk
