// heap_program SIZE [MIB]: asks the heap for SIZE bytes once the start-up is
// done, with the address space limited to MIB mebibytes when given.
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>

#include "app/lifecycle.hpp"
#include "runtime/heap.hpp"

namespace {

std::uint32_t Size;

void Body() {
  vesk::Free(vesk::Alloc(Size));
}

}  // namespace

int main(int argc, char** argv, char** envp) {
  if (argc < 2) return 2;
  Size = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
  if (argc > 2) {
    rlim_t bytes = std::strtoul(argv[2], nullptr, 10) << 20;
    rlimit limit{bytes, bytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0) return 2;
  }
  return vesk::app::Run(argc, argv, envp, Body);
}
