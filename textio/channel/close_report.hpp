// The report of a close that failed where nothing may be thrown: in an
// owner's destructor, or in the shutdown at exit. Internal to textio.
#pragma once

#include <cstddef>
#include <string_view>
#include <vesk/runtime/failure.hpp>

#include "textio/channel/record.hpp"

namespace vesk::textio::detail {

// One line on standard error, built without the heap and written with one
// stdio call, past the channels (which may be what failed):
//   "vesk: closing NAME: raised KIND : MESSAGE"
void Report_Close_Failure(const Failure& Failure, std::string_view Name) noexcept;

// The start of a channel's name, kept before a close releases it with the
// record.
class Reported_Name {
 public:
  explicit Reported_Name(const Text_AFCB& File) noexcept;
  std::string_view View() const noexcept { return {text_, length_}; }

 private:
  static constexpr std::size_t Max_Length = 255;
  char text_[Max_Length];
  std::size_t length_;
};

}  // namespace vesk::textio::detail
