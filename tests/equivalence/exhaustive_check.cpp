// Compares the hardware and the software extended arithmetic at length, and
// reports the first differences. Exit status 0 when there are none, 1
// otherwise.
//
//   exhaustive_check [threads]
//       every one of the 2^32 single-precision bit patterns through the real
//       builder, in each format of Formats (default: one thread per core)
//   exhaustive_check --double N_MILLIONS [threads]
//   exhaustive_check --long-double N_MILLIONS [threads]
//       N million random doubles, or 80-bit patterns, through the real
//       builder in each format of Formats
//   exhaustive_check --arithmetic N_MILLIONS [threads]
//       every operation of the arithmetic on N million random operands of
//       the 80-bit range, and as many products of two random values
//   exhaustive_check --hint N_MILLIONS [threads]
//       the normalisation that the decimal-exponent hint decides against
//       the search, to every number of digits on both arithmetics, for N
//       million random 80-bit patterns and as many random doubles
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/equivalence/compare_arithmetic.hpp"
#include "tests/equivalence/compare_paths.hpp"
#include "tests/parallel_progress.hpp"

namespace {

using namespace vesk::equivalence;
using Clock = std::chrono::steady_clock;

constexpr std::size_t Shown = 20;
constexpr auto Progress_Interval = std::chrono::seconds(5);

struct Difference {
  std::uint64_t Index;  // the pattern or sample, then the format or operation
  std::size_t Part;
  std::string Text;
};

std::atomic<std::uint64_t> next_chunk{0};
std::atomic<std::uint64_t> done{0};
std::atomic<std::uint64_t> differences{0};
std::mutex first_lock;
std::vector<Difference> first;  // the Shown lowest (index, part) pairs

void Record(std::uint64_t index, std::size_t part, std::string text) {
  differences.fetch_add(1, std::memory_order_relaxed);
  const std::lock_guard<std::mutex> hold(first_lock);
  auto before = [](const Difference& d, std::uint64_t i, std::size_t p) {
    return d.Index < i || (d.Index == i && d.Part < p);
  };
  if (first.size() == Shown && !before(first.back(), index, part)) return;
  auto at = std::find_if(first.begin(), first.end(),
                         [&](const Difference& d) { return !before(d, index, part); });
  first.insert(at, {index, part, std::move(text)});
  if (first.size() > Shown) first.pop_back();
}

// A check of the items start .. start + count - 1.
using Chunk_Check = std::function<void(std::uint64_t start, std::uint64_t count)>;

void Work(std::uint64_t total, std::uint64_t chunk, const Chunk_Check& check) {
  for (;;) {
    const std::uint64_t start = next_chunk.fetch_add(chunk, std::memory_order_relaxed);
    if (start >= total) return;
    const std::uint64_t count = std::min(chunk, total - start);
    check(start, count);
    done.fetch_add(count, std::memory_order_relaxed);
  }
}

void Check_Floats(std::uint64_t start, std::uint64_t count) {
  Image hard, soft;
  for (std::uint64_t pattern = start; pattern < start + count; ++pattern) {
    const auto bits = static_cast<std::uint32_t>(pattern);
    for (std::size_t i = 0; i < std::size(Formats); ++i) {
      if (!Same_Images(bits, Formats[i], hard, soft)) {
        Record(pattern, i, Describe(bits, Formats[i], hard, soft));
      }
    }
  }
}

// Each chunk draws from its own generator, seeded by its start: the same
// values whatever the number of threads.
template <class T, T (*Draw)(std::mt19937_64&)>
void Check_Random(std::uint64_t start, std::uint64_t count) {
  Image_Of<T> hard, soft;
  std::mt19937_64 random(start);
  for (std::uint64_t i = start; i < start + count; ++i) {
    const T value = Draw(random);
    for (std::size_t f = 0; f < std::size(Formats); ++f) {
      if (!Same_Images(value, Formats[f], hard, soft)) {
        Record(i, f, Describe(value, Formats[f], hard, soft));
      }
    }
  }
}

void Check_Arithmetic(std::uint64_t start, std::uint64_t count) {
  Hardware_Extended::Set_Mode();
  std::mt19937_64 random(start);
  for (std::uint64_t i = start; i < start + count; ++i) {
    const std::string operations = Compare_Operations(Random_Operand(random));
    if (!operations.empty()) Record(i, 0, operations);
    Extended_Value x, y;
    Random_Factors(random, x, y);
    const std::string product = Compare_Product(x, y);
    if (!product.empty()) Record(i, 1, product);
  }
}

// Where a value gets a hint, its normalisation to S digits must end on the
// value and scale of the search's.
template <class X, class M>
std::string Hinted_As_Searched(const M& magnitude) {
  const int hint = vesk::textio::detail::Decimal_Exponent_Hint(magnitude);
  if (hint == vesk::textio::detail::No_Hint) return "";
  for (int S = 2; S <= 18; ++S) {
    const auto hinted = vesk::textio::detail::Adjust_Scale(X::Of(magnitude), 0, S, hint);
    const auto searched = vesk::textio::detail::Adjust_Scale(X::Of(magnitude), 0, S);
    if (hinted.Value.Truncated() != searched.Value.Truncated() || hinted.Scale != searched.Scale)
      return "S " + std::to_string(S) + ": hinted " + std::to_string(hinted.Value.Truncated()) +
             "E" + std::to_string(hinted.Scale) + ", searched " +
             std::to_string(searched.Value.Truncated()) + "E" + std::to_string(searched.Scale);
  }
  return "";
}

void Check_Hints(std::uint64_t start, std::uint64_t count) {
  Hardware_Extended::Set_Mode();
  std::mt19937_64 random(start);
  for (std::uint64_t i = start; i < start + count; ++i) {
    const long double l = Random_Long_Double(random);
    const auto c = vesk::textio::detail::Classify(l);
    if (c.Class == vesk::textio::detail::Real_Class::Finite) {
      for (const std::string& d : {Hinted_As_Searched<Hardware_Extended>(c.Magnitude),
                                   Hinted_As_Searched<Software_Extended>(c.Magnitude)})
        if (!d.empty()) Record(i, 0, Hex(l) + " " + d);
    }
    const double v = std::fabs(Random_Double(random));
    if (v > 0 && v <= std::numeric_limits<double>::max()) {
      for (const std::string& d :
           {Hinted_As_Searched<Hardware_Extended>(v), Hinted_As_Searched<Software_Extended>(v)})
        if (!d.empty()) Record(i, 1, Hex(v) + " " + d);
    }
  }
}

double Seconds_Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: exhaustive_check [threads]\n"
               "       exhaustive_check --double N_MILLIONS [threads]\n"
               "       exhaustive_check --long-double N_MILLIONS [threads]\n"
               "       exhaustive_check --arithmetic N_MILLIONS [threads]\n"
               "       exhaustive_check --hint N_MILLIONS [threads]\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t total = std::uint64_t{1} << 32;
  std::uint64_t chunk = std::uint64_t{1} << 16;
  Chunk_Check check = Check_Floats;
  const char* unit = "patterns";
  const char* what = "every single-precision bit pattern";
  bool arithmetic = false;
  bool hints = false;
  int next = 1;
  if (argc > 1 && argv[1][0] == '-') {
    if (argc < 3) Usage();
    const std::string mode = argv[1];
    total = std::strtoull(argv[2], nullptr, 10) * 1'000'000;
    chunk = 1 << 12;
    next = 3;
    if (mode == "--double") {
      check = Check_Random<double, Random_Double>;
      unit = "doubles";
      what = "random doubles";
    } else if (mode == "--long-double") {
      check = Check_Random<long double, Random_Long_Double>;
      unit = "80-bit patterns";
      what = "random 80-bit patterns";
    } else if (mode == "--hint") {
      check = Check_Hints;
      unit = "values";
      hints = true;
    } else if (mode == "--arithmetic") {
      check = Check_Arithmetic;
      unit = "operands";
      arithmetic = true;
    } else {
      Usage();
    }
  }
  unsigned threads = argc > next ? static_cast<unsigned>(std::strtoul(argv[next], nullptr, 10))
                                 : std::thread::hardware_concurrency();
  if (threads == 0) threads = 1;

  if (hints) {
    std::printf("The normalisation that the decimal-exponent hint decides against the search,\n");
    std::printf(
        "S = 2 .. 18, x87 and software: %llu random 80-bit patterns and as many doubles,"
        " %u threads\n",
        static_cast<unsigned long long>(total), threads);
  } else if (arithmetic) {
    std::printf("Every operation of the extended arithmetic on the x87 unit and in software\n");
    std::printf("%llu random operands of the 80-bit range and as many products, %u threads\n",
                static_cast<unsigned long long>(total), threads);
  } else {
    std::printf("Real images on the hardware and the software extended arithmetic: %s\n", what);
    std::printf("%llu %s x %zu formats, %u threads; formats (Fore Aft Exp):",
                static_cast<unsigned long long>(total), unit, std::size(Formats), threads);
    for (const Format& f : Formats) std::printf(" %d/%d/%d", f.Fore, f.Aft, f.Exp);
    std::printf("\n");
  }
  std::fflush(stdout);

  const Clock::time_point start = Clock::now();
  vesk::test::Run_With_Progress(
      threads, Progress_Interval, [&] { Work(total, chunk, check); },
      [&] {
        const std::uint64_t count = done.load(std::memory_order_relaxed);
        std::fprintf(stderr, "%6.2f%%  %llu %s  %.0f s  %llu differences\n",
                     100.0 * static_cast<double>(count) / static_cast<double>(total),
                     static_cast<unsigned long long>(count), unit, Seconds_Since(start),
                     static_cast<unsigned long long>(differences.load(std::memory_order_relaxed)));
      });

  const std::uint64_t count = differences.load();
  std::printf("%llu %s checked in %.1f s: %llu %s\n", static_cast<unsigned long long>(done.load()),
              unit, Seconds_Since(start), static_cast<unsigned long long>(count),
              arithmetic || hints ? "differing results" : "differing images");
  if (count != 0) {
    std::printf("First differences:\n");
    for (const Difference& d : first) std::printf("  %s\n", d.Text.c_str());
  }
  return count == 0 ? 0 : 1;
}
