// Runs a long check on several threads while a line of progress goes to
// standard error at each interval: the shape shared by the check programs
// that run by hand.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace vesk::test {

// `work` runs on each of `threads` threads; `report` writes one line each
// `interval` until every worker has returned.
template <class Work, class Report>
void Run_With_Progress(unsigned threads, std::chrono::seconds interval, Work work, Report report) {
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < threads; ++i) workers.emplace_back(work);
  std::mutex progress_lock;
  std::condition_variable finished;
  bool all_done = false;
  std::thread progress([&] {
    std::unique_lock<std::mutex> hold(progress_lock);
    while (!finished.wait_for(hold, interval, [&] { return all_done; })) report();
  });
  for (std::thread& worker : workers) worker.join();
  {
    const std::lock_guard<std::mutex> hold(progress_lock);
    all_done = true;
  }
  finished.notify_one();
  progress.join();
}

}  // namespace vesk::test
