#include "app/failure_report.hpp"

#include <cstdio>
#include <cstdlib>

#include "app/shutdown.hpp"

namespace vesk::app {

void Unhandled_Exception_Terminate(const Failure& failure) noexcept {
  const Failure copy = failure;
  Last_Chance_Handler(copy);
}

void Last_Chance_Handler(const Failure& failure) noexcept {
  try {
    Shutdown();
  } catch (const Failure& replacement) {
    // The shutdown's own failure is the one reported; its Shutdown returns at once.
    Unhandled_Exception_Terminate(replacement);
  }
  // What standard output holds back came before the failure; the shutdown
  // flushed it, unless it had begun before.
  std::fflush(stdout);
  To_Stderr("\nraised ");
  To_Stderr(Full_Name(failure.Kind()));
  if (!failure.Message().empty()) {
    To_Stderr(" : ");
    To_Stderr(failure.Message());
  }
  To_Stderr("\n");
  Unhandled_Terminate();
}

void To_Stderr(std::string_view text) noexcept {
  for (char c : text) {
    if (c != '\r') std::fputc(static_cast<unsigned char>(c), stderr);
  }
}

void Unhandled_Terminate() noexcept {
  std::exit(1);
}

}  // namespace vesk::app
