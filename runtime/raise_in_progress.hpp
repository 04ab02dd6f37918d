// The failure being raised, from the raise until its exception object exists.
// The C++ runtime takes that object's storage from the heap; when the heap
// refuses it too, the runtime ends the run through std::terminate, and this
// is what the end can still report. Internal to the failure machinery.
#pragma once

#include <string_view>
#include <vesk/runtime/failure.hpp>

namespace vesk::detail {

void Begin_Raise(Failure_Kind kind, std::string_view message, std::string_view reason) noexcept;
// Called by the failure's constructor.
void Raise_Has_Storage() noexcept;
// What Raise_Missing_Storage (failure.hpp) answers is kept here.

}  // namespace vesk::detail
