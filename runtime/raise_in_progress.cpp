/*
 * Keeps one pending failure per thread, marked as waiting from Begin_Raise until
 * Raise_Has_Storage; Raise_Missing_Storage gives it back within that span and nullopt outside it.
 */
#include "runtime/raise_in_progress.hpp"

namespace vesk::detail {
namespace {

struct Raise_State {
  bool Waiting_For_Storage = false;
  Failure_Kind Kind = Failure_Kind::PROGRAM_ERROR;
  // Views, not copies: the text behind them has to live until the exception object exists.
  std::string_view Message;
  std::string_view Reason;
};
thread_local constinit Raise_State In_Progress;

}  // namespace

void Begin_Raise(Failure_Kind kind, std::string_view message, std::string_view reason) noexcept {
  In_Progress = {true, kind, message, reason};
}

void Raise_Has_Storage() noexcept {
  In_Progress.Waiting_For_Storage = false;
}

}  // namespace vesk::detail

std::optional<vesk::Raise_Without_Storage> vesk::Raise_Missing_Storage() noexcept {
  using detail::In_Progress;
  if (!In_Progress.Waiting_For_Storage) return std::nullopt;
  return Raise_Without_Storage{In_Progress.Kind, In_Progress.Message, In_Progress.Reason};
}
