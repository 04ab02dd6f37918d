// The faulting instruction of a Linux signal's machine context (ucontext_t).
#include <ucontext.h>

#include "app/fault_instruction.hpp"

namespace vesk::app::detail {

Instruction_Fault Classify_Faulting_Instruction(const void* context) noexcept {
  const auto& registers = static_cast<const ucontext_t*>(context)->uc_mcontext.gregs;
  constexpr int In_Encoding_Order[16] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP,
                                         REG_RSI, REG_RDI, REG_R8,  REG_R9,  REG_R10, REG_R11,
                                         REG_R12, REG_R13, REG_R14, REG_R15};
  std::uint64_t values[16];
  for (int i = 0; i < 16; ++i) {
    values[i] = static_cast<std::uint64_t>(registers[In_Encoding_Order[i]]);
  }
  return Classify_Own_Instruction(static_cast<std::uint64_t>(registers[REG_RIP]), values);
}

}  // namespace vesk::app::detail
