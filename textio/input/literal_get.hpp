// A literal taken from a channel or a string and converted to the caller's
// type: the one road of every numeric Get and Parse. Internal to textio.
#pragma once

#include <cstddef>
#include <string_view>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/channel.hpp>
#include <vesk/textio/parse_result.hpp>

#include "textio/input/input_stream.hpp"
#include "textio/input/literal_problem.hpp"
#include "textio/input/literal_read.hpp"

namespace vesk::textio::detail {

// Of converts the literal's text, or gives the problem; Item is left as it
// was by any failure. Where is the public operation's own.
template <Literal_Kind Kind, auto Of, typename T>
void Get_Literal(File_Type File, T& Item, int Width, Check_Location Where) {
  Check_Read_Status(File, Where);
  Text_AFCB& f = *File.Record();
  Literal_Text literal;
  Input_Guard guard(f);
  Read_Literal(f, Kind, Width, literal);
  T value{};
  const Literal_Problem problem = Of(literal, value);
  if (problem != Literal_Problem::None) [[unlikely]]
    Raise_Literal_Problem(problem, Problem_Words<T>(problem), {literal.Text, literal.Length},
                          Where);
  Item = value;
}

// The string form, without a raise: the core of Parse, and of Get's string
// form, which raises what it gives.
template <Literal_Kind Kind, auto Of, typename T>
Parse_Result Parse_Literal(std::string_view From, T& Item) noexcept {
  Literal_Text literal;
  std::size_t last = 0;
  Literal_Problem problem = Read_Literal(From, Kind, literal, last);
  T value{};
  if (problem == Literal_Problem::None) problem = Of(literal, value);
  if (problem != Literal_Problem::None) [[unlikely]]
    return {last, Problem_Kind(problem), Problem_Words<T>(problem)};
  Item = value;
  return {last, {}, {}};
}

}  // namespace vesk::textio::detail
