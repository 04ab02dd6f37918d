// Integer fields on the current output: minimum widths that grow instead of
// cutting, based notation, the settings that omitted parameters read, and
// the form that fills a caller's buffer.
#include <cstdint>
#include <vesk/textio.hpp>

int main() {
  using namespace vesk::textio;

  Put("default width: ");
  Put(4251);  // Default_Width 11: seven blanks, then the digits
  New_Line();
  Put("width 3:       ");
  Put(4251, 3);  // a width is a minimum: the field grows to 4
  New_Line();
  Put("width 8:       ");
  Put(-4251, 8);  // the sign stands just before the digits
  New_Line();

  Put("base 7:        ");
  Put(4251, 10, 7);
  New_Line();
  Put("base 16:       ");
  Put(-4251, 12, 16);  // the sign stands before the base
  New_Line();
  Put("base 2:        ");
  Put(10, 0, 2);  // width 0: no blanks at all
  New_Line();
  Put("base 10:       ");
  Put(4251, 0, 10);  // base 10 is always plain digits
  New_Line();
  Put("64 bits:       ");
  Put(INT64_MIN, 0, 16);
  New_Line();

  // Read at each call that leaves the parameter out.
  Default_Width = 9;
  Default_Base = 16;
  Put("settings:      ");
  Put(255);
  Put(4251);
  New_Line();
  Default_Width = 11;
  Default_Base = 10;

  // Right-justified in the whole of the buffer.
  char cell[10];
  Put(cell, 4251, Number_Base{16});  // into a string the base is spelled out
  Put("buffer:        [");
  Put(std::string_view(cell, sizeof cell));
  Put(']');
  New_Line();
}
