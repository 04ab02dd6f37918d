// Reads decimal literals as long double with the string Get and with the C
// library's strtold (correctly rounded in glibc), and counts the literals
// where the two differ: another value, or a value where the other finds the
// literal past the largest finite long double (DATA_ERROR against an
// infinity). Exit status 0 when none differ, 1 otherwise.
//
//   long_double_check [--rounds=N] [--midpoints=N] [threads]
//
// Families, each counted on its own line:
//   exponents  every decimal exponent from below the smallest subnormal to
//              past the largest finite value, N rounds (default 20) of
//              random significands of 1 to 40 digits at each;
//   midpoints  N (default 200000) random long doubles over the whole range
//              and the midpoint to the next one up, written out in full
//              where it fits a literal, and one unit in its last digit
//              below and above; where it does not fit, cut to 20 to 700
//              digits, and the cut with one unit added;
//   patterns   random long doubles, subnormals among them, printed with 0
//              to 40 digits after the point;
//   edges      the largest finite value, the midpoint past it, the smallest
//              subnormal and half of it, each in full and either side.
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/real_input.hpp>

#include "long_double_literals.hpp"

namespace {

using namespace vesk::test;

constexpr int P = Long_Double_Bits;

std::atomic<std::uint64_t> checked{0};
std::atomic<std::uint64_t> differing{0};
std::mutex shown_lock;
int shown = 0;

// The same bits, both zeros of one sign included.
bool Same(long double A, long double B) {
  return (A == B && std::signbit(A) == std::signbit(B)) || (A != A && B != B);
}

// One literal compared. True when Get and strtold agree.
bool Check(const std::string& Text) {
  checked.fetch_add(1);
  const long double expected = std::strtold(Text.c_str(), nullptr);
  long double item = 0;
  std::size_t last = 0;
  bool refused = false;
  try {
    vesk::textio::Get(Text, item, last);
  } catch (const vesk::Failure&) {
    refused = true;
  }
  const bool agree = std::isinf(expected) ? refused : !refused && Same(item, expected);
  if (!agree) {
    differing.fetch_add(1);
    const std::lock_guard<std::mutex> lock(shown_lock);
    if (shown++ < 20) {
      std::printf("differ: %.80s%s (%zu characters): strtold %La, Get %s%La\n", Text.c_str(),
                  Text.size() > 80 ? "..." : "", Text.size(), expected,
                  refused ? "DATA_ERROR " : "", item);
    }
  }
  return agree;
}

template <typename Work>
void On_Threads(unsigned Threads, std::uint64_t Count, Work work) {
  // One thread is the main one: qemu-i386 may hang at a thread's start.
  if (Threads == 1) {
    for (std::uint64_t i = 0; i < Count; ++i) work(i, 0);
    return;
  }
  std::atomic<std::uint64_t> next{0};
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < Threads; ++t) {
    threads.emplace_back([&, t] {
      for (std::uint64_t i; (i = next.fetch_add(1)) < Count;) work(i, t);
    });
  }
  for (auto& thread : threads) thread.join();
}

void Report(const char* Family, std::uint64_t Before, std::uint64_t Checked_Before) {
  std::printf("%-10s %llu literals, %llu differ\n", Family,
              static_cast<unsigned long long>(checked.load() - Checked_Before),
              static_cast<unsigned long long>(differing.load() - Before));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t rounds = 20, midpoints = 200000;
  unsigned threads = std::thread::hardware_concurrency();
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.rfind("--rounds=", 0) == 0) {
      rounds = std::strtoull(argv[i] + 9, nullptr, 10);
    } else if (arg.rfind("--midpoints=", 0) == 0) {
      midpoints = std::strtoull(argv[i] + 12, nullptr, 10);
    } else {
      threads = static_cast<unsigned>(std::strtoul(argv[i], nullptr, 10));
    }
  }
  if (threads == 0) threads = 1;
  std::printf("long double of %d bits; %u threads\n", P, threads);

  // Every decimal exponent: from below half the smallest subnormal to past
  // the largest finite value.
  const long lowest = LDBL_MIN_10_EXP - LDBL_DIG - 50, highest = LDBL_MAX_10_EXP + 2;
  const auto exponents = static_cast<std::uint64_t>(highest - lowest + 1);
  std::uint64_t before = differing.load(), checked_before = checked.load();
  On_Threads(threads, exponents * rounds, [&](std::uint64_t I, unsigned) {
    std::mt19937_64 random(I * 2654435761u + 1);
    const long exponent = lowest + static_cast<long>(I % exponents);
    Check(Random_Literal(exponent, random));
  });
  Report("exponents", before, checked_before);

  before = differing.load();
  checked_before = checked.load();
  On_Threads(threads, midpoints, [&](std::uint64_t I, unsigned) {
    std::mt19937_64 random(I * 11400714819323198485u + 7);
    const long double x = Random_Long_Double(random);
    if (x == LDBL_MAX) return;
    std::vector<std::string> literals;
    Add_Midpoint_Literals(literals, Midpoint_Above(x), random);
    for (const std::string& text : literals) Check(text);
  });
  Report("midpoints", before, checked_before);

  before = differing.load();
  checked_before = checked.load();
  On_Threads(threads, midpoints, [&](std::uint64_t I, unsigned) {
    std::mt19937_64 random(I * 6364136223846793005u + 3);
    long double x = Random_Long_Double(random);
    if (I % 2 == 0) x = std::ldexp(x, -(LDBL_MAX_EXP + 60));  // mostly subnormal
    Check(Printed(x, static_cast<int>(I % 41)));
  });
  Report("patterns", before, checked_before);

  before = differing.load();
  checked_before = checked.load();
  std::mt19937_64 random(5);
  for (const std::string& text : Edge_Literals(random, 200)) Check(text);
  Report("edges", before, checked_before);
  return differing.load() == 0 ? 0 : 1;
}
