// Writes numbers with the string Put and reads each image back with Get,
// counting the patterns that do not come back to the same bits. An
// infinity's or a NaN's image ("+Inf", "NaN" and asterisks) is no literal:
// each must be refused with DATA_ERROR, and is counted apart. Exit status 0
// when every finite pattern comes back and every other one is refused, 1
// otherwise.
//
//   round_trip_check [threads]                         (default: one per core)
//   round_trip_check --double [--count=N] [threads]
//
// Float: every one of the 2^32 single-precision patterns, with Fore 2, Aft 8,
// Exp 3 (a 15-character target). Double: the edge families of
// double_patterns.hpp, then N random patterns (default 10^8), with Aft 16,
// Exp 3 in a 24-character target: Fore 2 for a three-digit exponent, 3 for a
// two-digit one, which adds one blank that Get passes. A double that does not
// come back is shown with its image, the first 20 digits of its exact
// decimal expansion and what was read.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/real_fields.hpp>
#include <vesk/textio/real_input.hpp>

#include "double_patterns.hpp"
#include "tests/parallel_progress.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t Chunk = std::uint64_t{1} << 16;
constexpr int Shown = 20;
constexpr auto Progress_Interval = std::chrono::seconds(10);
// Fore 2 + point + Aft 8 + 'E' + sign + 2 exponent digits.
constexpr std::size_t Float_Image = 15;
// Sign + digit + point + Aft 16 + 'E' + sign + 3 exponent digits.
constexpr std::size_t Double_Image = 24;

std::atomic<std::uint64_t> next_chunk{0};
std::atomic<std::uint64_t> done{0};
std::atomic<std::uint64_t> differing{0};
std::atomic<std::uint64_t> special_refused{0};
std::atomic<std::uint64_t> special_read{0};
std::mutex shown_lock;
int shown = 0;

// The first Count significant digits of the exact decimal expansion of the
// finite V, as d.ddd...E+x, cut and not rounded: a big integer of base 10^9
// holds the significand times 2^e, or times 5^-e for the fraction.
std::string Exact_Digits(double V, int Count) {
  if (V == 0) return std::signbit(V) ? "-0" : "0";
  int e;
  const double m = std::frexp(std::fabs(V), &e);
  auto significand = static_cast<std::uint64_t>(std::ldexp(m, 53));
  e -= 53;
  std::vector<std::uint32_t> limbs;  // base 10^9, least significant first
  while (significand != 0) {
    limbs.push_back(static_cast<std::uint32_t>(significand % 1000000000));
    significand /= 1000000000;
  }
  auto times = [&](std::uint32_t Factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs) {
      const std::uint64_t product = std::uint64_t{limb} * Factor + carry;
      limb = static_cast<std::uint32_t>(product % 1000000000);
      carry = product / 1000000000;
    }
    if (carry != 0) limbs.push_back(static_cast<std::uint32_t>(carry));
  };
  int scale = 0;  // V = digits * 10^scale
  for (; e > 0; --e) times(2);
  for (; e < 0; ++e, --scale) times(5);
  std::string digits = std::to_string(limbs.back());
  for (std::size_t i = limbs.size() - 1; i-- > 0;) {
    const std::string limb = std::to_string(limbs[i]);
    digits += std::string(9 - limb.size(), '0') + limb;
  }
  const int exponent = scale + static_cast<int>(digits.size()) - 1;
  digits.resize(static_cast<std::size_t>(Count), '0');
  return (V < 0 ? "-" : "") + digits.substr(0, 1) + "." + digits.substr(1) + "E" +
         (exponent < 0 ? "-" : "+") + std::to_string(std::abs(exponent));
}

void Show(const std::string& Line) {
  const std::lock_guard<std::mutex> hold(shown_lock);
  if (shown++ < Shown) std::printf("  %s\n", Line.c_str());
}

template <typename T>
struct Real_Traits;
template <>
struct Real_Traits<float> {
  using Bits = std::uint32_t;
  static constexpr std::size_t Image = Float_Image;
  static constexpr vesk::textio::Field Aft = 8;
};
template <>
struct Real_Traits<double> {
  using Bits = std::uint64_t;
  static constexpr std::size_t Image = Double_Image;
  static constexpr vesk::textio::Field Aft = 16;
};

std::string Hex(std::uint64_t Bits, int Digits) {
  char text[17];
  std::snprintf(text, sizeof text, "%0*llX", Digits, static_cast<unsigned long long>(Bits));
  return text;
}

// One pattern written and read back. True when it came back (a finite one)
// or was refused (an infinity or a NaN).
template <typename T>
bool Check(typename Real_Traits<T>::Bits Bits) {
  using Traits = Real_Traits<T>;
  constexpr int Hex_Digits = 2 * sizeof(T);
  T value;
  std::memcpy(&value, &Bits, sizeof value);
  char image[Traits::Image];
  vesk::textio::Put(std::span<char>(image), value, Traits::Aft, 3);
  const std::string_view text(image, Traits::Image);
  const std::string shown_image =
      "\"" + std::string(text.substr(text.find_first_not_of(' '))) + "\"";
  T back = 0;
  std::size_t last = 0;
  bool refused = false;
  try {
    vesk::textio::Get(text, back, last);
  } catch (const vesk::Failure& f) {
    refused = f.Kind() == vesk::Failure_Kind::DATA_ERROR;
    if (!refused) {
      differing.fetch_add(1, std::memory_order_relaxed);
      Show(Hex(Bits, Hex_Digits) + "  " + shown_image + "  another failure");
      return false;
    }
  }
  if (!std::isfinite(value)) {
    (refused ? special_refused : special_read).fetch_add(1, std::memory_order_relaxed);
    if (!refused) Show(Hex(Bits, Hex_Digits) + "  " + shown_image + "  read, not refused");
    return refused;
  }
  typename Traits::Bits back_bits;
  std::memcpy(&back_bits, &back, sizeof back);
  if (!refused && back_bits == Bits && last == Traits::Image) return true;
  differing.fetch_add(1, std::memory_order_relaxed);
  std::string line = Hex(Bits, Hex_Digits) + "  " + shown_image;
  if (refused) {
    line += "  refused";
  } else {
    line += "  exact " + Exact_Digits(static_cast<double>(value), 20) + "  read " +
            Hex(back_bits, Hex_Digits) + " = " + Exact_Digits(static_cast<double>(back), 20);
    if (last != Traits::Image) line += "  Last " + std::to_string(last);
  }
  Show(line);
  return false;
}

// The patterns of the run: all of them for float, the sample for double.
std::uint64_t total = 0;
bool (*check_index)(std::uint64_t) = nullptr;

void Work() {
  for (;;) {
    const std::uint64_t start = next_chunk.fetch_add(Chunk, std::memory_order_relaxed);
    if (start >= total) return;
    const std::uint64_t end = std::min(start + Chunk, total);
    for (std::uint64_t index = start; index < end; ++index) check_index(index);
    done.fetch_add(end - start, std::memory_order_relaxed);
  }
}

double Seconds_Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void Run_Parallel(unsigned threads, Clock::time_point start) {
  vesk::test::Run_With_Progress(threads, Progress_Interval, Work, [&] {
    const std::uint64_t count = done.load(std::memory_order_relaxed);
    std::fprintf(stderr, "%6.2f%%  %llu patterns  %.0f s  %llu not read back\n",
                 100.0 * static_cast<double>(count) / static_cast<double>(total),
                 static_cast<unsigned long long>(count), Seconds_Since(start),
                 static_cast<unsigned long long>(differing.load(std::memory_order_relaxed)));
  });
}

// The edge families, one after the other on this thread: a few hundred
// thousand patterns. Returns how many did not come back.
std::uint64_t Check_Double_Families() {
  std::uint64_t missed = 0;
  for (const vesk::test::Double_Family& family : vesk::test::Double_Families(8, 2000)) {
    std::uint64_t family_missed = 0;
    for (const std::uint64_t bits : family.Patterns) family_missed += !Check<double>(bits);
    std::printf("  %-30s %8zu patterns, %llu not read back\n", family.Name.c_str(),
                family.Patterns.size(), static_cast<unsigned long long>(family_missed));
    missed += family_missed;
  }
  std::fflush(stdout);
  return missed;
}

}  // namespace

int main(int argc, char** argv) {
  bool doubles = false;
  std::uint64_t count = 100'000'000;
  unsigned threads = std::thread::hardware_concurrency();
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--double") {
      doubles = true;
    } else if (arg.starts_with("--count=")) {
      count = std::strtoull(argv[i] + 8, nullptr, 10);
    } else {
      threads = static_cast<unsigned>(std::strtoul(argv[i], nullptr, 10));
    }
  }
  if (threads == 0) threads = 1;

  const Clock::time_point start = Clock::now();
  std::uint64_t family_missed = 0;
  if (doubles) {
    std::printf(
        "Double images (Aft 16, Exp 3) read back: the edge families, then %llu random "
        "patterns on %u threads\n",
        static_cast<unsigned long long>(count), threads);
    std::fflush(stdout);
    family_missed = Check_Double_Families();
    total = count;
    check_index = [](std::uint64_t Index) {
      return Check<double>(vesk::test::Sample_Pattern(Index));
    };
  } else {
    total = std::uint64_t{1} << 32;
    std::printf("Float images (Fore 2, Aft 8, Exp 3) read back: %llu patterns, %u threads\n",
                static_cast<unsigned long long>(total), threads);
    std::fflush(stdout);
    check_index = [](std::uint64_t Index) {
      return Check<float>(static_cast<std::uint32_t>(Index));
    };
  }
  differing = 0;
  special_refused = 0;
  special_read = 0;
  Run_Parallel(threads, start);

  const std::uint64_t bad = differing.load();
  const std::uint64_t read_special = special_read.load();
  std::printf(
      "%llu %s in %.1f s: %llu finite patterns not read back to the same bits; "
      "%llu infinities and NaNs refused (DATA_ERROR), %llu read\n",
      static_cast<unsigned long long>(done.load()), doubles ? "random patterns" : "patterns",
      Seconds_Since(start), static_cast<unsigned long long>(bad),
      static_cast<unsigned long long>(special_refused.load()),
      static_cast<unsigned long long>(read_special));
  return bad == 0 && read_special == 0 && family_missed == 0 ? 0 : 1;
}
