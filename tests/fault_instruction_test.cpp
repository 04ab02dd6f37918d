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

#if defined(__x86_64__) || defined(__i386__)

TEST(FaultInstruction, DivideByZeroOrOverflowByTheDivisor) {
  struct Case {
    const char* text;
    std::vector<std::uint8_t> code;
    std::vector<std::pair<int, std::uint64_t>> registers;  // encoding index, value
    std::uint64_t cell;
    F expected;
    bool legacy = false;  // 32-bit code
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
      // 32-bit code: [disp32] is absolute, addresses wrap at 32 bits, 0x48 is
      // dec eax and no prefix, and 0x67 means 16-bit addressing.
      {"idiv ecx", {0xF7, 0xF9}, {{1, 0}}, 0, F::Divide_By_Zero, true},
      {"idiv dword [0x10000]",
       {0xF7, 0x3D, 0x00, 0x00, 0x01, 0x00},
       {},
       Ones,
       F::Divide_Overflow,
       true},
      {"idiv dword [rip+0x10000]", {0xF7, 0x3D, 0x00, 0x00, 0x01, 0x00}, {}, Ones, F::Unknown},
      {"idiv dword [eax+4]", {0xF7, 0x78, 0x04}, {{0, 0x1'0000'FFFC}}, 0, F::Divide_By_Zero, true},
      {"dec eax", {0x48, 0xF7, 0xF9}, {{1, 0}}, 0, F::Unknown, true},
      {"idiv dword [bx+si]", {0x67, 0xF7, 0x38}, {{0, Cell_Address}}, 0, F::Unknown, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Cell = c.cell;
    X86_64_State state{};
    state.Code = c.code;
    state.Address = 0x400000;
    state.Read = Read_Cell;
    state.Legacy_Mode = c.legacy;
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

#endif

#if defined(__s390x__)

TEST(FaultInstruction, S390xDivideByZeroOrOverflowByTheDivisor) {
  struct Case {
    const char* text;
    std::vector<std::uint8_t> code;
    std::vector<std::pair<int, std::uint64_t>> registers;  // r0 .. r15
    std::uint64_t cell;
    F expected;
  };
  constexpr std::uint64_t Ones = ~std::uint64_t{0};
  const Case cases[] = {
      {"dsgr %r10,%r1", {0xB9, 0x0D, 0x00, 0xA1}, {{1, 0}}, 0, F::Divide_By_Zero},
      {"dsgr %r10,%r1", {0xB9, 0x0D, 0x00, 0xA1}, {{1, Ones}}, 0, F::Divide_Overflow},
      {"dlgr %r4,%r6", {0xB9, 0x87, 0x00, 0x46}, {{6, 3}}, 0, F::Divide_Overflow},
      // The 32-bit forms divide by the register's low half alone.
      {"dsgfr %r2,%r3",
       {0xB9, 0x1D, 0x00, 0x23},
       {{3, 0xFFFF'FFFF'0000'0000}},
       0,
       F::Divide_By_Zero},
      {"dsgfr %r2,%r3", {0xB9, 0x1D, 0x00, 0x23}, {{3, Ones}}, 0, F::Divide_Overflow},
      {"dlr %r4,%r6", {0xB9, 0x97, 0x00, 0x46}, {{6, 0x1'0000'0000}}, 0, F::Divide_By_Zero},
      {"dr %r2,%r5", {0x1D, 0x25}, {{5, 0x1'0000'0000}}, 0, F::Divide_By_Zero},
      {"dr %r2,%r5", {0x1D, 0x25}, {{5, 7}}, 0, F::Divide_Overflow},
      // Storage operands: base plus index plus displacement, r0 standing for none.
      {"d %r2,8(%r3,%r4)",
       {0x5D, 0x23, 0x40, 0x08},
       {{3, 4}, {4, Cell_Address - 12}},
       0,
       F::Divide_By_Zero},
      {"dsg %r10,-8(%r11)",
       {0xE3, 0xA0, 0xBF, 0xF8, 0xFF, 0x0D},
       {{11, Cell_Address + 8}},
       Ones,
       F::Divide_Overflow},
      {"dsgf %r1,4(%r2)",
       {0xE3, 0x10, 0x20, 0x04, 0x00, 0x1D},
       {{2, Cell_Address - 4}},
       0,
       F::Divide_By_Zero},
      {"dl %r2,0x10000(%r0,%r0)",
       {0xE3, 0x20, 0x00, 0x00, 0x10, 0x97},
       {{0, 0x5000}},
       0,
       F::Divide_By_Zero},
      // Only the word at the address (the cell's bytes are 00000000FFFFFFFF).
      {"dl %r2,0x10000",
       {0xE3, 0x20, 0x00, 0x00, 0x10, 0x97},
       {},
       0x0000'0000'FFFF'FFFF,
       F::Divide_By_Zero},
      {"dlg %r2,0x10000",
       {0xE3, 0x20, 0x00, 0x00, 0x10, 0x87},
       {},
       0x0000'0000'FFFF'FFFF,
       F::Divide_Overflow},
      // An operand that cannot be read, a cut-off instruction, and no divide.
      {"dlg %r4,0(%r5)", {0xE3, 0x40, 0x50, 0x00, 0x00, 0x87}, {{5, 0x20000}}, 0, F::Unknown},
      {"dsgr, cut off", {0xB9, 0x0D}, {{1, 0}}, 0, F::Unknown},
      {"msgr %r1,%r2", {0xB9, 0x0C, 0x00, 0x12}, {{2, 0}}, 0, F::Unknown},
      {"lg %r1,0(%r2)", {0xE3, 0x10, 0x20, 0x00, 0x00, 0x04}, {{2, Cell_Address}}, 0, F::Unknown},
      {"nothing", {}, {}, 0, F::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Cell = c.cell;
    S390x_State state{};
    state.Code = c.code;
    state.Read = Read_Cell;
    for (auto [index, value] : c.registers) state.Registers[index] = value;
    EXPECT_EQ(Classify_S390x(state), c.expected);
  }
}

#endif

}  // namespace
}  // namespace vesk::app::detail
