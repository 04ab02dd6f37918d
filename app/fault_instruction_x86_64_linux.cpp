// The faulting instruction of a Linux signal's machine context (ucontext_t),
// in 64-bit or 32-bit x86 code.
#include <ucontext.h>

#include <cstddef>
#include <iterator>
#include <type_traits>

#include "app/fault_instruction.hpp"

namespace vesk::app::detail {

Instruction_Fault Classify_Faulting_Instruction(const void*, const void* context) noexcept {
  const auto& registers = static_cast<const ucontext_t*>(context)->uc_mcontext.gregs;
#if defined(__x86_64__)
  constexpr int In_Encoding_Order[] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP,
                                       REG_RSI, REG_RDI, REG_R8,  REG_R9,  REG_R10, REG_R11,
                                       REG_R12, REG_R13, REG_R14, REG_R15};
  constexpr int Instruction_Pointer = REG_RIP;
  constexpr bool Legacy_Mode = false;
#else
  constexpr int In_Encoding_Order[] = {REG_EAX, REG_ECX, REG_EDX, REG_EBX,
                                       REG_ESP, REG_EBP, REG_ESI, REG_EDI};
  constexpr int Instruction_Pointer = REG_EIP;
  constexpr bool Legacy_Mode = true;
#endif
  // A register's bits, not its sign: greg_t is signed.
  using Register = std::make_unsigned_t<greg_t>;
  std::uint64_t values[16] = {};
  for (std::size_t i = 0; i < std::size(In_Encoding_Order); ++i) {
    values[i] = static_cast<Register>(registers[In_Encoding_Order[i]]);
  }
  return Classify_Own_Instruction(static_cast<Register>(registers[Instruction_Pointer]), values,
                                  Legacy_Mode);
}

}  // namespace vesk::app::detail
