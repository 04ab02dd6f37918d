#include "app/faults/fault_table.hpp"

#include <cstdint>

#include "app/faults/fault_handlers.hpp"

namespace vesk::app {
namespace detail {
namespace {

constexpr std::string_view Stack_Overflow_Message = "stack overflow (or erroneous memory access)";

struct Fault_Row {
  Fault_Code Code;
  Failure_Kind Kind;
  std::string_view Message;
};

constexpr Fault_Row Fault_Table[] = {
    {Fault_Code::Access_Violation, Failure_Kind::PROGRAM_ERROR, "EXCEPTION_ACCESS_VIOLATION"},
    {Fault_Code::Stack_Overflow, Failure_Kind::STORAGE_ERROR, "EXCEPTION_STACK_OVERFLOW"},
    {Fault_Code::Int_Divide_By_Zero, Failure_Kind::CONSTRAINT_ERROR,
     "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {Fault_Code::Int_Overflow, Failure_Kind::CONSTRAINT_ERROR, "EXCEPTION_INT_OVERFLOW"},
    {Fault_Code::Array_Bounds_Exceeded, Failure_Kind::CONSTRAINT_ERROR,
     "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {Fault_Code::Datatype_Misalignment, Failure_Kind::CONSTRAINT_ERROR,
     "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {Fault_Code::Priv_Instruction, Failure_Kind::PROGRAM_ERROR, "EXCEPTION_PRIV_INSTRUCTION"},
    {Fault_Code::Single_Step, Failure_Kind::PROGRAM_ERROR, "EXCEPTION_SINGLE_STEP"},
    {Fault_Code::Noncontinuable_Exception, Failure_Kind::PROGRAM_ERROR,
     "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {Fault_Code::Invalid_Disposition, Failure_Kind::PROGRAM_ERROR, "EXCEPTION_INVALID_DISPOSITION"},
};

// A push or call just below the stack's end: aligned, and the stack itself is
// readable a page above.
bool Looks_Like_Stack_Overflow(const void* address) noexcept {
  auto at = reinterpret_cast<std::uintptr_t>(address);
  return at % 4 == 0 && at <= UINTPTR_MAX - 4096 &&
         Is_Readable(reinterpret_cast<const void*>(at + 4096));
}

}  // namespace

Fault_Failure Translate_Fault_Code(Fault_Code code, const void* address) noexcept {
  if (code == Fault_Code::Access_Violation && Looks_Like_Stack_Overflow(address)) {
    return {Failure_Kind::STORAGE_ERROR, Stack_Overflow_Message};
  }
  for (const Fault_Row& row : Fault_Table) {
    if (row.Code == code) return {row.Kind, row.Message};
  }
  return {Failure_Kind::PROGRAM_ERROR, "unhandled signal"};
}

}  // namespace detail

void Raise_From_Signal_Handler(Failure_Kind kind, std::string_view message) {
  // Called where the fault was, or as though the faulting instruction had
  // called it: the failure unwinds from there to the program's handler.
  Raise(kind, message);
}

}  // namespace vesk::app
