// The s390x instruction reader behind the fault translation. Linux reports a
// quotient too large for its register (the minimum value divided by -1) as a
// divide exception, as it does a division by zero: the divisor tells them
// apart.
#include <ucontext.h>

#include <csignal>
#include <cstring>
#include <optional>

#include "app/fault_instruction.hpp"
#include "app/faults/fault_table.hpp"

namespace vesk::app::detail {
namespace {

constexpr std::size_t Longest_Instruction = 6;

// Base plus index, each register 0 standing for none.
std::uint64_t Base_Plus_Index(const S390x_State& state, unsigned base, unsigned index) {
  return (base != 0 ? state.Registers[base] : 0) + (index != 0 ? state.Registers[index] : 0);
}

// Whether the divisor of a fixed-point divide is zero; nothing when the
// instruction is no divide or its operand cannot be read.
std::optional<bool> Divisor_Is_Zero(const S390x_State& state) {
  std::span<const std::uint8_t> code = state.Code;
  if (code.empty()) return std::nullopt;
  std::size_t size = 0;  // of the divisor, in bytes
  std::optional<unsigned> in_register;
  std::uint64_t address = 0;
  switch (code[0]) {
    case 0x1D:  // DR: the low half of R2
      if (code.size() < 2) return std::nullopt;
      size = 4;
      in_register = code[1] & 0xFu;
      break;
    case 0xB9:  // DSGR, DLGR (64 bits of R2); DSGFR, DLR (its low half)
      if (code.size() < 4) return std::nullopt;
      if (code[1] == 0x0D || code[1] == 0x87) {
        size = 8;
      } else if (code[1] == 0x1D || code[1] == 0x97) {
        size = 4;
      } else {
        return std::nullopt;
      }
      in_register = code[3] & 0xFu;
      break;
    case 0x5D:  // D: a word at D2(X2, B2), 12-bit displacement
      if (code.size() < 4) return std::nullopt;
      size = 4;
      address = Base_Plus_Index(state, code[2] >> 4u, code[1] & 0xFu) +
                (((code[2] & 0xFu) << 8u) | code[3]);
      break;
    case 0xE3: {  // DSG, DLG (a doubleword); DSGF, DL (a word): 20-bit signed displacement
      if (code.size() < 6) return std::nullopt;
      if (code[5] == 0x0D || code[5] == 0x87) {
        size = 8;
      } else if (code[5] == 0x1D || code[5] == 0x97) {
        size = 4;
      } else {
        return std::nullopt;
      }
      std::int32_t displacement =
          static_cast<std::int32_t>((code[4] << 12u) | ((code[2] & 0xFu) << 8u) | code[3]);
      if (displacement >= 0x80000) displacement -= 0x100000;
      address = Base_Plus_Index(state, code[2] >> 4u, code[1] & 0xFu) +
                static_cast<std::uint64_t>(static_cast<std::int64_t>(displacement));
      break;
    }
    default:
      return std::nullopt;
  }
  if (in_register) {
    const std::uint64_t value = state.Registers[*in_register];
    return (size == 8 ? value : value & 0xFFFF'FFFFu) == 0;
  }
  std::uint8_t bytes[8];
  if (!state.Read(address, bytes, size)) return std::nullopt;
  bool zero = true;
  for (std::size_t i = 0; i < size; ++i) zero = zero && bytes[i] == 0;
  return zero;
}

bool Read_If_Readable(std::uint64_t address, void* to, std::size_t size) noexcept {
  auto* at = reinterpret_cast<const char*>(address);
  if (!Is_Readable(at) || !Is_Readable(at + size - 1)) return false;
  std::memcpy(to, at, size);
  return true;
}

}  // namespace

Instruction_Fault Classify_S390x(const S390x_State& state) noexcept {
  const std::optional<bool> zero = Divisor_Is_Zero(state);
  if (!zero) return Instruction_Fault::Unknown;
  return *zero ? Instruction_Fault::Divide_By_Zero : Instruction_Fault::Divide_Overflow;
}

Instruction_Fault Classify_Faulting_Instruction(const void* record, const void* context) noexcept {
  const siginfo_t& info = *static_cast<const siginfo_t*>(record);
  // Only a divide exception is told apart. Its machine context has moved on
  // to the next instruction; the signal's address is the faulting one's.
  if (info.si_signo != SIGFPE) return Instruction_Fault::Unknown;
  S390x_State state{};
  const mcontext_t& machine = static_cast<const ucontext_t*>(context)->uc_mcontext;
  for (int i = 0; i < 16; ++i) state.Registers[i] = machine.gregs[i];
  state.Read = Read_If_Readable;
  const auto address = reinterpret_cast<std::uint64_t>(info.si_addr);
  // As much of the instruction as can be read: it may end a mapped page.
  std::uint8_t code[Longest_Instruction];
  std::size_t length = 0;
  while (length < Longest_Instruction && Read_If_Readable(address + length, code + length, 1)) {
    ++length;
  }
  state.Code = {code, length};
  return Classify_S390x(state);
}

}  // namespace vesk::app::detail
