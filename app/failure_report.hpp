// The end of a run that a failure leaves unhandled: the shutdown, one line on
// standard error, exit status 1.
#pragma once

#include <string_view>
#include <vesk/runtime/failure.hpp>

namespace vesk::app {

[[noreturn]] void Unhandled_Exception_Terminate(const Failure& failure) noexcept;
[[noreturn]] void Last_Chance_Handler(const Failure& failure) noexcept;
// Byte by byte to the C error stream, carriage returns left out, write errors
// ignored; no channel and no heap, so it works before and after the channels.
void To_Stderr(std::string_view text) noexcept;
[[noreturn]] void Unhandled_Terminate() noexcept;

}  // namespace vesk::app
