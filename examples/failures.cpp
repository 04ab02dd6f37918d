// Failures are exceptions of type vesk::Failure, told apart by their kind.
// Each call below fails: a target too short for a string form, a field longer
// than a bounded line, a width out of range, a channel that is not open for
// output and one that is not open at all.
#include <vesk/textio.hpp>

namespace {

using namespace vesk::textio;

// The full name of the kind of failure that `action` raises.
template <class Action>
std::string_view Kind_Of(Action action) {
  try {
    action();
  } catch (const vesk::Failure& failure) {
    // what() says it all ("QORA.IO_EXCEPTIONS.LAYOUT_ERROR :
    // integer_fields.cpp:54: image longer than the target"), Reason() the
    // words alone; the kind is what a program acts on.
    return vesk::Full_Name(failure.Kind());
  }
  return "no failure";
}

void Report(std::string_view what, std::string_view kind) {
  Put(what);
  Put(": ");
  Put_Line(kind);
}

}  // namespace

int main() {
  char cell[3] = {'a', 'b', 'c'};
  Report("4251 in 3 characters", Kind_Of([&] { Put(cell, 4251); }));
  Report("2.124 in 3 characters", Kind_Of([&] { Put(cell, 2.124F); }));
  // A refused string form leaves its target as it was.
  Put("the target still holds ");
  Put_Line(std::string_view(cell, sizeof cell));

  // A field is never cut: longer than a bounded line, it is not written.
  Set_Line_Length(8);
  const std::string_view kind = Kind_Of([] { Put(123456789, 0); });
  Set_Line_Length(Unbounded);
  Report("a 9-character field on 8-character lines", kind);

  int width = 300;  // widths are 0 .. 255, checked where they are passed
  Report("width 300", Kind_Of([&] { Put(4251, width); }));
  Report("a character to standard input", Kind_Of([] { Put(Standard_Input(), 'x'); }));
  Report("a string to a null channel", Kind_Of([] { Put(File_Type(), "lost"); }));

  // The kind is a value to compare.
  try {
    Put(cell, -4251, Number_Base{16});
  } catch (const vesk::Failure& failure) {
    if (failure.Kind() == vesk::Failure_Kind::LAYOUT_ERROR)
      Put_Line("-16#109B# needs 9 characters");
  }
}
