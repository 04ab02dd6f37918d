/*
 * Checks that the heap layer's running count of available memory follows the blocks handed out,
 * and that refused requests leave it alone. The environment variable is set during static
 * initialization, before the tests run, because the count is process-wide and takes its cap at the
 * first request. Each test takes a starting figure or primes the cap through Allowance, then frees
 * its blocks so the next test starts from the full allowance.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>
#include <vesk/runtime/failure.hpp>
#include <vesk/runtime/heap.hpp>

#include "runtime/available_memory.hpp"
#include "runtime/platform/usable_size.hpp"
#include "tests/failure_expectations.hpp"

namespace vesk {
namespace {

bool Set_Environment(const char* name, const char* value) {
#ifdef _WIN32
  return _putenv_s(name, value) == 0;
#else
  return setenv(name, value, 1) == 0;
#endif
}

// The cap is read at the first request; every test here sees 64 KiB.
const bool Cap_Set = Set_Environment("VESK_MEMORY_LIMIT", "64");
constexpr std::uint32_t Full_Allowance = 64 * 1024 + 4096;

std::uint32_t Usable(void* p) {
  return static_cast<std::uint32_t>(detail::Usable_Size(p));
}

std::uint32_t Allowance() {
  // The first request of the process reads the cap.
  Free(Alloc(1));
  return detail::Available_Memory();
}

// A refused request changes nothing.
void Expect_Storage_Error(const std::function<void()>& request, std::string_view message) {
  // Held in 64 bits and compared after the failure, so a refusal that had already deducted
  // something would show.
  std::int64_t before = detail::Available_Memory();
  EXPECT_TRUE(test::Is_Failure(test::Failure_Of(request), Failure_Kind::STORAGE_ERROR, message));
  EXPECT_EQ(detail::Available_Memory(), before);
}

TEST(Heap, AllowanceIsTheCapInKibibytesPlusAPage) {
  ASSERT_TRUE(Cap_Set);
  EXPECT_EQ(Allowance(), Full_Allowance);
}

TEST(Heap, EachBlockIsCountedWithItsUsableSize) {
  std::uint32_t start = Allowance();
  void* a = Alloc(0);
  void* b = Alloc(0);
  EXPECT_NE(a, b);  // a request for nothing still yields a block of its own
  EXPECT_GE(Usable(a), 1u);
  void* c = Alloc(1000);
  EXPECT_GE(Usable(c), 1000u);
  // The count falls by usable sizes, which may exceed the sizes requested, so the expected figure
  // asks the allocator rather than adding up 0, 0 and 1000.
  EXPECT_EQ(detail::Available_Memory(), start - Usable(a) - Usable(b) - Usable(c));
  Free(b);
  EXPECT_EQ(detail::Available_Memory(), start - Usable(a) - Usable(c));
  Free(nullptr);
  EXPECT_EQ(detail::Available_Memory(), start - Usable(a) - Usable(c));
  Free(a);
  Free(c);
  EXPECT_EQ(detail::Available_Memory(), start);
}

TEST(Heap, RequestIsRefusedWhenItAndAPageReachTheAllowance) {
  std::uint32_t start = Allowance();
  // With 69632 available, 65536 plus a page of 4096 equals the allowance and is refused; the next
  // request, 65535, is the largest that passes.
  Expect_Storage_Error([&] { Alloc(start - 4096); }, "heap memory limit exceeded");
  void* p = Alloc(start - 4097);
  EXPECT_EQ(detail::Available_Memory(), start - Usable(p));
  // The live block counts: now even a small request is refused.
  Expect_Storage_Error([] { Alloc(16); }, "heap memory limit exceeded");
  Free(p);
  EXPECT_EQ(detail::Available_Memory(), start);
}

TEST(Heap, SizesNearFourGibibytesDoNotWrapUnderTheCap) {
  Allowance();
  // Adding a page in 32 bits would wrap these to 4094, 0 and 100, all of which would look
  // affordable.
  for (std::uint32_t n : {4294967294u, 4294963200u, 4294963300u}) {
    SCOPED_TRACE(n);
    Expect_Storage_Error([n] { Alloc(n); }, "heap memory limit exceeded");
    void* p = Alloc(8);
    Expect_Storage_Error([p, n] { Realloc(p, n); }, "heap memory limit exceeded");
    Free(p);
  }
}

// One above the largest size in the previous test, this one fails with a different message,
// whatever the cap.
TEST(Heap, LargestSizeIsTooLarge) {
  Allowance();
  Expect_Storage_Error([] { Alloc(4294967295u); }, "object too large");
  void* p = Alloc(8);
  Expect_Storage_Error([p] { Realloc(p, 4294967295u); }, "object too large");
  Free(p);
}

TEST(Heap, ReallocCountsTheNewBlockAndKeepsTheOldOneOnRefusal) {
  std::uint32_t start = Allowance();
  auto* p = static_cast<char*>(Alloc(100));
  std::memset(p, 'x', 100);
  // Asking for the whole allowance fails even if the old block were credited back, since the extra
  // page still goes over.
  Expect_Storage_Error([&] { Realloc(p, start); }, "heap memory limit exceeded");
  EXPECT_EQ(std::string_view(p, 100), std::string(100, 'x'));  // still valid and whole
  EXPECT_EQ(detail::Available_Memory(), start - Usable(p));

  auto* q = static_cast<char*>(Realloc(p, 5000));
  EXPECT_EQ(std::string_view(q, 100), std::string(100, 'x'));
  EXPECT_EQ(detail::Available_Memory(), start - Usable(q));
  // Shrinking to nothing keeps a block, which is still ours to free.
  void* r = Realloc(q, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(detail::Available_Memory(), start - Usable(r));
  Free(r);
  EXPECT_EQ(detail::Available_Memory(), start);
}

}  // namespace
}  // namespace vesk
