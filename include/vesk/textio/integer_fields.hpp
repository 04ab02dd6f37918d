// Integer fields: decimal, or based notation such as 7#15252#, right-justified
// with blanks in a field of at least the given width. A field is never cut.
#pragma once

#include <cstdint>
#include <span>
#include <type_traits>
#include <vesk/textio/channel.hpp>
#include <vesk/textio/types.hpp>

namespace vesk::textio {

// Read at the moment of each call that omits the parameter. 11 holds the
// longest 32-bit image, -2147483648.
inline Field Default_Width = 11;
inline Number_Base Default_Base = 10;

// The whole field goes to the channel in one Put_Item. Base 10 always gives
// plain digits, never 10#...#.
void Put(File_Type File, std::int32_t Item, Field Width = Default_Width,
         Number_Base Base = Default_Base);
void Put(File_Type File, std::int64_t Item, Field Width = Default_Width,
         Number_Base Base = Default_Base);
// The same on the current output as it is at the moment of the call.
void Put(std::int32_t Item, Field Width = Default_Width, Number_Base Base = Default_Base);
void Put(std::int64_t Item, Field Width = Default_Width, Number_Base Base = Default_Base);
// Fills all of To, right-justified; LAYOUT_ERROR, To unchanged, when the image
// is longer than To (an empty To always fails).
void Put(std::span<char> To, std::int32_t Item, Number_Base Base = Default_Base);
void Put(std::span<char> To, std::int64_t Item, Number_Base Base = Default_Base);

// std::int64_t is one of long and long long; the other one gets the same
// forms so that every signed integer type picks exactly one overload.
namespace detail {
using Other_Long = std::conditional_t<std::is_same_v<std::int64_t, long>, long long, long>;
using Other_Long_Target = std::conditional_t<sizeof(Other_Long) == 8, std::int64_t, std::int32_t>;
}  // namespace detail

inline void Put(File_Type File, detail::Other_Long Item, Field Width = Default_Width,
                Number_Base Base = Default_Base) {
  Put(File, static_cast<detail::Other_Long_Target>(Item), Width, Base);
}
inline void Put(detail::Other_Long Item, Field Width = Default_Width,
                Number_Base Base = Default_Base) {
  Put(static_cast<detail::Other_Long_Target>(Item), Width, Base);
}
inline void Put(std::span<char> To, detail::Other_Long Item, Number_Base Base = Default_Base) {
  Put(To, static_cast<detail::Other_Long_Target>(Item), Base);
}

}  // namespace vesk::textio
