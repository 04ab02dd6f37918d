// A bounded line length and page length on the current output: a field that
// does not fit the rest of the line goes whole to the next one, a string is
// broken at any character, Set_Col lines up columns, and every fourth line
// ends a page with a page mark (the byte 12).
#include <vesk/textio.hpp>

int main() {
  using namespace vesk::textio;

  Set_Line_Length(24);
  Set_Page_Length(4);

  // Seven-character fields: three fill 21 columns, the fourth starts a line.
  for (int i = 1; i <= 6; ++i) Put(i * i * i * 1000, 7);
  New_Line();

  // A string is not a field: it is broken where the line is full.
  Put("strings are broken where the line is full");
  New_Line();

  // Columns: Set_Col pads with blanks, or starts a new line when the column
  // asked for is before the current one.
  Put("item");
  Set_Col(12);
  Put("price");
  Set_Col(6);
  Put("tea");
  Set_Col(12);
  Put(2.5F, 1, 2, 0);
  New_Line();

  Put("line ");
  Put(Line(), 0);
  Put(" of page ");
  Put(Page(), 0);
  New_Line();

  // Back to unbounded lines and pages: no more breaks, no more page marks.
  Set_Line_Length(Unbounded);
  Set_Page_Length(Unbounded);
  Put("unbounded again: a line as long as it needs to be");
  New_Line();
}
