// Real fields on the current output: scientific and fixed notation shaped by
// Fore, Aft and Exp, rounding, the digits of the stored value, zeros and the
// special values.
#include <limits>
#include <vesk/textio.hpp>

int main() {
  using namespace vesk::textio;

  Put("defaults:    ");
  Put(2.124F);  // Fore 2, Aft 5, Exp 3
  New_Line();
  Put("3, 6, 6:     ");
  Put(2.124F, 3, 6, 6);  // the exponent padded to Exp - 1 digits
  New_Line();
  Put("fixed:       ");
  Put(2.124F, 2, 3, 0);  // Exp 0: no exponent
  New_Line();
  Put("negative:    ");
  Put(-2.124F, 2, 2, 0);  // Fore counts the minus sign
  New_Line();
  Put("grows:       ");
  Put(12345.678F, 2, 2, 0);  // more integer digits than Fore: the field grows
  New_Line();

  Put("half up:     ");
  Put(0.125F, 2, 2, 0);  // an exact half rounds away from zero
  Put(-0.125F, 3, 2, 0);
  New_Line();
  Put("carry:       ");
  Put(99.96875F, 2, 2, 3);  // rounding carries into a new leading digit
  New_Line();
  Put("stored:      ");
  Put(2.124F, 2, 8, 0);  // 2.124 is stored as 2.124000072479248046875
  New_Line();
  Put("18 digits:   ");
  Put(1.0E20F, 2, 2, 0);  // past the 18th significant digit, zeros
  New_Line();

  Put("zeros:       ");
  Put(0.0F, 2, 1, 0);
  Put(-0.0F, 3, 1, 0);  // a negative zero keeps its sign
  New_Line();
  Put("specials:    ");
  Put(std::numeric_limits<float>::infinity());  // filled with * to the width
  Put(' ');
  Put(std::numeric_limits<float>::quiet_NaN(), 2, 2, 0);
  New_Line();

  // Read at each call that leaves the parameter out.
  Default_Aft = 2;
  Default_Exp = 0;
  Put("settings:    ");
  Put(3.14159F);
  New_Line();
  Default_Aft = 5;
  Default_Exp = 3;

  // Fore 1, right-justified in the whole of the buffer.
  char cell[14];
  Put(cell, 2.124F);
  Put("buffer:      [");
  Put(std::string_view(cell, sizeof cell));
  Put(']');
  New_Line();
}
