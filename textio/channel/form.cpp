/*
 * Reads a channel's form string into a Parsed_Form and rebuilds it in one normal spelling.
 * Parse_Form cuts the string at its commas and matches keys and values through Same_Word and the
 * choice tables. What it records as named then decides which options go into the text, so accepted
 * forms that differ only in case, outer blanks or order give the same text.
 */
#include "textio/channel/form.hpp"

#include "runtime/fixed_text.hpp"

namespace vesk::textio::detail {

namespace {

bool Is_Blank(char c) noexcept {
  return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view Text) noexcept {
  while (!Text.empty() && Is_Blank(Text.front())) Text.remove_prefix(1);
  while (!Text.empty() && Is_Blank(Text.back())) Text.remove_suffix(1);
  return Text;
}

// Only Text is folded, and only A to Z, so Lower must already be in lower case.
bool Same_Word(std::string_view Text, std::string_view Lower) noexcept {
  if (Text.size() != Lower.size()) return false;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    char c = Text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != Lower[i]) return false;
  }
  return true;
}

struct Choice {
  std::string_view Word;
  int Value;
};

// The value's index among the choices, or -1.
template <std::size_t N>
int Choice_Of(std::string_view Text, const Choice (&Choices)[N]) noexcept {
  for (const Choice& c : Choices) {
    if (Same_Word(Text, c.Word)) return c.Value;
  }
  return -1;
}

constexpr Choice Shared_Choices[] = {{"yes", static_cast<int>(Shared_Status_Type::YES)},
                                     {"no", static_cast<int>(Shared_Status_Type::NO)}};
// Parse_Form also indexes this table by the enumerator's value: the rows must stay in that order,
// from 0.
constexpr Choice Buffering_Choices[] = {{"none", static_cast<int>(Buffering::NONE)},
                                        {"line", static_cast<int>(Buffering::LINE)},
                                        {"full", static_cast<int>(Buffering::FULL)}};
constexpr Choice Encoding_Choices[] = {{"utf8", static_cast<int>(Encoding::UTF8)},
                                       {"utf-8", static_cast<int>(Encoding::UTF8)}};

}  // namespace

bool Parse_Form(std::string_view Form, Parsed_Form& Parsed) noexcept {
  // On a false return, options read before the bad one may stay set, while Text is still empty.
  Parsed = Parsed_Form{};
  bool has_shared = false;
  // A form of blanks says nothing, as an empty one.
  if (!Trimmed(Form).empty()) {
    for (;;) {
      std::size_t comma = Form.find(',');
      std::string_view option = Form.substr(0, comma);
      std::size_t equals = option.find('=');
      // Also refuses an empty option: "shared=yes," leaves nothing after its comma, so no '=' is
      // found.
      if (equals == std::string_view::npos) return false;
      std::string_view key = Trimmed(option.substr(0, equals));
      std::string_view value = Trimmed(option.substr(equals + 1));
      if (Same_Word(key, "shared")) {
        int choice = Choice_Of(value, Shared_Choices);
        if (choice < 0 || has_shared) return false;
        has_shared = true;
        Parsed.Shared = static_cast<Shared_Status_Type>(choice);
      } else if (Same_Word(key, "buffering")) {
        int choice = Choice_Of(value, Buffering_Choices);
        if (choice < 0 || Parsed.Names_Buffering) return false;
        Parsed.Names_Buffering = true;
        Parsed.Buffer_Mode = static_cast<Buffering>(choice);
      } else if (Same_Word(key, "encoding")) {
        int choice = Choice_Of(value, Encoding_Choices);
        if (choice < 0 || Parsed.Names_Encoding) return false;
        Parsed.Names_Encoding = true;
        Parsed.Text_Encoding = static_cast<Encoding>(choice);
      } else {
        return false;
      }
      // npos + 1 wraps to 0: without this exit the last option would be read again and refused as
      // a repeat.
      if (comma == std::string_view::npos) break;
      Form.remove_prefix(comma + 1);
    }
  }

  // "encoding=UTF-8, Shared=Yes" becomes "shared=yes,encoding=utf8", 24 characters.
  vesk::detail::Fixed_Text text(Parsed.Text, sizeof Parsed.Text);
  if (has_shared) {
    text.Append(Parsed.Shared == Shared_Status_Type::YES ? "shared=yes" : "shared=no");
  }
  if (Parsed.Names_Buffering) {
    if (has_shared) text.Append(",");
    text.Append("buffering=");
    text.Append(Buffering_Choices[static_cast<int>(Parsed.Buffer_Mode)].Word);
  }
  if (Parsed.Names_Encoding) {
    if (has_shared || Parsed.Names_Buffering) text.Append(",");
    // UTF8 is the only value Encoding_Choices gives; another encoding there needs a choice here.
    text.Append("encoding=utf8");
  }
  Parsed.Length = text.View().size();
  return true;
}

}  // namespace vesk::textio::detail
