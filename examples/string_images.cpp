// Fields as strings: Image takes the parameters and defaults of Put and
// returns the very field that Put would write, for text of your own.
#include <string>
#include <vesk/textio.hpp>

int main() {
  using namespace vesk::textio;

  std::string total = "total: " + Image(4251, 0);  // width 0: no blanks
  Put_Line(total);
  Put_Line("[" + Image(4251) + "]");  // Default_Width 11
  Put_Line("[" + Image(-4251, 12, 16) + "]");
  Put_Line("[" + Image(4294967295U, 0, 16) + "]");

  Put_Line("[" + Image(2.124F) + "]");  // Fore 2, Aft 5, Exp 3
  Put_Line("[" + Image(2.124F, 1, 3, 0) + "]");
  Put_Line("[" + Image(2.124, 1, 17, 0) + "]");  // the double's own digits

  // The settings are read at the call, as by Put.
  Default_Width = 6;
  Put_Line("[" + Image(42) + "]");
  Default_Width = 11;

  // A string may be measured before it is written: here, centred in 20.
  const std::string mean = Image(12345.678F, 0, 2, 0);
  const std::size_t left = (20 - mean.size()) / 2;
  Put_Line("[" + std::string(left, ' ') + mean + std::string(20 - left - mean.size(), ' ') + "]");
}
