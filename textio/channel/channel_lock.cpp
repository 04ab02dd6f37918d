// A channel held across several operations by the user's scope: the lock of
// its stream, the one that each operation takes for itself.
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/channel.hpp>

#include "textio/channel/channel_guard.hpp"
#include "textio/channel/record.hpp"

namespace vesk::textio {

// Taken even while the process has one thread, unlike an operation's own
// guard: a thread started inside the scope must wait for it too.
Channel_Lock::Channel_Lock(File_Type File) {
  if (!File) Raise_At(Failure_Kind::STATUS_ERROR);
  // A standard channel that was never set up has no stream, and nothing
  // writes to it.
  stream_ = File.Record()->Stream;
  if (stream_ != nullptr) detail::Take_Stream(stream_);
}

Channel_Lock::~Channel_Lock() {
  if (stream_ != nullptr) detail::Let_Go_Of_Stream(stream_);
}

}  // namespace vesk::textio
