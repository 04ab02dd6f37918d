// What the faulting instruction tells that the fault's code alone does not:
// whether a divide fault divided by zero or overflowed (the minimum value by
// -1), and whether an access fault came from a privileged instruction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vesk::app::detail {

enum class Instruction_Fault : std::uint8_t {
  Unknown,
  Divide_By_Zero,
  Divide_Overflow,
  Privileged
};

// The faulting instruction of the machine context that the system hands the
// fault handler (a signal handler's third argument, an exception's CONTEXT).
// Never faults: it reads only memory that it has checked. Unknown on a
// processor whose instructions it does not read.
Instruction_Fault Classify_Faulting_Instruction(const void* context) noexcept;

// An x86-64 instruction and the state it faulted in, for the decoder.
struct X86_64_State {
  std::span<const std::uint8_t> Code;  // from the faulting instruction on
  std::uint64_t Address;               // of the faulting instruction
  std::uint64_t Registers[16];         // rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi, r8 .. r15
  // Reads `size` bytes at `address`; false when they cannot be read.
  bool (*Read)(std::uint64_t address, void* to, std::size_t size) noexcept;
};

Instruction_Fault Classify_X86_64(const X86_64_State& state) noexcept;

// The instruction at `address` in this process's own memory, with these
// registers (in encoding order); reads only what Is_Readable allows. For
// the machine-context readers of each system.
Instruction_Fault Classify_Own_Instruction(std::uint64_t address,
                                           const std::uint64_t (&registers)[16]) noexcept;

}  // namespace vesk::app::detail
