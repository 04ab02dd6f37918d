#include "app/fault_instruction.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace vesk::app::detail {
namespace {

using F = Instruction_Fault;

// Memory the decoder may read: one 8-byte cell at a fixed address.
constexpr std::uint64_t Cell_Address = 0x10000;
std::uint64_t Cell = 0;

bool Read_Cell(std::uint64_t address, void* to, std::size_t size) noexcept {
  if (address < Cell_Address || address + size > Cell_Address + 8) return false;
  std::memcpy(to, reinterpret_cast<const char*>(&Cell) + (address - Cell_Address), size);
  return true;
}

TEST(FaultInstruction, DivideByZeroOrOverflowByTheDivisor) {
  struct Case {
    const char* text;
    std::vector<std::uint8_t> code;
    std::vector<std::pair<int, std::uint64_t>> registers;  // encoding index, value
    std::uint64_t cell;
    F expected;
  };
  constexpr std::uint64_t Ones = ~std::uint64_t{0};
  const Case cases[] = {
      {"idiv ecx", {0xF7, 0xF9}, {{1, 0}}, 0, F::Divide_By_Zero},
      {"idiv ecx", {0xF7, 0xF9}, {{1, 0xFFFFFFFF}}, 0, F::Divide_Overflow},
      // Only the operand's own bits count: the upper half of rcx is not ecx.
      {"idiv ecx", {0xF7, 0xF9}, {{1, 0xFFFFFFFF00000000}}, 0, F::Divide_By_Zero},
      {"idiv rcx", {0x48, 0xF7, 0xF9}, {{1, 0xFFFFFFFF00000000}}, 0, F::Divide_Overflow},
      {"idiv r8d", {0x41, 0xF7, 0xF8}, {{8, 0}, {0, 7}}, 0, F::Divide_By_Zero},
      {"idiv r8d", {0x41, 0xF7, 0xF8}, {{8, Ones}}, 0, F::Divide_Overflow},
      {"div cx", {0x66, 0xF7, 0xF1}, {{1, 0x10000}}, 0, F::Divide_By_Zero},
      {"div cl", {0xF6, 0xF1}, {{1, 0x100}}, 0, F::Divide_By_Zero},
      {"div ch", {0xF6, 0xF5}, {{1, 0x100}}, 0, F::Divide_Overflow},
      {"idiv dword [rbp-8]", {0xF7, 0x7D, 0xF8}, {{5, Cell_Address + 8}}, 0, F::Divide_By_Zero},
      {"idiv dword [rbp-8]", {0xF7, 0x7D, 0xF8}, {{5, Cell_Address + 8}}, Ones, F::Divide_Overflow},
      {"idiv dword [rsp]", {0xF7, 0x3C, 0x24}, {{4, Cell_Address}}, 0, F::Divide_By_Zero},
      // From the next instruction at 0x400007, 0x10000 is 0x3F0007 back.
      {"idiv qword [rip-0x3F0007]",
       {0x48, 0xF7, 0x3D, 0xF9, 0xFF, 0xC0, 0xFF},
       {},
       Ones,
       F::Divide_Overflow},
      {"cs: idiv dword [rax+rcx*4+8]",
       {0x2E, 0xF7, 0x7C, 0x88, 0x08},
       {{0, Cell_Address - 16}, {1, 2}},
       0,
       F::Divide_By_Zero},
      // An operand that cannot be read, a segment base the decoder does not
      // know, and no divide at all.
      {"idiv dword [rax]", {0xF7, 0x38}, {{0, 0x20000}}, 0, F::Unknown},
      {"fs: idiv dword [rax]", {0x64, 0xF7, 0x38}, {{0, Cell_Address}}, 0, F::Unknown},
      {"imul ecx", {0xF7, 0xE9}, {{1, 0}}, 0, F::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Cell = c.cell;
    X86_64_State state{};
    state.Code = c.code;
    state.Address = 0x400000;
    state.Read = Read_Cell;
    for (auto [index, value] : c.registers) state.Registers[index] = value;
    EXPECT_EQ(Classify_X86_64(state), c.expected);
  }
}

TEST(FaultInstruction, PrivilegedInstructions) {
  const std::vector<std::uint8_t> privileged[] = {
      {0xF4},              // hlt
      {0xFA},              // cli
      {0xEC},              // in al, dx
      {0xE6, 0x80},        // out 0x80, al
      {0x0F, 0x01, 0x10},  // lgdt [rax]
      {0x0F, 0x22, 0xD8},  // mov cr3, rax
      {0x0F, 0x30},        // wrmsr
      {0x66, 0xEF},        // out dx, ax
  };
  for (const auto& code : privileged) {
    X86_64_State state{};
    state.Code = code;
    state.Read = Read_Cell;
    EXPECT_EQ(Classify_X86_64(state), F::Privileged) << int(code[0]);
  }
  for (const std::vector<std::uint8_t>& code :
       {std::vector<std::uint8_t>{0x90}, {0x8B, 0x00}, {0x0F, 0x0B}, {}}) {
    X86_64_State state{};
    state.Code = code;
    state.Read = Read_Cell;
    EXPECT_EQ(Classify_X86_64(state), F::Unknown);
  }
}

}  // namespace
}  // namespace vesk::app::detail
