// The x86-64 instruction decoder behind the fault translation, for 32-bit
// x86 code too: just enough of the encoding to find a divide's divisor and to
// recognise the privileged instructions, which Linux reports as a general
// access fault. The machine context of each system is read beside it
// (fault_instruction_x86_64_*.cpp).
#include <algorithm>
#include <cstring>
#include <iterator>

#include "app/fault_instruction.hpp"
#include "app/faults/fault_table.hpp"

namespace vesk::app::detail {
namespace {

constexpr std::size_t Longest_Instruction = 15;

struct Prefixes {
  bool Operand_16 = false;
  bool Address_32 = false;
  bool Segment_Base = false;  // fs or gs: a base this decoder does not know
  std::uint8_t Rex = 0;
};

bool Is_Privileged(std::span<const std::uint8_t> code) {
  if (code.empty()) return false;
  std::uint8_t op = code[0];
  // hlt, cli, sti, in and out (immediate and dx forms)
  if (op == 0xF4 || op == 0xFA || op == 0xFB || (op >= 0xE4 && op <= 0xE7) ||
      (op >= 0xEC && op <= 0xEF))
    return true;
  if (op != 0x0F || code.size() < 2) return false;
  std::uint8_t op2 = code[1];
  // lgdt/lidt group, clts, invd, wbinvd, mov to and from control and debug
  // registers, wrmsr, rdmsr
  return op2 == 0x00 || op2 == 0x01 || op2 == 0x06 || op2 == 0x08 || op2 == 0x09 ||
         (op2 >= 0x20 && op2 <= 0x23) || op2 == 0x30 || op2 == 0x32;
}

// The divisor of div or idiv (F6 /6 /7, F7 /6 /7), or false when the operand
// cannot be found.
bool Divisor(const X86_64_State& state, std::span<const std::uint8_t> code, const Prefixes& p,
             std::uint64_t& divisor) {
  if (code.size() < 2 || (code[0] != 0xF6 && code[0] != 0xF7)) return false;
  std::uint8_t modrm = code[1];
  unsigned mod = modrm >> 6, reg = (modrm >> 3) & 7, rm = modrm & 7;
  if (reg != 6 && reg != 7) return false;
  // In 32-bit code the address-size prefix selects 16-bit addressing, which
  // nothing compiled for it uses.
  if (state.Legacy_Mode && p.Address_32 && mod != 3) return false;
  bool rex_w = (p.Rex & 8) != 0, rex_x = (p.Rex & 2) != 0, rex_b = (p.Rex & 1) != 0;
  std::size_t size = code[0] == 0xF6 ? 1 : rex_w ? 8 : p.Operand_16 ? 2 : 4;

  std::uint64_t value = 0;
  if (mod == 3) {
    unsigned index = rm | (rex_b ? 8u : 0u);
    value = state.Registers[index];
    // Without REX, byte registers 4..7 are ah, ch, dh, bh.
    if (size == 1 && p.Rex == 0 && rm >= 4) value = state.Registers[rm - 4] >> 8;
  } else {
    if (p.Segment_Base) return false;
    std::size_t at = 2;
    std::uint64_t address = 0;
    bool rip_relative = false;
    if (rm == 4) {
      if (code.size() <= at) return false;
      std::uint8_t sib = code[at++];
      unsigned scale = sib >> 6, index = ((sib >> 3) & 7) | (rex_x ? 8u : 0u), base = sib & 7;
      if (index != 4) address += state.Registers[index] << scale;
      if (base == 5 && mod == 0) {
        mod = 2;  // a 32-bit displacement and no base
      } else {
        address += state.Registers[base | (rex_b ? 8u : 0u)];
      }
    } else if (rm == 5 && mod == 0) {
      rip_relative = !state.Legacy_Mode;
      mod = 2;
    } else {
      address += state.Registers[rm | (rex_b ? 8u : 0u)];
    }
    std::size_t displacement_size = mod == 1 ? 1 : mod == 2 ? 4 : 0;
    if (code.size() < at + displacement_size) return false;
    if (displacement_size == 1)
      address += static_cast<std::uint64_t>(static_cast<std::int8_t>(code[at]));
    if (displacement_size == 4) {
      std::int32_t d;
      std::memcpy(&d, &code[at], 4);
      address += static_cast<std::uint64_t>(static_cast<std::int64_t>(d));
    }
    at += displacement_size;
    // Relative to the next instruction; div has no immediate operand.
    std::size_t prefix_length = static_cast<std::size_t>(code.data() - state.Code.data());
    if (rip_relative) address += state.Address + prefix_length + at;
    if (p.Address_32 || state.Legacy_Mode) address &= 0xFFFFFFFFu;
    if (!state.Read(address, &value, size)) return false;
  }
  if (size < 8) value &= (std::uint64_t{1} << (8 * size)) - 1;
  divisor = value;
  return true;
}

bool Read_If_Readable(std::uint64_t address, void* to, std::size_t size) noexcept {
  auto* at = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(address));
  if (!Is_Readable(at) || !Is_Readable(at + size - 1)) return false;
  std::memcpy(to, at, size);
  return true;
}

}  // namespace

Instruction_Fault Classify_X86_64(const X86_64_State& state) noexcept {
  Prefixes p;
  std::span<const std::uint8_t> code =
      state.Code.first(std::min(state.Code.size(), Longest_Instruction));
  while (!code.empty()) {
    std::uint8_t b = code[0];
    if (b == 0x66) {
      p.Operand_16 = true;
    } else if (b == 0x67) {
      p.Address_32 = true;
    } else if (b == 0x64 || b == 0x65) {
      p.Segment_Base = true;
    } else if (b != 0xF0 && b != 0xF2 && b != 0xF3 && b != 0x2E && b != 0x36 && b != 0x3E &&
               b != 0x26) {
      break;
    }
    code = code.subspan(1);
  }
  // In 32-bit code these bytes are inc and dec, never a prefix.
  if (!state.Legacy_Mode && !code.empty() && (code[0] & 0xF0) == 0x40) {
    p.Rex = code[0];
    code = code.subspan(1);
  }
  if (Is_Privileged(code)) return Instruction_Fault::Privileged;
  std::uint64_t divisor;
  if (Divisor(state, code, p, divisor)) {
    return divisor == 0 ? Instruction_Fault::Divide_By_Zero : Instruction_Fault::Divide_Overflow;
  }
  return Instruction_Fault::Unknown;
}

Instruction_Fault Classify_Own_Instruction(std::uint64_t address,
                                           const std::uint64_t (&registers)[16],
                                           bool legacy_mode) noexcept {
  X86_64_State state{};
  std::copy(std::begin(registers), std::end(registers), state.Registers);
  state.Address = address;
  state.Legacy_Mode = legacy_mode;
  state.Read = Read_If_Readable;
  // As much of the instruction as can be read: it may end a mapped page.
  std::uint8_t code[Longest_Instruction];
  std::size_t length = 0;
  while (length < Longest_Instruction &&
         Read_If_Readable(state.Address + length, code + length, 1)) {
    ++length;
  }
  state.Code = {code, length};
  return Classify_X86_64(state);
}

}  // namespace vesk::app::detail
