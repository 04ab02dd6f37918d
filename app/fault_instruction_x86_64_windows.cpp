// The faulting instruction of a Windows exception's machine context (CONTEXT).
#include <windows.h>

#include "app/fault_instruction.hpp"

namespace vesk::app::detail {

Instruction_Fault Classify_Faulting_Instruction(const void*, const void* context) noexcept {
  const auto& c = *static_cast<const CONTEXT*>(context);
  const std::uint64_t in_encoding_order[16] = {c.Rax, c.Rcx, c.Rdx, c.Rbx, c.Rsp, c.Rbp,
                                               c.Rsi, c.Rdi, c.R8,  c.R9,  c.R10, c.R11,
                                               c.R12, c.R13, c.R14, c.R15};
  return Classify_Own_Instruction(c.Rip, in_encoding_order);
}

}  // namespace vesk::app::detail
