/*
 * Checks how a POSIX signal number and its code become a failure kind and message, without raising
 * any signal: the translation is called directly with chosen values. An access fault is judged by
 * its address as well, since readable memory a page above it makes it a stack overflow. The last
 * test covers the readability query on memory whose protection it sets itself.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>

#include "app/faults/posix_signals.hpp"

namespace vesk::app {
namespace {

using K = Failure_Kind;
using I = detail::Instruction_Fault;

TEST(FaultSignals, TranslatesEachFaultToItsFailure) {
  struct Case {
    int signal;
    // The code has a meaning only together with its signal: on Linux the value 1 is SEGV_MAPERR,
    // BUS_ADRALN and FPE_INTDIV alike.
    int code;
    K kind;
    const char* message;
    // An x86 processor raises one exception for a zero divisor and for a quotient that does not
    // fit, and Linux reports both as FPE_INTDIV, so the instruction has to settle it. Privileged
    // counts with SI_KERNEL but not with SEGV_MAPERR, where a real address was at fault.
    I instruction = I::Unknown;
  };
  // Access faults at the null address; no stack is a page above it.
  const Case cases[] = {
      {SIGSEGV, SEGV_MAPERR, K::PROGRAM_ERROR, "EXCEPTION_ACCESS_VIOLATION"},
      {SIGSEGV, SEGV_ACCERR, K::PROGRAM_ERROR, "EXCEPTION_ACCESS_VIOLATION"},
      {SIGSEGV, SI_KERNEL, K::PROGRAM_ERROR, "EXCEPTION_ACCESS_VIOLATION"},
      {SIGBUS, BUS_ADRERR, K::PROGRAM_ERROR, "EXCEPTION_ACCESS_VIOLATION"},
      {SIGBUS, BUS_OBJERR, K::PROGRAM_ERROR, "EXCEPTION_ACCESS_VIOLATION"},
      {SIGBUS, BUS_ADRALN, K::CONSTRAINT_ERROR, "EXCEPTION_DATATYPE_MISALIGNMENT"},
      {SIGFPE, FPE_INTDIV, K::CONSTRAINT_ERROR, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
      {SIGFPE, FPE_INTOVF, K::CONSTRAINT_ERROR, "EXCEPTION_INT_OVERFLOW"},
      {SIGILL, ILL_PRVOPC, K::PROGRAM_ERROR, "EXCEPTION_PRIV_INSTRUCTION"},
      {SIGTRAP, TRAP_TRACE, K::PROGRAM_ERROR, "EXCEPTION_SINGLE_STEP"},
      // What the faulting instruction tells, where the code alone cannot.
      {SIGFPE, FPE_INTDIV, K::CONSTRAINT_ERROR, "EXCEPTION_INT_OVERFLOW", I::Divide_Overflow},
      {SIGFPE, FPE_INTDIV, K::CONSTRAINT_ERROR, "EXCEPTION_INT_DIVIDE_BY_ZERO", I::Divide_By_Zero},
      {SIGSEGV, SI_KERNEL, K::PROGRAM_ERROR, "EXCEPTION_PRIV_INSTRUCTION", I::Privileged},
      {SIGSEGV, SEGV_MAPERR, K::PROGRAM_ERROR, "EXCEPTION_ACCESS_VIOLATION", I::Privileged},
      // Everything else.
      {SIGFPE, FPE_FLTDIV, K::PROGRAM_ERROR, "unhandled signal"},
      {SIGILL, ILL_ILLOPC, K::PROGRAM_ERROR, "unhandled signal"},
      {SIGTRAP, TRAP_BRKPT, K::PROGRAM_ERROR, "unhandled signal"},
      {SIGUSR1, SI_USER, K::PROGRAM_ERROR, "unhandled signal"},
      // Sent by a process, not a fault of the program's own.
      {SIGSEGV, SI_USER, K::PROGRAM_ERROR, "unhandled signal"},
      {SIGFPE, SI_QUEUE, K::PROGRAM_ERROR, "unhandled signal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.signal) + "/" + std::to_string(c.code));
    detail::Fault_Failure f = detail::Translate_Fault(c.signal, c.code, nullptr, c.instruction);
    EXPECT_EQ(f.Kind, c.kind);
    EXPECT_EQ(f.Message, c.message);
  }
}

TEST(FaultSignals, AccessJustBelowReadableMemoryIsAStackOverflow) {
  alignas(8) static char page_above[8192];
  auto above = reinterpret_cast<std::uintptr_t>(page_above + 4096) & ~std::uintptr_t{7};
  for (auto [signal, code] :
       {std::pair<int, int>{SIGSEGV, SEGV_MAPERR}, std::pair<int, int>{SIGBUS, BUS_ADRERR}}) {
    SCOPED_TRACE(signal);
    auto aligned = reinterpret_cast<const void*>(above - 4096);
    detail::Fault_Failure f = detail::Translate_Fault(signal, code, aligned);
    EXPECT_EQ(f.Kind, K::STORAGE_ERROR);
    EXPECT_EQ(f.Message, "stack overflow (or erroneous memory access)");
    // Not a multiple of 4: any other access violation.
    auto odd = reinterpret_cast<const void*>(above - 4096 + 2);
    // The page above is as readable as before; only the remainder of 2 on division by 4 changes
    // the result.
    f = detail::Translate_Fault(signal, code, odd);
    EXPECT_EQ(f.Kind, K::PROGRAM_ERROR);
    EXPECT_EQ(f.Message, "EXCEPTION_ACCESS_VIOLATION");
  }
  // At the top of the address space the page above wraps around.
  auto top = reinterpret_cast<const void*>(UINTPTR_MAX - 2047);
  // This address is a multiple of 4, so the wrap decides: 4096 more gives address 2048, not a
  // stack.
  EXPECT_EQ(detail::Translate_Fault(SIGSEGV, SEGV_MAPERR, top).Kind, K::PROGRAM_ERROR);
}

TEST(FaultSignals, ReadableQueryNeverFaults) {
  long page = sysconf(_SC_PAGESIZE);
  // One mapping keeps the two pages adjacent, so readable memory ends exactly where the PROT_NONE
  // page begins.
  void* mapped = mmap(nullptr, 2 * page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  auto* bytes = static_cast<char*>(mapped);
  ASSERT_EQ(mprotect(bytes + page, page, PROT_NONE), 0);
  int local = 0;
  EXPECT_TRUE(detail::Is_Readable(&local));
  EXPECT_TRUE(detail::Is_Readable(bytes));
  EXPECT_FALSE(detail::Is_Readable(bytes + page));
  EXPECT_FALSE(detail::Is_Readable(nullptr));
  munmap(bytes, 2 * page);
  // The same address was readable before the unmapping, so an answer remembered from the earlier
  // call would fail here.
  EXPECT_FALSE(detail::Is_Readable(bytes));
}

}  // namespace
}  // namespace vesk::app
