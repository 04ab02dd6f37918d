#include "runtime/raise_trace.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "runtime/fixed_text.hpp"

namespace vesk::detail {
namespace {

enum class Tracing : int { Unknown, Off, On };
std::atomic<Tracing> State{Tracing::Unknown};

bool Tracing_On() noexcept {
  Tracing state = State.load(std::memory_order_relaxed);
  if (state == Tracing::Unknown) {
    state = std::getenv("EH_DEBUG") != nullptr ? Tracing::On : Tracing::Off;
    State.store(state, std::memory_order_relaxed);
  }
  return state == Tracing::On;
}

}  // namespace

void Trace_Raise(Failure_Kind kind, std::string_view message, Check_Location where) noexcept {
  if (!Tracing_On()) return;
  // "raising " 8 + the longest full name 31 + " : " 3 + message 200 + " at " 4
  // + "file:line" (a file name of up to 140) + "\n" 1 = 387.
  char buffer[400];
  Fixed_Text line(buffer, sizeof buffer - 1);
  line.Append("raising ");
  line.Append(Full_Name(kind));
  if (!message.empty()) {
    line.Append(" : ");
    // One line whatever the message holds: like the report, no carriage
    // returns; a line mark becomes a blank.
    for (char c : message.substr(0, Failure::Max_Message)) {
      if (c != '\r') line.Append(c == '\n' ? std::string_view(" ") : std::string_view(&c, 1));
    }
  }
  line.Append(" at ");
  line.Append(where);
  std::string_view text = line.View();
  buffer[text.size()] = '\n';
  std::fwrite(buffer, 1, text.size() + 1, stderr);
}

}  // namespace vesk::detail
