// Writes every one of the 2^32 single-precision bit patterns with the
// string Put, Fore 2, Aft 8, Exp 3 (a 15-character target), reads each image
// back with Get and counts the patterns that do not come back to the same
// bits. An infinity's or a NaN's image ("+Inf", "NaN" and asterisks) is no
// literal: each must be refused with DATA_ERROR, and is counted apart.
// Exit status 0 when every finite pattern comes back and every other one is
// refused, 1 otherwise.
//
//   round_trip_check [threads]      (default: one per core)
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <span>
#include <string_view>
#include <thread>
#include <vector>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/real_fields.hpp>
#include <vesk/textio/real_input.hpp>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t Patterns = std::uint64_t{1} << 32;
constexpr std::uint64_t Chunk = std::uint64_t{1} << 16;
constexpr int Shown = 20;
constexpr auto Progress_Interval = std::chrono::seconds(10);
// Fore 2 + point + Aft 8 + 'E' + sign + 2 exponent digits.
constexpr std::size_t Image_Length = 15;

std::atomic<std::uint64_t> next_chunk{0};
std::atomic<std::uint64_t> done{0};
std::atomic<std::uint64_t> differing{0};
std::atomic<std::uint64_t> special_refused{0};
std::atomic<std::uint64_t> special_read{0};
std::mutex shown_lock;
int shown = 0;

void Show(std::uint32_t Bits, const char* Image, const char* What) {
  const std::lock_guard<std::mutex> hold(shown_lock);
  if (shown++ < Shown) std::printf("  %08X  \"%.15s\"  %s\n", Bits, Image, What);
}

void Check(std::uint32_t Bits) {
  float value;
  std::memcpy(&value, &Bits, sizeof value);
  char image[Image_Length];
  vesk::textio::Put(std::span<char>(image), value, 8, 3);
  float back = 0;
  std::size_t last = 0;
  bool refused = false;
  try {
    vesk::textio::Get(std::string_view(image, Image_Length), back, last);
  } catch (const vesk::Failure& f) {
    refused = f.Kind() == vesk::Failure_Kind::DATA_ERROR;
    if (!refused) {
      differing.fetch_add(1, std::memory_order_relaxed);
      Show(Bits, image, "another failure");
      return;
    }
  }
  if (!std::isfinite(value)) {
    (refused ? special_refused : special_read).fetch_add(1, std::memory_order_relaxed);
    if (!refused) Show(Bits, image, "read, not refused");
    return;
  }
  std::uint32_t back_bits;
  std::memcpy(&back_bits, &back, sizeof back);
  if (refused || back_bits != Bits || last != Image_Length) {
    differing.fetch_add(1, std::memory_order_relaxed);
    Show(Bits, image, refused ? "refused" : "other bits");
  }
}

void Work() {
  for (;;) {
    const std::uint64_t start = next_chunk.fetch_add(Chunk, std::memory_order_relaxed);
    if (start >= Patterns) return;
    for (std::uint64_t pattern = start; pattern < start + Chunk; ++pattern) {
      Check(static_cast<std::uint32_t>(pattern));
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
  std::printf("Float images (Fore 2, Aft 8, Exp 3) read back: %llu patterns, %u threads\n",
              static_cast<unsigned long long>(Patterns), threads);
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
      std::fprintf(stderr, "%6.2f%%  %llu patterns  %.0f s  %llu not read back\n",
                   100.0 * static_cast<double>(count) / static_cast<double>(Patterns),
                   static_cast<unsigned long long>(count), Seconds_Since(start),
                   static_cast<unsigned long long>(differing.load(std::memory_order_relaxed)));
    }
  });
  for (std::thread& worker : workers) worker.join();
  {
    const std::lock_guard<std::mutex> hold(progress_lock);
    all_done = true;
  }
  finished.notify_one();
  progress.join();

  const std::uint64_t bad = differing.load();
  const std::uint64_t read_special = special_read.load();
  std::printf(
      "%llu patterns in %.1f s: %llu finite patterns not read back to the same bits; "
      "%llu infinities and NaNs refused (DATA_ERROR), %llu read\n",
      static_cast<unsigned long long>(done.load()), Seconds_Since(start),
      static_cast<unsigned long long>(bad), static_cast<unsigned long long>(special_refused.load()),
      static_cast<unsigned long long>(read_special));
  return bad == 0 && read_special == 0 ? 0 : 1;
}
