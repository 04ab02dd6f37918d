/*
 * Formats a failed close as one line in a stack buffer and writes it to stderr. The name it prints
 * can come from a copy taken before the close, since closing frees the record and its name.
 */
#include "textio/channel/close_report.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/fixed_text.hpp"
#include "textio/channel/file_layer.hpp"

namespace vesk::textio::detail {

void Report_Close_Failure(const Failure& Failure, std::string_view Name) noexcept {
  // "vesk: closing " + name (255) + ": raised " + kind (31) + " : " + message
  // (200) + line mark = 14 + 255 + 9 + 31 + 3 + 200 + 1 = 513.
  char text[520];
  vesk::detail::Fixed_Text line(text, sizeof text);
  line.Append("vesk: closing ");
  line.Append(Name);
  line.Append(": raised ");
  line.Append(Full_Name(Failure.Kind()));
  if (!Failure.Message().empty()) {
    line.Append(" : ");
    line.Append(Failure.Message());
  }
  line.Append("\n");
  // What standard output holds back was written before the failure.
  Flush_Standard_Output();
  std::fwrite(line.View().data(), line.View().size(), 1, stderr);
}

// A longer name is cut to its first 255 bytes and no null is appended, so the text is usable only
// with its length.
Reported_Name::Reported_Name(const Text_AFCB& File) noexcept {
  std::string_view full = File.Name != nullptr ? File.Name : "";
  length_ = std::min(full.size(), Max_Length);
  std::memcpy(text_, full.data(), length_);
}

}  // namespace vesk::textio::detail
