#include "app/shutdown.hpp"

#include <string_view>

#include "runtime/fixed_text.hpp"

namespace vesk::app {
namespace {

bool Finalized = false;
Shutdown_Action* Global_Final_List = nullptr;

}  // namespace

void Register_Shutdown_Action(Shutdown_Action& action) noexcept {
  action.Next = Global_Final_List;
  Global_Final_List = &action;
}

void Shutdown() {
  if (Finalized) return;
  // Set before any action runs, so that a failing shutdown never starts again.
  Finalized = true;
  Finalize_Global_List();
}

void Finalize_Global_List() {
  for (Shutdown_Action* action = Global_Final_List; action != nullptr;) {
    Shutdown_Action* next = action->Next;
    try {
      action->Finalize();
    } catch (const Failure& failure) {
      Raise_From_Finalize(next, failure);
    }
    action = next;
  }
}

void Raise_From_Finalize(Shutdown_Action* rest, const Failure& stopped) {
  // The caller's handler still holds `stopped`; keep a copy of our own.
  const Failure first = stopped;
  for (Shutdown_Action* action = rest; action != nullptr;) {
    Shutdown_Action* next = action->Next;
    try {
      action->Finalize();
    } catch (const Failure&) {
    }
    action = next;
  }
  if (!first.Message().empty()) Raise(Failure_Kind::PROGRAM_ERROR, first.Message());

  // "exception " + full name + " raised during finalization": at most
  // 10 + 31 + 27 = 68 characters, well within a message's Max_Message.
  constexpr std::string_view before = "exception ";
  constexpr std::string_view after = " raised during finalization";
  char text[Failure::Max_Message];
  detail::Fixed_Text message(text, sizeof text);
  for (std::string_view part : {before, Full_Name(first.Kind()), after}) message.Append(part);
  Raise(Failure_Kind::PROGRAM_ERROR, message.View());
}

}  // namespace vesk::app
