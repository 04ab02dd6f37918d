/*
 * Checks how a Windows exception code becomes a failure kind and message. The translation is
 * called directly with a code, an address and a verdict on the faulting instruction, so no test
 * has to raise an exception. Separate tests cover the filter that decides which codes are taken
 * and the query that tells whether an address can be read. For an access violation the address
 * matters too: readable memory a page above it turns the result into a stack overflow.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include "app/faults/windows_exceptions.hpp"

namespace vesk::app {
namespace {

using K = Failure_Kind;
using I = detail::Instruction_Fault;

TEST(FaultExceptions, TranslatesEachFaultToItsFailure) {
  struct Case {
    DWORD code;
    K kind;
    const char* message;
    // Rows that leave this out test the code alone. With the divide code, Unknown and
    // Divide_By_Zero both give EXCEPTION_INT_DIVIDE_BY_ZERO, while Divide_Overflow changes the
    // message and keeps CONSTRAINT_ERROR.
    I instruction = I::Unknown;
  };
  // Access violations at the null address; no stack is a page above it.
  const Case cases[] = {
      {EXCEPTION_ACCESS_VIOLATION, K::PROGRAM_ERROR, "EXCEPTION_ACCESS_VIOLATION"},
      {EXCEPTION_STACK_OVERFLOW, K::STORAGE_ERROR, "EXCEPTION_STACK_OVERFLOW"},
      {EXCEPTION_INT_DIVIDE_BY_ZERO, K::CONSTRAINT_ERROR, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
      {EXCEPTION_INT_OVERFLOW, K::CONSTRAINT_ERROR, "EXCEPTION_INT_OVERFLOW"},
      {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, K::CONSTRAINT_ERROR, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
      {EXCEPTION_DATATYPE_MISALIGNMENT, K::CONSTRAINT_ERROR, "EXCEPTION_DATATYPE_MISALIGNMENT"},
      {EXCEPTION_PRIV_INSTRUCTION, K::PROGRAM_ERROR, "EXCEPTION_PRIV_INSTRUCTION"},
      {EXCEPTION_SINGLE_STEP, K::PROGRAM_ERROR, "EXCEPTION_SINGLE_STEP"},
      {EXCEPTION_NONCONTINUABLE_EXCEPTION, K::PROGRAM_ERROR, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
      {EXCEPTION_INVALID_DISPOSITION, K::PROGRAM_ERROR, "EXCEPTION_INVALID_DISPOSITION"},
      // A quotient that overflows, which wine reports as a division by zero.
      {EXCEPTION_INT_DIVIDE_BY_ZERO, K::CONSTRAINT_ERROR, "EXCEPTION_INT_OVERFLOW",
       I::Divide_Overflow},
      {EXCEPTION_INT_DIVIDE_BY_ZERO, K::CONSTRAINT_ERROR, "EXCEPTION_INT_DIVIDE_BY_ZERO",
       I::Divide_By_Zero},
      {EXCEPTION_ACCESS_VIOLATION, K::PROGRAM_ERROR, "EXCEPTION_ACCESS_VIOLATION", I::Privileged},
      // Every other code.
      {EXCEPTION_ILLEGAL_INSTRUCTION, K::PROGRAM_ERROR, "unhandled signal"},
      {EXCEPTION_BREAKPOINT, K::PROGRAM_ERROR, "unhandled signal"},
      {EXCEPTION_IN_PAGE_ERROR, K::PROGRAM_ERROR, "unhandled signal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code));
    detail::Fault_Failure f = detail::Translate_Exception(c.code, nullptr, c.instruction);
    EXPECT_EQ(f.Kind, c.kind);
    EXPECT_EQ(f.Message, c.message);
  }
}

// The handler takes what the processor raises and lets software's own
// exceptions pass: a C++ throw, a debugger's message, a guard page's notice.
TEST(FaultExceptions, TakesOnlyTheProcessorsFaults) {
  // Being taken and having a message of its own are separate matters:
  // EXCEPTION_ILLEGAL_INSTRUCTION must pass here although it translates to "unhandled signal".
  for (DWORD code :
       {EXCEPTION_ACCESS_VIOLATION, EXCEPTION_STACK_OVERFLOW, EXCEPTION_INT_DIVIDE_BY_ZERO,
        EXCEPTION_INT_OVERFLOW, EXCEPTION_PRIV_INSTRUCTION, EXCEPTION_ILLEGAL_INSTRUCTION}) {
    EXPECT_TRUE(detail::Is_Processor_Fault(code)) << code;
  }
  constexpr DWORD Gcc_Throw = 0x20474343, Msvc_Throw = 0xE06D7363, Debug_Print = 0x40010006;
  for (DWORD code : {Gcc_Throw, Msvc_Throw, Debug_Print, DWORD{EXCEPTION_GUARD_PAGE}}) {
    EXPECT_FALSE(detail::Is_Processor_Fault(code)) << code;
  }
}

TEST(FaultExceptions, AccessJustBelowReadableMemoryIsAStackOverflow) {
  alignas(8) static char page_above[8192];
  auto above = reinterpret_cast<std::uintptr_t>(page_above + 4096) & ~std::uintptr_t{7};
  // The array is aligned to 8, so the rounding changed nothing and this is its first byte; 4096
  // bytes higher lies its readable second half.
  auto aligned = reinterpret_cast<const void*>(above - 4096);
  detail::Fault_Failure f = detail::Translate_Exception(EXCEPTION_ACCESS_VIOLATION, aligned);
  EXPECT_EQ(f.Kind, K::STORAGE_ERROR);
  EXPECT_EQ(f.Message, "stack overflow (or erroneous memory access)");
  // Not a multiple of 4: any other access violation.
  auto odd = reinterpret_cast<const void*>(above - 4096 + 2);
  f = detail::Translate_Exception(EXCEPTION_ACCESS_VIOLATION, odd);
  EXPECT_EQ(f.Kind, K::PROGRAM_ERROR);
  EXPECT_EQ(f.Message, "EXCEPTION_ACCESS_VIOLATION");
  // At the top of the address space the page above wraps around.
  auto top = reinterpret_cast<const void*>(UINTPTR_MAX - 2047);
  // UINTPTR_MAX - 2047 is a multiple of 4, so alignment does not rule it out. Adding 4096 wraps to
  // address 2048, which must not count as a stack above.
  EXPECT_EQ(detail::Translate_Exception(EXCEPTION_ACCESS_VIOLATION, top).Kind, K::PROGRAM_ERROR);
}

TEST(FaultExceptions, ReadableQueryNeverFaults) {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  const DWORD page = system.dwPageSize;
  auto* bytes =
      static_cast<char*>(VirtualAlloc(nullptr, 3 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY));
  ASSERT_NE(bytes, nullptr);
  DWORD old;
  // The old protection is not used later, but VirtualProtect fails without a valid place to store
  // it.
  ASSERT_TRUE(VirtualProtect(bytes + page, page, PAGE_NOACCESS, &old));
  ASSERT_TRUE(VirtualProtect(bytes + 2 * page, page, PAGE_READONLY | PAGE_GUARD, &old));
  int local = 0;
  EXPECT_TRUE(detail::Is_Readable(&local));
  EXPECT_TRUE(detail::Is_Readable(bytes));
  EXPECT_FALSE(detail::Is_Readable(bytes + page));
  // Reading a guard page would take its guard away.
  EXPECT_FALSE(detail::Is_Readable(bytes + 2 * page));
  EXPECT_FALSE(detail::Is_Readable(nullptr));
  // MEM_RELEASE requires a size of 0 and the base address from VirtualAlloc, and gives back all
  // three pages at once.
  VirtualFree(bytes, 0, MEM_RELEASE);
  EXPECT_FALSE(detail::Is_Readable(bytes));
}

}  // namespace
}  // namespace vesk::app
