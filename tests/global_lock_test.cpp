#include "runtime/global_lock.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vesk {
namespace {

TEST(GlobalLock, IsReentrantAndExcludesOtherThreads) {
  constexpr int Threads = 8;
  // The yield between the read and the write makes a lost update all but
  // certain at the first overlap, so a few thousand rounds show a fault.
  constexpr int Rounds = 2000;
  long counter = 0;  // guarded by the lock alone
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t) {
    threads.emplace_back([&counter] {
      for (int i = 0; i < Rounds; ++i) {
        Global_Lock_Guard outer;
        Global_Lock_Guard inner;  // taken again by its owner, as Finalize and Close do
        long seen = counter;
        std::this_thread::yield();
        counter = seen + 1;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, long{Threads} * Rounds);
}

}  // namespace
}  // namespace vesk
