// Boolean and enumeration fields: the value's name (TRUE, FALSE, RED) in
// upper or lower case, padded on the right with blanks to at least the given
// width, and read back as an identifier compared without regard to case.
//
// An enumeration of your own is named once, by a function Names found
// beside it (in its namespace, or a friend of its class) that returns a
// Name_Table:
//
//   namespace paint {
//   enum class Color { Red, Green, Blue };
//   constexpr auto Names(Color) {
//     return vesk::textio::Name_Table<Color>(
//         {{Color::Red, "Red"}, {Color::Green, "Green"}, {Color::Blue, "Blue"}});
//   }
//   }  // namespace paint
//
//   Put(paint::Color::Green);         // GREEN
//   Get(Input, color);                // reads "green", "GREEN", "Green"
//
// Each name is an identifier (a letter, then letters, digits and single
// underscores between them, at most 255 characters), the names differ
// without regard to case, and no value has two. A constexpr Names is checked
// when the program is compiled; any other at the first Put, Get or Parse of
// its type, which raises PROGRAM_ERROR for a bad table, as does each later
// use.
#include <vesk/cxx20_required.hpp>
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <vesk/export.hpp>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/channel.hpp>
#include <vesk/textio/parse_result.hpp>
#include <vesk/textio/types.hpp>

namespace vesk::textio {

// The case of the letters of a written name.
enum class Type_Set : std::uint8_t { LOWER_CASE, UPPER_CASE };

// Read once by each call that omits the parameter, as the integer settings
// are (see Setting).
inline constinit Setting<Field> Default_Enumeration_Width{0};
inline constinit Setting<Type_Set> Default_Setting{Type_Set::UPPER_CASE};

// The steps under every boolean and enumeration field, for names given at
// run time (a list of keywords, say). Name is written as given, in the case
// of Set: an identifier, so that Get_Name can read it back.
//
// Name and blanks after it to Width, to File in one Put_Item. Raises
// CONSTRAINT_ERROR for a Width outside 0 .. 255 or a Name of more than 255
// characters, before anything is written; then what Put_Item raises:
// STATUS_ERROR, MODE_ERROR, LAYOUT_ERROR (a field longer than a bounded
// line), DEVICE_ERROR.
VESK_TEXTIO_API void Put_Name(File_Type File, std::string_view Name, Field Width, Type_Set Set);
// Name from the left of To, then blanks. Raises CONSTRAINT_ERROR for a Name
// of more than 255 characters; LAYOUT_ERROR, To unchanged, when Name is
// longer than To.
VESK_TEXTIO_API void Put_Name(std::span<char> To, std::string_view Name, Type_Set Set);

namespace detail {
// The names of false and true.
inline constexpr std::array<std::string_view, 2> Boolean_Names{"FALSE", "TRUE"};
}  // namespace detail

// TRUE or FALSE (true or false in LOWER_CASE), blanks after it to Width; the
// field goes to the channel in one Put_Item, so it is never cut: on a
// bounded line it goes to the next line when it does not fit, and is
// LAYOUT_ERROR when it is longer than the line. A bool only: an integer or a
// pointer is no bool here, so Put(To, 42) stays the integer's.
// Raises what Put_Name raises.
template <std::same_as<bool> B>
void Put(File_Type File, B Item, Field Width = Default_Enumeration_Width,
         Type_Set Set = Default_Setting) {
  Put_Name(File, detail::Boolean_Names[Item], Width, Set);
}
template <std::same_as<bool> B>
void Put(B Item, Field Width = Default_Enumeration_Width, Type_Set Set = Default_Setting) {
  Put_Name(Current_Output(), detail::Boolean_Names[Item], Width, Set);
}
// Fills To from the left, then blanks; LAYOUT_ERROR, To unchanged, when the
// name is longer than To.
template <std::same_as<bool> B>
void Put(std::span<char> To, B Item, Type_Set Set = Default_Setting) {
  Put_Name(To, detail::Boolean_Names[Item], Set);
}

// A bool is no number, nor is an enumeration: a base after the width, or an
// integer Get's width, is refused where the integer becomes a parameter, so that the diagnostic
// is that line, not a list of every overload.
namespace detail {
struct Not_A_Base {
  template <Small_Int_Source T>
  Not_A_Base(T) = delete;  // a bool or an enumeration is written as a name: a Type_Set, not a base
};
struct Not_A_Width {
  template <Small_Int_Source T>
  Not_A_Width(T) = delete;  // a bool or an enumeration is read as a name, without a width
};
}  // namespace detail
template <std::same_as<bool> B>
void Put(File_Type File, B Item, Field Width, detail::Not_A_Base Base);
template <std::same_as<bool> B>
void Put(B Item, Field Width, detail::Not_A_Base Base);
template <std::same_as<bool> B>
void Put(std::span<char> To, B Item, detail::Not_A_Base Base);

// Passes blanks, line and page marks, then takes an identifier: TRUE or
// FALSE in any case. DATA_ERROR for anything else, with the identifier
// taken (nothing taken when no identifier begins there; "a_" of "a__b");
// END_ERROR at the end of the file before anything but blanks and marks.
// Item is left as it was by a failure. On a channel also STATUS_ERROR (not
// open), MODE_ERROR (not for input) and DEVICE_ERROR (a read refused).
VESK_TEXTIO_API void Get(File_Type File, bool& Item);
VESK_TEXTIO_API void Get(bool& Item);
// The same on From, whose end is an end of file: Last is the number of
// characters of From up to and including the identifier's last. Raises
// DATA_ERROR and END_ERROR only, Item and Last left as they were.
VESK_TEXTIO_API void Get(std::string_view From, bool& Item, std::size_t& Last);
// Get's string form without a throw (see Parse_Result). Raises nothing.
VESK_TEXTIO_API Parse_Result Parse(std::string_view From, bool& Item) noexcept;

// The reading steps under them, the names given as a list: the index in
// Names of the one the identifier stands for, without regard to case. A
// name of more than 255 characters stands for nothing. Failures as for bool:
// DATA_ERROR for an identifier that names none, END_ERROR; on a channel
// also STATUS_ERROR, MODE_ERROR, DEVICE_ERROR.
VESK_TEXTIO_API std::size_t Get_Name(File_Type File, std::span<const std::string_view> Names);
VESK_TEXTIO_API std::size_t Get_Name(std::string_view From, std::span<const std::string_view> Names,
                                     std::size_t& Last);
// Get_Name's string form without a throw: on success the index goes to
// Index, which is left as it was by a failure. Raises nothing.
VESK_TEXTIO_API Parse_Result Parse_Name(std::string_view From,
                                        std::span<const std::string_view> Names,
                                        std::size_t& Index) noexcept;
// Read as a name, never as an integer: it takes no width.
void Get(File_Type File, bool& Item, detail::Not_A_Width Width);
void Get(bool& Item, detail::Not_A_Width Width);

// One value and its name, as given in a table.
template <typename E>
struct Enumeration_Name {
  E Value;
  std::string_view Name;
};

// The names of an enumeration's values, as Names returns them. The names
// are kept as given; a Put writes them in the case of its Set.
template <typename E, std::size_t N>
struct Names_Of {
  static_assert(std::is_enum_v<E>, "a name table is for an enumeration");
  static_assert(N > 0, "a name table names at least one value");
  std::array<E, N> Values;
  std::array<std::string_view, N> Names;
};

template <typename E, std::size_t N>
constexpr Names_Of<E, N> Name_Table(const Enumeration_Name<E> (&Table)[N]) noexcept {
  Names_Of<E, N> names{};
  for (std::size_t i = 0; i < N; ++i) {
    names.Values[i] = Table[i].Value;
    names.Names[i] = Table[i].Name;
  }
  return names;
}

namespace detail {

// The longest name: what the field's buffer holds beside a width.
inline constexpr std::size_t Max_Name = 255;

enum class Names_Problem : std::uint8_t { None, Not_Identifier, Too_Long, Alike, Named_Twice };

constexpr bool Is_Letter(char C) noexcept {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
}
constexpr bool Is_Identifier_Char(char C) noexcept {
  return Is_Letter(C) || (C >= '0' && C <= '9');
}
constexpr char Upper(char C) noexcept {
  return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C;
}
constexpr bool Same_Name(std::string_view A, std::string_view B) noexcept {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i) {
    if (Upper(A[i]) != Upper(B[i])) return false;
  }
  return true;
}
constexpr bool Is_Identifier(std::string_view Name) noexcept {
  if (Name.empty() || !Is_Letter(Name.front()) || Name.back() == '_') return false;
  for (std::size_t i = 1; i < Name.size(); ++i) {
    if (Name[i] == '_' ? Name[i - 1] == '_' : !Is_Identifier_Char(Name[i])) return false;
  }
  return true;
}

template <typename E, std::size_t N>
constexpr Names_Problem Problem_Of(const Names_Of<E, N>& Table) noexcept {
  for (std::size_t i = 0; i < N; ++i) {
    if (!Is_Identifier(Table.Names[i])) return Names_Problem::Not_Identifier;
    if (Table.Names[i].size() > Max_Name) return Names_Problem::Too_Long;
    for (std::size_t j = 0; j < i; ++j) {
      if (Same_Name(Table.Names[i], Table.Names[j])) return Names_Problem::Alike;
      if (Table.Values[i] == Table.Values[j]) return Names_Problem::Named_Twice;
    }
  }
  return Names_Problem::None;
}

// PROGRAM_ERROR for a table found bad at its first use.
[[noreturn]] inline void Raise_Bad_Names(Names_Problem Problem,
                                         Check_Location Where = Check_Location::current()) {
  std::string_view words = "enumeration name not an identifier";
  if (Problem == Names_Problem::Too_Long)
    words = "enumeration name longer than 255 characters";
  else if (Problem == Names_Problem::Alike)
    words = "enumeration names alike without regard to case";
  else if (Problem == Names_Problem::Named_Twice)
    words = "enumeration value named twice";
  Raise_At(Failure_Kind::PROGRAM_ERROR, Failure_Reason{words}, {}, Where);
}

template <typename T, typename E>
inline constexpr bool Is_Names_Of = false;
template <typename E, std::size_t N>
inline constexpr bool Is_Names_Of<Names_Of<E, N>, E> = true;

// An enumeration with a Names beside it.
template <typename E>
concept Named_Enumeration = std::is_enum_v<E> && requires(E Item) {
  requires Is_Names_Of<std::remove_cvref_t<decltype(Names(Item))>, E>;
};

// Whether Names(E{}) can be had when the program is compiled.
template <typename E>
concept Constant_Names = requires {
  typename std::bool_constant<(Names(E{}), true)>;
};

// The table of E, made once and checked once.
template <Named_Enumeration E>
const auto& Table_Of() {
  if constexpr (Constant_Names<E>) {
    static constexpr auto table = Names(E{});
    static constexpr Names_Problem problem = Problem_Of(table);
    static_assert(problem != Names_Problem::Not_Identifier,
                  "an enumeration name is an identifier: a letter, then letters, digits and "
                  "single underscores between them");
    static_assert(problem != Names_Problem::Too_Long,
                  "an enumeration name has at most 255 characters");
    static_assert(problem != Names_Problem::Alike,
                  "two enumeration names are alike without regard to case");
    static_assert(problem != Names_Problem::Named_Twice, "an enumeration value is named twice");
    return table;
  } else {
    // Made and checked at the first use; a bad table is made again, and
    // raises again, at the next.
    static const auto table = [] {
      auto made = Names(E{});
      const Names_Problem problem = Problem_Of(made);
      if (problem != Names_Problem::None) Raise_Bad_Names(problem);
      return made;
    }();
    return table;
  }
}

// CONSTRAINT_ERROR for a value that the table does not name.
[[noreturn]] inline void Raise_Unnamed(Check_Location Where = Check_Location::current()) {
  Raise_At(Failure_Kind::CONSTRAINT_ERROR, Failure_Reason{"value without a name"}, Explicit_Raise,
           Where);
}

template <typename E>
std::string_view Name_Of(E Item) {
  const auto& table = Table_Of<E>();
  for (std::size_t i = 0; i < table.Values.size(); ++i) {
    if (table.Values[i] == Item) return table.Names[i];
  }
  Raise_Unnamed();
}

}  // namespace detail

// The value's name, as for bool; CONSTRAINT_ERROR, before anything is
// written, for a value that has none (Color(7)); PROGRAM_ERROR for a bad
// table found at the first use (see above).
template <detail::Named_Enumeration E>
void Put(File_Type File, E Item, Field Width = Default_Enumeration_Width,
         Type_Set Set = Default_Setting) {
  Put_Name(File, detail::Name_Of(Item), Width, Set);
}
template <detail::Named_Enumeration E>
void Put(E Item, Field Width = Default_Enumeration_Width, Type_Set Set = Default_Setting) {
  Put_Name(Current_Output(), detail::Name_Of(Item), Width, Set);
}
template <detail::Named_Enumeration E>
void Put(std::span<char> To, E Item, Type_Set Set = Default_Setting) {
  Put_Name(To, detail::Name_Of(Item), Set);
}

// As for bool, no base and no width.
template <detail::Named_Enumeration E>
void Put(File_Type File, E Item, Field Width, detail::Not_A_Base Base);
template <detail::Named_Enumeration E>
void Put(E Item, Field Width, detail::Not_A_Base Base);
template <detail::Named_Enumeration E>
void Put(std::span<char> To, E Item, detail::Not_A_Base Base);
template <detail::Named_Enumeration E>
void Get(File_Type File, E& Item, detail::Not_A_Width Width);
template <detail::Named_Enumeration E>
void Get(E& Item, detail::Not_A_Width Width);

// As for bool: an identifier that names no value is DATA_ERROR; and
// PROGRAM_ERROR for a bad table found at the first use, by Parse too.
template <detail::Named_Enumeration E>
void Get(File_Type File, E& Item) {
  const auto& table = detail::Table_Of<E>();
  Item = table.Values[Get_Name(File, table.Names)];
}
template <detail::Named_Enumeration E>
void Get(E& Item) {
  const auto& table = detail::Table_Of<E>();
  Item = table.Values[Get_Name(Current_Input(), table.Names)];
}
template <detail::Named_Enumeration E>
void Get(std::string_view From, E& Item, std::size_t& Last) {
  const auto& table = detail::Table_Of<E>();
  Item = table.Values[Get_Name(From, table.Names, Last)];
}
template <detail::Named_Enumeration E>
Parse_Result Parse(std::string_view From, E& Item) noexcept(detail::Constant_Names<E>) {
  const auto& table = detail::Table_Of<E>();
  std::size_t index = 0;
  const Parse_Result result = Parse_Name(From, table.Names, index);
  if (result) Item = table.Values[index];
  return result;
}

}  // namespace vesk::textio
