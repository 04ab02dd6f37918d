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

// The faulting instruction of the fault that the system reports: its record
// (a signal's siginfo_t, an exception's EXCEPTION_RECORD) and the machine
// context it hands the fault handler (a signal handler's third argument, an
// exception's CONTEXT). Never faults: it reads only memory that it has
// checked. Unknown on a processor whose instructions it does not read.
Instruction_Fault Classify_Faulting_Instruction(const void* record, const void* context) noexcept;

// An x86-64 instruction, or one of 32-bit x86 code, and the state it faulted
// in, for the decoder.
struct X86_64_State {
  std::span<const std::uint8_t> Code;  // from the faulting instruction on
  std::uint64_t Address;               // of the faulting instruction
  std::uint64_t Registers[16];         // rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi, r8 .. r15
  // Reads `size` bytes at `address`; false when they cannot be read.
  bool (*Read)(std::uint64_t address, void* to, std::size_t size) noexcept;
  // 32-bit code: no REX prefix, eight registers, [disp32] an absolute address
  // rather than one relative to the next instruction.
  bool Legacy_Mode = false;
};

Instruction_Fault Classify_X86_64(const X86_64_State& state) noexcept;

// The instruction at `address` in this process's own memory, with these
// registers (in encoding order; 32-bit code has eight); reads only what
// Is_Readable allows. For the machine-context readers of each system.
Instruction_Fault Classify_Own_Instruction(std::uint64_t address,
                                           const std::uint64_t (&registers)[16],
                                           bool legacy_mode = false) noexcept;

// An s390x instruction and the state it faulted in, for the decoder.
struct S390x_State {
  std::span<const std::uint8_t> Code;  // from the faulting instruction on
  std::uint64_t Registers[16];         // the general registers r0 .. r15
  // Reads `size` bytes at `address`; false when they cannot be read.
  bool (*Read)(std::uint64_t address, void* to, std::size_t size) noexcept;
};

Instruction_Fault Classify_S390x(const S390x_State& state) noexcept;

}  // namespace vesk::app::detail
