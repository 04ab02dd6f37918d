// The failure being raised, from the raise until its exception object exists.
// The C++ runtime takes that object's storage from the heap; when the heap
// refuses it too, the runtime ends the run through std::terminate, and this
// is what the end can still report. Internal to the failure machinery.
#pragma once

#include <optional>
#include <string_view>
#include <vesk/runtime/failure.hpp>

namespace vesk::detail {

void Begin_Raise(Failure_Kind kind, std::string_view message, std::string_view reason) noexcept;
// Called by the failure's constructor.
void Raise_Has_Storage() noexcept;

struct Raise_Without_Storage {
  Failure_Kind Kind;
  // In the raising frame, which is still on the stack.
  std::string_view Message;
  std::string_view Reason;
};
// The raise on this thread whose exception object could not be made, if any.
std::optional<Raise_Without_Storage> Raise_Missing_Storage() noexcept;

}  // namespace vesk::detail
