// A literal taken from a channel or a string and converted to the caller's
// type: the one road of every numeric Get. Internal to textio.
#pragma once

#include <cstddef>
#include <string_view>
#include <vesk/textio/channel.hpp>

#include "textio/input/input_stream.hpp"
#include "textio/input/literal_read.hpp"

namespace vesk::textio::detail {

// Of converts the literal's text or raises DATA_ERROR; Item is left as it was
// by any failure.
template <Literal_Kind Kind, auto Of, typename T>
void Get_Literal(File_Type File, T& Item, int Width) {
  Check_Read_Status(File);
  Text_AFCB& f = *File.Record();
  Literal_Text literal;
  Input_Guard guard(f);
  Read_Literal(f, Kind, Width, literal);
  Item = Of(literal);
}

template <Literal_Kind Kind, auto Of, typename T>
void Get_Literal(std::string_view From, T& Item, std::size_t& Last) {
  Literal_Text literal;
  const std::size_t last = Read_Literal(From, Kind, literal);
  Item = Of(literal);
  Last = last;
}

}  // namespace vesk::textio::detail
