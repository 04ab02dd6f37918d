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

// Of converts the literal's text, or gives the problem, setting Item only on
// success: Item is left as it was by any failure. Where is the public
// operation's own.
template <Literal_Kind Kind, auto Of, typename T>
void Get_Literal(File_Type File, T& Item, int Width, Check_Location Where) {
  Check_Read_Status(File, Where);
  Text_AFCB& f = *File.Record();
  Literal_Text literal;
  Input_Guard guard(f);
  Read_Literal(f, Kind, Width, literal);
  const Literal_Problem problem = Of(literal, Item);
  if (problem != Literal_Problem::None) [[unlikely]]
    Raise_Literal_Problem(problem, Problem_Words<T>(problem), {literal.Text, literal.Length},
                          Where);
}

// The string form: Plain reads the common literal straight from From
// (plain_literal.hpp), giving Last, or 0 where the text needs the scanner;
// Of converts what the scanner took. Each sets Item only on success. The
// scanner's road is a call of its own, so that the plain one needs no
// frame.
template <Literal_Kind Kind, auto Of, typename T>
Literal_Problem Read_Scanned_Value(std::string_view From, T& Item, std::size_t& Last) noexcept {
  Literal_Text literal;
  const Literal_Read read = Read_Literal(From, Kind, literal);
  Last = read.Last;
  if (read.Problem != Literal_Problem::None) [[unlikely]]
    return read.Problem;
  return Of(literal, Item);
}

template <Literal_Kind Kind, auto Of, typename T>
[[gnu::noinline]] Parse_Result Parse_Scanned(std::string_view From, T& Item) noexcept {
  std::size_t last = 0;
  const Literal_Problem problem = Read_Scanned_Value<Kind, Of>(From, Item, last);
  if (problem != Literal_Problem::None) [[unlikely]]
    return {last, Problem_Kind(problem), Problem_Words<T>(problem)};
  return {last, {}, {}};
}

// Parse, and the core of Get's string form, without a raise: Last is how
// far From was read.
template <Literal_Kind Kind, auto Of, auto Plain, typename T>
Parse_Result Parse_Literal(std::string_view From, T& Item) noexcept {
  if (const std::size_t last = Plain(From, Item)) [[likely]]
    return {last, {}, {}};
  return Parse_Scanned<Kind, Of>(From, Item);
}

// The raise of Get's string form, its reason quoting the offending text.
template <typename T>
[[noreturn]] [[gnu::noinline]] void Raise_Read_Problem(Literal_Problem Problem,
                                                       std::string_view From,
                                                       Check_Location Where) {
  Raise_Literal_Problem(Problem, Problem_Words<T>(Problem), Offending_Text(From), Where);
}

template <Literal_Kind Kind, auto Of, typename T>
[[gnu::noinline]] void Get_Scanned(std::string_view From, T& Item, std::size_t& Last,
                                   Check_Location Where) {
  std::size_t last = 0;
  const Literal_Problem problem = Read_Scanned_Value<Kind, Of>(From, Item, last);
  if (problem != Literal_Problem::None) [[unlikely]]
    Raise_Read_Problem<T>(problem, From, Where);
  Last = last;
}

template <Literal_Kind Kind, auto Of, auto Plain, typename T>
void Get_Literal(std::string_view From, T& Item, std::size_t& Last, Check_Location Where) {
  if (const std::size_t last = Plain(From, Item)) [[likely]] {
    Last = last;
    return;
  }
  Get_Scanned<Kind, Of>(From, Item, Last, Where);
}

}  // namespace vesk::textio::detail
