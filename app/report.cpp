#include "app/report.hpp"

#include <vesk/textio/channel.hpp>
#include <vesk/textio/integer_fields.hpp>
#include <vesk/textio/real_fields.hpp>

namespace vesk::app {

void Report() {
  using namespace vesk::textio;
  const int number = 4251;
  const float myfloat = 2.124f;

  Put(number);
  New_Line();
  Put(number, 3);
  New_Line();
  Put("dog");
  New_Line();
  // The second argument is the width, the third the base: 16 is a width here.
  Put(number, 16);
  New_Line();
  Put(number, 10);
  New_Line();
  Put(number, 10, 7);
  New_Line();
  Put(number, 10, 12);
  New_Line();
  Put(number, 10, 10);
  New_Line();
  Put(myfloat);
  // No line mark: the shutdown's close of standard output ends this line.
  Put(myfloat, 3, 6, 6);
}

}  // namespace vesk::app
