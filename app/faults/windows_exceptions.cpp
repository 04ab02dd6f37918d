#include "app/faults/windows_exceptions.hpp"

#include <malloc.h>
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vesk::app {
namespace {

using detail::Fault_Code;
using detail::Instruction_Fault;

PVOID Handler = nullptr;

// Kept free below the stack's guard page for the handlers of a stack
// overflow: the system raises the overflow when the guard comes this close to
// the stack's end.
constexpr ULONG Stack_Guarantee = 64 * 1024;
// Stack that the raise needs below its frame: the C++ runtime's throw and the
// system's dispatch of it, which copies the machine context several times;
// above the guarantee, so that the guard page put back for the next overflow
// lies below the raise.
constexpr std::uintptr_t Raise_Room = Stack_Guarantee + 64 * 1024;
// A walk up the stack that finds no room by then gives up looking.
constexpr int Most_Frames_Passed = 1 << 20;

bool Allows(DWORD protection, DWORD any_of) noexcept {
  return (protection & (PAGE_GUARD | PAGE_NOACCESS)) == 0 && (protection & any_of) != 0;
}

bool Is_Committed_With(const void* address, DWORD any_of) noexcept {
  MEMORY_BASIC_INFORMATION region;
  return VirtualQuery(address, &region, sizeof region) == sizeof region &&
         region.State == MEM_COMMIT && Allows(region.Protect, any_of);
}

bool Is_Writable(const void* address) noexcept {
  return Is_Committed_With(
      address, PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY);
}

// What the unwind data of the function at `pc` says of its frame there.
struct Frame_Facts {
  bool Has_Handler;  // an exception or unwind handler: work to do as a failure leaves
  bool In_Prologue;  // the frame is not complete yet, and its handler is never called
};

Frame_Facts Facts_Of(DWORD64 image_base, const RUNTIME_FUNCTION* function, DWORD64 pc) noexcept {
  constexpr DWORD Indirect = 1;  // the entry names another entry, not unwind data
  if ((function->UnwindData & Indirect) != 0) {
    function =
        reinterpret_cast<const RUNTIME_FUNCTION*>(image_base + (function->UnwindData & ~Indirect));
  }
  // UNWIND_INFO: version and flags, prologue size, count of codes, frame register, codes.
  const auto* info = reinterpret_cast<const std::uint8_t*>(image_base + function->UnwindData);
  Frame_Facts facts{false, pc - (image_base + function->BeginAddress) < info[1]};
  // A fragment of a function chains to the entry that holds its handler.
  for (int links = 0; (info[0] >> 3 & UNW_FLAG_CHAININFO) != 0 && links < 32; ++links) {
    const auto* codes = reinterpret_cast<const std::uint16_t*>(info + 4);
    const auto* chained = reinterpret_cast<const RUNTIME_FUNCTION*>(codes + ((info[2] + 1) & ~1));
    info = reinterpret_cast<const std::uint8_t*>(image_base + chained->UnwindData);
  }
  facts.Has_Handler = (info[0] >> 3 & (UNW_FLAG_EHANDLER | UNW_FLAG_UHANDLER)) != 0;
  return facts;
}

// The probe that touches each page of a large frame in turn, which the
// frame's prologue calls before it allocates the frame. It has no unwind
// data, and is no leaf: it pushes rcx and rax first.
extern "C" void ___chkstk_ms();

// Leaves the stack probe by hand when the fault is in it; the caller is then
// at the fault, in its prologue.
bool Leave_Stack_Probe(CONTEXT& context) noexcept {
  auto start = reinterpret_cast<DWORD64>(&___chkstk_ms);
  constexpr DWORD64 Probe_Length = 64;  // longer than the probe, which its neighbour's entry ends
  DWORD64 image_base = 0;
  if (context.Rip < start || context.Rip >= start + Probe_Length ||
      RtlLookupFunctionEntry(context.Rip, &image_base, nullptr) != nullptr) {
    return false;
  }
  // Its faults are the pushes (at its first two bytes) and the probes after them.
  DWORD64 pushed = std::min<DWORD64>(context.Rip - start, 2);
  const auto* stack = reinterpret_cast<const DWORD64*>(context.Rsp);
  if (pushed == 2) context.Rax = stack[0];
  if (pushed >= 1) context.Rcx = stack[pushed - 1];
  context.Rip = stack[pushed];
  context.Rsp += 8 * (pushed + 1);
  return true;
}

struct Raise_Point {
  bool At_Fault;  // else at the call of a frame above
  bool Roomy;     // Raise_Room below it
};

// Moves `context` from the faulting instruction to where the raise starts:
// the faulting instruction itself, or the call of a frame above, past frames
// that the failure would leave without anything to do (no handler, or one
// that its prologue keeps from running). A frame is passed when the fault is
// in its prologue, which no handler covers, and when the raise would have too
// little stack (after a stack overflow).
Raise_Point Move_To_Raise_Point(CONTEXT& context) noexcept {
  ULONG_PTR lowest = 0, highest = 0;
  GetCurrentThreadStackLimits(&lowest, &highest);
  bool at_fault = true;
  bool roomy = true;
  for (int passed = 0; passed < Most_Frames_Passed; ++passed) {
    if (at_fault && Leave_Stack_Probe(context)) continue;
    bool on_stack = context.Rsp > lowest && context.Rsp <= highest;
    roomy = !on_stack || context.Rsp - lowest >= Raise_Room;
    DWORD64 image_base = 0;
    PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &image_base, nullptr);
    Frame_Facts facts{false, false};
    if (function != nullptr) facts = Facts_Of(image_base, function, context.Rip);
    bool in_prologue = at_fault && facts.In_Prologue;
    if (!in_prologue && (roomy || facts.Has_Handler)) break;
    if (function == nullptr) {
      // A leaf function: its return address is on top of the stack.
      if (!on_stack || !Is_Writable(reinterpret_cast<const void*>(context.Rsp))) break;
      context.Rip = *reinterpret_cast<const DWORD64*>(context.Rsp);
      context.Rsp += 8;
    } else {
      PVOID handler_data = nullptr;
      DWORD64 establisher = 0;
      RtlVirtualUnwind(UNW_FLAG_NHANDLER, image_base, context.Rip, function, &context,
                       &handler_data, &establisher, nullptr);
    }
    at_fault = false;
    if (context.Rip == 0) break;
  }
  return {at_fault, roomy};
}

}  // namespace

extern "C" {

// The trampoline that the handler sends the faulting thread to, entered as
// though called from the raise point. It keeps its caller's frame for the
// unwinder (the frame pointer holds the stack pointer of the raise point),
// aligns the stack and calls the raise with the handler's four arguments.
void Vesk_Fault_Trampoline();

// Called from the trampoline's code alone, so external under its plain name.
[[noreturn]] void Vesk_Raise_Fault(std::uint64_t kind, const char* message, std::size_t length,
                                   std::uint64_t after_stack_overflow);

[[noreturn]] void Vesk_Raise_Fault(std::uint64_t kind, const char* message, std::size_t length,
                                   std::uint64_t after_stack_overflow) {
  // The stack below is no frame's any more: put back the guard page that the
  // overflow used up, or the next overflow would find none.
  if (after_stack_overflow != 0) _resetstkoflw();
  Raise_From_Signal_Handler(static_cast<Failure_Kind>(kind), std::string_view(message, length));
}

}  // extern "C"

asm(R"(
  .text
  .p2align 4
  .def Vesk_Fault_Trampoline; .scl 2; .type 32; .endef
  .seh_proc Vesk_Fault_Trampoline
Vesk_Fault_Trampoline:
  pushq %rbp
  .seh_pushreg %rbp
  movq %rsp, %rbp
  .seh_setframe %rbp, 0
  .seh_endprologue
  andq $-16, %rsp
  subq $32, %rsp
  call Vesk_Raise_Fault
  int3
  .seh_endproc
)");

namespace detail {

bool Is_Processor_Fault(std::uint32_t code) noexcept {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_BREAKPOINT:
    case EXCEPTION_SINGLE_STEP:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_NONCONTINUABLE_EXCEPTION:
    case EXCEPTION_STACK_OVERFLOW:
    case EXCEPTION_INVALID_DISPOSITION:
      return true;
    default:
      // Among them EXCEPTION_GUARD_PAGE: a guard page is a notice to whoever
      // set it, and the system's own stack growth uses them.
      return false;
  }
}

bool Is_Readable(const void* address) noexcept {
  return Is_Committed_With(address, PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY |
                                        PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE |
                                        PAGE_EXECUTE_WRITECOPY);
}

Fault_Failure Translate_Exception(std::uint32_t code, const void* address,
                                  Instruction_Fault instruction) noexcept {
  // Windows reports a quotient that overflows as a division by zero when it
  // runs under another system's kernel (wine): the divisor tells.
  if (code == EXCEPTION_INT_DIVIDE_BY_ZERO && instruction == Instruction_Fault::Divide_Overflow) {
    code = EXCEPTION_INT_OVERFLOW;
  }
  return Translate_Fault_Code(static_cast<Fault_Code>(code), address);
}

}  // namespace detail

long SEH_Error_Handler(EXCEPTION_POINTERS* info) noexcept {
  const EXCEPTION_RECORD& record = *info->ExceptionRecord;
  CONTEXT& context = *info->ContextRecord;
  if (!detail::Is_Processor_Fault(record.ExceptionCode) ||
      (record.ExceptionFlags & EXCEPTION_NONCONTINUABLE) != 0) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  const void* address = nullptr;
  if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
    address = reinterpret_cast<const void*>(record.ExceptionInformation[1]);
  }
  Instruction_Fault instruction = Instruction_Fault::Unknown;
  if (record.ExceptionCode == EXCEPTION_INT_DIVIDE_BY_ZERO) {
    instruction = detail::Classify_Faulting_Instruction(nullptr, &context);
  }
  detail::Fault_Failure failure =
      detail::Translate_Exception(record.ExceptionCode, address, instruction);

  Raise_Point point = Move_To_Raise_Point(context);
  if (!Is_Writable(reinterpret_cast<const void*>(context.Rsp - 8))) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  // The return address of a call from the raise point. The unwinder looks up
  // the instruction before a return address: one past the faulting
  // instruction's first byte keeps the lookup on the faulting instruction.
  context.Rsp -= 8;
  *reinterpret_cast<DWORD64*>(context.Rsp) = point.At_Fault ? context.Rip + 1 : context.Rip;
  context.Rip = reinterpret_cast<DWORD64>(&Vesk_Fault_Trampoline);
  context.Rcx = static_cast<DWORD64>(failure.Kind);
  context.Rdx = reinterpret_cast<DWORD64>(failure.Message.data());
  context.R8 = failure.Message.size();
  // With too little room the guard page would go inside the raise's own stack.
  context.R9 = record.ExceptionCode == EXCEPTION_STACK_OVERFLOW && point.Roomy;
  // The raise runs as compiled code expects: no single-stepping, string
  // instructions forward.
  constexpr DWORD Trap_Flag = 0x100, Direction_Flag = 0x400;
  context.EFlags &= ~(Trap_Flag | Direction_Flag);
  return EXCEPTION_CONTINUE_EXECUTION;
}

void Install_Fault_Handlers() noexcept {
  if (Handler != nullptr) return;
  ULONG guarantee = Stack_Guarantee;
  SetThreadStackGuarantee(&guarantee);
  // First in the list: before any handler that a library of the process adds.
  Handler = AddVectoredExceptionHandler(1, SEH_Error_Handler);
}

void Restore_Fault_Handlers() noexcept {
  // The stack guarantee stays: the system cannot make it smaller again.
  if (Handler == nullptr) return;
  RemoveVectoredExceptionHandler(Handler);
  Handler = nullptr;
}

}  // namespace vesk::app
