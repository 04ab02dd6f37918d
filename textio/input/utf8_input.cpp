// Reading UTF-8 characters: a sequence decoded into one char32_t. Each
// operation takes the channel's lock once, after its checks; a form without
// a channel reads the current input once, at the call.
#include <vesk/textio/text_input.hpp>

#include "textio/channel/utf8_columns.hpp"
#include "textio/input/input_stream.hpp"

namespace vesk::textio {

namespace detail {

namespace {

// One character after any marks. A well-formed sequence is one column on a
// UTF-8 channel; its bytes are a column each on any other, as every read
// there counts. A malformed sequence is taken as far as it goes (up to the
// first byte that cannot continue it, which is left) and counts a column for
// each byte on either.
char32_t Get_Utf8_Char(Text_AFCB& File) {
  int c;
  for (;;) {
    c = Next_Char(File);
    if (c != No_Char) break;
    if (At_File_End(File)) Raise_At(Failure_Kind::END_ERROR, Failure_Reason{"end of the file"});
    Pass_Line_End(File);
  }
  // The first byte leads a character, whatever came before it.
  Cut_Utf8_Sequence(File);
  const auto lead = static_cast<unsigned char>(c);
  Take_Char(File);
  if (lead < 0x80) return lead;

  Utf8_State state = Utf8_After_Lead(lead);
  char32_t value = Utf8_Lead_Bits(lead, state.Expected);
  const bool well_led = state.Expected != 0;
  while (state.Expected != 0) {
    // A mark or the end of the file cuts the sequence short too.
    const int next = Next_Char(File);
    if (next == No_Char || !Utf8_Continues(state, static_cast<unsigned char>(next))) break;
    Utf8_Next(state, static_cast<unsigned char>(next));
    Take_Char(File);
    value = value << 6 | (static_cast<unsigned char>(next) & 0x3Fu);
  }
  // The channel's count of the sequence (a UTF-8 one's) ends with it.
  Cut_Utf8_Sequence(File);
  if (!well_led || state.Expected != 0) {
    Raise_At(Failure_Kind::DATA_ERROR, Failure_Reason{"malformed UTF-8"});
  }
  return value;
}

}  // namespace

}  // namespace detail

void Get(File_Type File, char32_t& Item) {
  detail::Check_Read_Status(File);
  Text_AFCB& f = *File.Record();
  detail::Input_Guard guard(f);
  Item = detail::Get_Utf8_Char(f);
}

void Get(char32_t& Item) {
  Get(detail::Selected(detail::Current_In), Item);
}

void Get(File_Type File, std::span<char32_t> Item) {
  detail::Check_Read_Status(File);
  Text_AFCB& f = *File.Record();
  detail::Input_Guard guard(f);
  for (char32_t& c : Item) c = detail::Get_Utf8_Char(f);
}

void Get(std::span<char32_t> Item) {
  Get(detail::Selected(detail::Current_In), Item);
}

}  // namespace vesk::textio
