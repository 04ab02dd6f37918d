// Formats every one of the 2^32 single-precision bit patterns with the real
// builder on the hardware and on the software extended arithmetic, in each
// format of Formats, and reports the first patterns whose images differ.
// Exit status 0 when every image is the same, 1 otherwise.
//
//   exhaustive_check [threads]      (default: one per core)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/equivalence/compare_paths.hpp"

namespace {

using namespace vesk::equivalence;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t Patterns = std::uint64_t{1} << 32;
constexpr std::uint64_t Chunk = std::uint64_t{1} << 16;
constexpr std::size_t Shown = 20;
constexpr auto Progress_Interval = std::chrono::seconds(5);

struct Difference {
  std::uint32_t Bits;
  std::size_t Format_Index;
  std::string Text;
};

std::atomic<std::uint64_t> next_chunk{0};
std::atomic<std::uint64_t> done{0};
std::atomic<std::uint64_t> differences{0};
std::mutex first_lock;
std::vector<Difference> first;  // the Shown lowest (pattern, format) pairs

void Record(std::uint32_t bits, std::size_t index, const Image& hard, const Image& soft) {
  differences.fetch_add(1, std::memory_order_relaxed);
  const std::lock_guard<std::mutex> hold(first_lock);
  auto before = [](const Difference& d, std::uint32_t b, std::size_t i) {
    return d.Bits < b || (d.Bits == b && d.Format_Index < i);
  };
  if (first.size() == Shown && !before(first.back(), bits, index)) return;
  auto at = std::find_if(first.begin(), first.end(),
                         [&](const Difference& d) { return !before(d, bits, index); });
  first.insert(at, {bits, index, Describe(bits, Formats[index], hard, soft)});
  if (first.size() > Shown) first.pop_back();
}

void Work() {
  Image hard, soft;
  for (;;) {
    const std::uint64_t start = next_chunk.fetch_add(Chunk, std::memory_order_relaxed);
    if (start >= Patterns) return;
    for (std::uint64_t pattern = start; pattern < start + Chunk; ++pattern) {
      const auto bits = static_cast<std::uint32_t>(pattern);
      for (std::size_t i = 0; i < std::size(Formats); ++i) {
        if (!Same_Images(bits, Formats[i], hard, soft)) Record(bits, i, hard, soft);
      }
    }
    done.fetch_add(Chunk, std::memory_order_relaxed);
  }
}

double Seconds_Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  unsigned threads = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10))
                              : std::thread::hardware_concurrency();
  if (threads == 0) threads = 1;

  std::printf("Real images on the hardware and the software extended arithmetic\n");
  std::printf("%llu patterns x %zu formats, %u threads; formats (Fore Aft Exp):",
              static_cast<unsigned long long>(Patterns), std::size(Formats), threads);
  for (const Format& f : Formats) std::printf(" %d/%d/%d", f.Fore, f.Aft, f.Exp);
  std::printf("\n");
  std::fflush(stdout);

  const Clock::time_point start = Clock::now();
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < threads; ++i) workers.emplace_back(Work);

  std::mutex progress_lock;
  std::condition_variable finished;
  bool all_done = false;
  std::thread progress([&] {
    std::unique_lock<std::mutex> hold(progress_lock);
    while (!finished.wait_for(hold, Progress_Interval, [&] { return all_done; })) {
      const std::uint64_t count = done.load(std::memory_order_relaxed);
      std::fprintf(stderr, "%6.2f%%  %llu patterns  %.0f s  %llu differences\n",
                   100.0 * static_cast<double>(count) / static_cast<double>(Patterns),
                   static_cast<unsigned long long>(count), Seconds_Since(start),
                   static_cast<unsigned long long>(differences.load(std::memory_order_relaxed)));
    }
  });
  for (std::thread& worker : workers) worker.join();
  {
    const std::lock_guard<std::mutex> hold(progress_lock);
    all_done = true;
  }
  finished.notify_one();
  progress.join();

  const std::uint64_t count = differences.load();
  std::printf("%llu patterns checked in %.1f s: %llu differing images\n",
              static_cast<unsigned long long>(done.load()), Seconds_Since(start),
              static_cast<unsigned long long>(count));
  if (count != 0) {
    std::printf("First differences:\n");
    for (const Difference& d : first) std::printf("  %s\n", d.Text.c_str());
  }
  return count == 0 ? 0 : 1;
}
