// heap_program SIZE [MIB]: asks the heap for SIZE bytes once the start-up is
// done, with the address space (on Windows the committed memory) limited to
// MIB mebibytes when given.
// heap_program to-zero SIZE: first makes live blocks whose usable sizes take
// the allowance to exactly 0 (a large block that the allocator rounds up by
// more than the headroom), then asks for SIZE bytes.
#include <malloc.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vesk/runtime/heap.hpp>

#include "app/lifecycle.hpp"
#include "runtime/available_memory.hpp"
#include "runtime/platform/usable_size.hpp"

namespace {

std::uint32_t Size;
bool To_Zero = false;

std::int64_t Usable_Size_Of_Request(std::uint32_t n) {
  void* probe = std::malloc(n);
  auto usable = static_cast<std::int64_t>(vesk::detail::Usable_Size(probe));
  std::free(probe);
  return usable;
}

// Leaves the allowance at exactly 0 with blocks that the headroom check lets
// through; exits 3 when the allocator's rounding gives no such pair.
void Take_Allowance_To_Zero() {
  constexpr std::int64_t Headroom = 4096, Page = 4096;
#ifdef M_MMAP_THRESHOLD
  // A fixed threshold: freeing a large probe must not move large blocks to the arena.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  std::int64_t left = vesk::detail::Available_Memory();
  // A large block's usable size is a whole number of pages less its header:
  // leave exactly that much with small blocks first. One block does it where
  // the small blocks' usable sizes meet every residue the allowance can have
  // (a 64-bit allocator); a 32-bit one's do not, and the smallest block, taken
  // first, moves the allowance to a residue that one block meets.
  std::int64_t header = Page - Usable_Size_Of_Request(Page * 64) % Page;
  for (int blocks = 0; blocks < 16 && (left + header) % Page != 0; ++blocks) {
    std::uint32_t fitting = 1;
    for (std::uint32_t n = 1; n < Page; ++n) {
      if ((left - Usable_Size_Of_Request(n) + header) % Page == 0) {
        fitting = n;
        break;
      }
    }
    vesk::Alloc(fitting);
    left = vesk::detail::Available_Memory();
  }
  auto large = static_cast<std::uint32_t>(left - Headroom - 1);
  if (Usable_Size_Of_Request(large) != left) std::exit(3);
  vesk::Alloc(large);
  if (vesk::detail::Available_Memory() != 0) std::exit(3);
}

bool Limit_Memory(std::uint64_t bytes) {
#ifdef _WIN32
  // The process puts itself in a job whose committed memory is limited.
  HANDLE job = CreateJobObjectA(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
  limits.ProcessMemoryLimit = bytes;
  return job != nullptr &&
         SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) &&
         AssignProcessToJobObject(job, GetCurrentProcess());
#else
  // rlim_t has 32 bits on a 32-bit target: a limit beyond it is no limit.
  const auto as_limit = bytes > static_cast<std::uint64_t>(static_cast<rlim_t>(-1))
                            ? static_cast<rlim_t>(-1)
                            : static_cast<rlim_t>(bytes);
  rlimit limit{as_limit, as_limit};
  return setrlimit(RLIMIT_AS, &limit) == 0;
#endif
}

void Body() {
  if (To_Zero) Take_Allowance_To_Zero();
  vesk::Free(vesk::Alloc(Size));
}

}  // namespace

int main(int argc, char** argv, char** envp) {
  if (argc < 2) return 2;
  int size_at = 1;
  if (std::string_view(argv[1]) == "to-zero") {
    To_Zero = true;
    size_at = 2;
    if (argc < 3) return 2;
  }
  Size = static_cast<std::uint32_t>(std::strtoul(argv[size_at], nullptr, 10));
  if (!To_Zero && argc > 2 && !Limit_Memory(std::strtoull(argv[2], nullptr, 10) << 20)) return 2;
  return vesk::app::Run(argc, argv, envp, Body);
}
