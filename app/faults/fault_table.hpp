// The failure that each processor fault stands for, the same on every
// platform. Faults go by the codes that Windows gives them; the POSIX delivery
// maps each signal onto one of these codes first.
#pragma once

#include <cstdint>
#include <string_view>
#include <vesk/runtime/failure.hpp>

namespace vesk::app::detail {

enum class Fault_Code : std::uint32_t {
  Access_Violation = 0xC0000005,
  Stack_Overflow = 0xC00000FD,
  Int_Divide_By_Zero = 0xC0000094,
  Int_Overflow = 0xC0000095,
  Array_Bounds_Exceeded = 0xC000008C,
  Datatype_Misalignment = 0x80000002,
  Priv_Instruction = 0xC0000096,
  Single_Step = 0x80000004,
  Noncontinuable_Exception = 0xC0000025,
  Invalid_Disposition = 0xC0000026,
  // No code of the table: what a signal that is no known fault maps to.
  Other = 0,
};

struct Fault_Failure {
  Failure_Kind Kind;
  std::string_view Message;
};

// The failure for this code; `address` is the data address whose access
// failed, for an access violation. An access just below readable memory, at
// a multiple of 4, is taken for a stack overflow.
Fault_Failure Translate_Fault_Code(Fault_Code code, const void* address) noexcept;

// Whether the process may read the byte at `address`; never faults itself.
// Each delivery defines it with its platform's query.
bool Is_Readable(const void* address) noexcept;

}  // namespace vesk::app::detail
