// Processors whose instructions the fault translation does not read: the
// signal's own code decides alone.
#include "app/fault_instruction.hpp"

namespace vesk::app::detail {

Instruction_Fault Classify_Faulting_Instruction(const void*, const void*) noexcept {
  return Instruction_Fault::Unknown;
}

}  // namespace vesk::app::detail
