// What a channel's form says of sharing its file, as the channel record and
// the form parser keep it. Internal to textio.
#pragma once

#include <cstdint>

namespace vesk::textio {

// NONE: the form has no shared key.
enum class Shared_Status_Type : std::uint8_t { YES, NO, NONE };

}  // namespace vesk::textio
