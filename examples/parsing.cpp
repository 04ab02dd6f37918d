// Numbers read from text without exceptions: Parse takes the literals that
// Get takes and says, in its result, how far it read and what was wrong.
// Get on the same text throws a failure whose what() says it in full.
#include <algorithm>
#include <string_view>
#include <vesk/textio.hpp>

namespace {

using namespace vesk::textio;

void Report(std::string_view text, const Parse_Result& read) {
  Put(text);
  Put(": ");
  if (read) {
    Put("read ");
    Put(static_cast<int>(read.Last), 0);
    Put_Line(" characters");
  } else {
    Put(vesk::Full_Name(*read.Kind));
    Put(", ");
    Put_Line(read.Reason);
  }
}

}  // namespace

int main() {
  // A line of fields, each read where the last one ended.
  std::string_view line = "4251 16#109B# -7#15252# abc 12";
  long total = 0;
  for (;;) {
    long value = 0;
    const Parse_Result read = Parse(line, value);
    if (read) {
      total += value;
      line.remove_prefix(read.Last);
    } else if (read.Kind == vesk::Failure_Kind::END_ERROR) {
      break;
    } else {
      // The word that is no number is passed, and the reading goes on.
      const std::size_t start = line.find_first_not_of(' ');
      const std::size_t end = std::min(line.size(), line.find(' ', start));
      Put(line.substr(start, end - start));
      Put(" skipped: ");
      Put_Line(read.Reason);
      line.remove_prefix(end);
    }
  }
  Put("total ");
  Put(total, 0);
  New_Line();

  // Overflow and bad syntax are told apart.
  double d = 0;
  Report("1e400", Parse("1e400", d));
  short s = 0;
  Report("70000", Parse("70000", s));
  Report("2#102#", Parse("2#102#", s));

  // Get raises what Parse gives back; its what() adds where and the text.
  try {
    std::size_t last;
    Get("1.5e", d, last);
  } catch (const vesk::Failure& failure) {
    Put_Line(failure.Reason());
  }
}
