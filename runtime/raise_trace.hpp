// EH_DEBUG: when the variable is set, one line on standard error for each
// failure as it is raised. Internal to the failure machinery.
#pragma once

#include <string_view>
#include <vesk/runtime/failure.hpp>

namespace vesk::detail {

// "raising KIND : message at file:line\n", written whole in one write of the
// C error stream; no heap, no text channel. Does nothing when EH_DEBUG is
// not set (read once, at the first failure).
void Trace_Raise(Failure_Kind kind, std::string_view message, Check_Location where) noexcept;

}  // namespace vesk::detail
