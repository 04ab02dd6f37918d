// Form strings of the named channels: "key=value" options separated by
// commas. Internal to textio.
#pragma once

#include <cstddef>
#include <string_view>
#include <vesk/textio/channel.hpp>
#include <vesk/textio/types.hpp>

#include "textio/channel/shared_status.hpp"

namespace vesk::textio::detail {

struct Parsed_Form {
  // NONE when the form says nothing about sharing.
  Shared_Status_Type Shared = Shared_Status_Type::NONE;
  bool Names_Buffering = false;
  Buffering Buffer_Mode = Buffering::FULL;
  bool Names_Encoding = false;
  Encoding Text_Encoding = Encoding::BYTES;
  // The normalised text: lower case, no blanks, the keys in a fixed order.
  // "shared=yes,buffering=full,encoding=utf8" is the longest:
  // 10 + 1 + 14 + 1 + 13 = 39 characters.
  char Text[40] = {};
  std::size_t Length = 0;

  std::string_view View() const noexcept { return {Text, Length}; }
};

// False when a key or a value is not understood, a key comes twice or an
// option is empty.
bool Parse_Form(std::string_view Form, Parsed_Form& Parsed) noexcept;

}  // namespace vesk::textio::detail
