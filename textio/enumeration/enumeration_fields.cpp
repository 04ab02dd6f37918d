// Boolean and enumeration fields: the name in the case asked for, then
// blanks; read back as an identifier matched without regard to case.
#include <algorithm>
#include <array>
#include <cstring>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/enumeration_fields.hpp>

#include "textio/channel/file_layer.hpp"
#include "textio/enumeration/identifier_read.hpp"
#include "textio/input/input_stream.hpp"
#include "textio/input/literal_read.hpp"

namespace vesk::textio::detail {
namespace {

// A field is max(Width, name) characters: at most 255 either way.
static_assert(Max_Name == 255);
constexpr std::size_t Field_Buffer = 255;

// Changes A to Z alone; other characters, bytes past ASCII included, come back as they are.
constexpr char Lower(char C) noexcept {
  return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

// Writes Name.size() characters with no check of the room at To: callers compare the sizes first.
// A Set other than UPPER_CASE gives lower case.
void Copy_Name(char* To, std::string_view Name, Type_Set Set) noexcept {
  if (Set == Type_Set::UPPER_CASE)
    std::transform(Name.begin(), Name.end(), To, Upper);
  else
    std::transform(Name.begin(), Name.end(), To, Lower);
}

// The index of the name Identifier stands for, or No_Value. A name longer
// than Max_Name stands for nothing, as a channel keeps no more of what it
// reads.
Identifier_Problem Find_Name(std::span<const std::string_view> Names, std::string_view Identifier,
                             std::size_t& Index) noexcept {
  for (std::size_t i = 0; i < Names.size(); ++i) {
    // A channel keeps up to 256 characters of an identifier, so without the length test a table
    // name of 256 would match a longer identifier that begins with it. The first match wins, and
    // Index is left alone when there is none.
    if (Names[i].size() <= Max_Name && Same_Name(Names[i], Identifier)) {
      Index = i;
      return Identifier_Problem::None;
    }
  }
  return Identifier_Problem::No_Value;
}

// None would come out as DATA_ERROR too, so callers test for it first.
Failure_Kind Kind_Of(Identifier_Problem Problem) noexcept {
  return Problem == Identifier_Problem::End ? Failure_Kind::END_ERROR : Failure_Kind::DATA_ERROR;
}

// Read_Identifier on From, then the name it stands for.
Identifier_Read Read_Name(std::string_view From, std::span<const std::string_view> Names,
                          std::size_t& Index) noexcept {
  Identifier_Read read = Read_Identifier(From);
  // Last is one past the identifier, so " red," gives Start 1 and Last 4: three characters. A name
  // not found changes Problem alone, and Last still stands after the identifier.
  if (read.Problem == Identifier_Problem::None)
    read.Problem = Find_Name(Names, From.substr(read.Start, read.Last - read.Start), Index);
  return read;
}

// A Name longer than any name of a table is refused before the field is
// built: the field's buffer holds no more.
void Check_Name_Length(std::string_view Name) {
  if (Name.size() > Max_Name) [[unlikely]]
    Raise_At(Failure_Kind::CONSTRAINT_ERROR, Failure_Reason{"name longer than 255 characters"},
             Explicit_Raise);
}

}  // namespace

}  // namespace vesk::textio::detail

namespace vesk::textio {

using detail::Boolean_Names;
using detail::Check_Name_Length;
using detail::Check_Read_Status;
using detail::Copy_Name;
using detail::Field_Buffer;
using detail::Find_Name;
using detail::Identifier_Problem;
using detail::Identifier_Read;
using detail::Identifier_Text;
using detail::Input_Guard;
using detail::Kind_Of;
using detail::Offending_Text;
using detail::Problem_Words;
using detail::Put_Checked_Item;
using detail::Read_Identifier;
using detail::Read_Name;

void Put_Name(File_Type File, std::string_view Name, Field Width, Type_Set Set) {
  Check_Name_Length(Name);
  detail::Check_Write_Status(File);
  char S[Field_Buffer];
  // A name longer than Width widens the field rather than being cut: "TRUE" in Width 8 gets four
  // blanks, in Width 2 none. Only the first length characters of S are set, and the view below
  // covers no more.
  const std::size_t length = std::max(static_cast<std::size_t>(Width), Name.size());
  Copy_Name(S, Name, Set);
  std::memset(S + Name.size(), ' ', length - Name.size());
  Put_Checked_Item(*File.Record(), std::string_view(S, length));
}

void Put_Name(std::span<char> To, std::string_view Name, Type_Set Set) {
  Check_Name_Length(Name);
  // Raises before anything is written, so a target that is too short keeps its contents.
  if (Name.size() > To.size())
    Raise_At(Failure_Kind::LAYOUT_ERROR, Failure_Reason{"image longer than the target"});
  Copy_Name(To.data(), Name, Set);
  std::memset(To.data() + Name.size(), ' ', To.size() - Name.size());
}

std::size_t Get_Name(File_Type File, std::span<const std::string_view> Names) {
  Check_Read_Status(File);
  Text_AFCB& f = *File.Record();
  Identifier_Text identifier;
  // Has to stand before the read, which relies on its caller for the guard.
  Input_Guard guard(f);
  Identifier_Problem problem = Read_Identifier(f, identifier);
  std::size_t index = 0;
  // Made after the read, which sets Length. For "a__b" the text is "a__", so the reason shows the
  // character that stopped it.
  const std::string_view text(identifier.Text, identifier.Length);
  if (problem == Identifier_Problem::None) problem = Find_Name(Names, text, index);
  if (problem != Identifier_Problem::None) [[unlikely]]
    Raise_At(Kind_Of(problem), Failure_Reason{Problem_Words(problem), text});
  return index;
}

std::size_t Get_Name(std::string_view From, std::span<const std::string_view> Names,
                     std::size_t& Last) {
  std::size_t index = 0;
  const Identifier_Read read = Read_Name(From, Names, index);
  if (read.Problem != Identifier_Problem::None) [[unlikely]]
    Raise_At(Kind_Of(read.Problem),
             Failure_Reason{Problem_Words(read.Problem), Offending_Text(From)});
  // Reached on success alone: a raise leaves the caller's Last as it was.
  Last = read.Last;
  return index;
}

Parse_Result Parse_Name(std::string_view From, std::span<const std::string_view> Names,
                        std::size_t& Index) noexcept {
  const Identifier_Read read = Read_Name(From, Names, Index);
  // A problem still reports how far From was passed, and Index keeps the caller's value.
  if (read.Problem != Identifier_Problem::None) [[unlikely]]
    return {read.Last, Kind_Of(read.Problem), Problem_Words(read.Problem)};
  return {read.Last, {}, {}};
}

void Get(File_Type File, bool& Item) {
  // Index 1 is true. Item is assigned after Get_Name returns, so a raise leaves it as it was.
  Item = Get_Name(File, Boolean_Names) == 1;
}
void Get(bool& Item) {
  Item = Get_Name(detail::Selected(detail::Current_In), Boolean_Names) == 1;
}
void Get(std::string_view From, bool& Item, std::size_t& Last) {
  Item = Get_Name(From, Boolean_Names, Last) == 1;
}
Parse_Result Parse(std::string_view From, bool& Item) noexcept {
  std::size_t index = 0;
  const Parse_Result result = Parse_Name(From, Boolean_Names, index);
  // index is still 0 after a problem, so assigning without this test would turn Item false.
  if (result) Item = index == 1;
  return result;
}

}  // namespace vesk::textio
