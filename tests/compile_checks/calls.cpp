// Calls that must not compile, one for each macro, and without any of them
// the same calls spelled out right, which must compile. check_compile.cmake
// compiles one case at a time and looks for the reason in what the compiler
// says.
#include <cstddef>
#include <vesk/textio.hpp>

using namespace vesk::textio;

void Calls() {
  char to[12];
  int item = 0;
  double real = 0;
  std::size_t last = 0;
#if defined(PLAIN_INTEGER_BASE)
  Put(to, 42, 8);  // into a string the third argument is a base
#elif defined(GET_WITHOUT_LAST)
  Get("12", item);
#elif defined(GET_REAL_WITHOUT_LAST)
  Get("1.5", real);
#elif defined(WIDTH_FOR_LAST)
  Get("12", item, 0);  // the channel form's width
#elif defined(REAL_WIDTH)
  Put(4251, 7.9);
#elif defined(BOOL_WIDTH)
  Put(Standard_Output(), 4251, true);
#elif defined(TEXT_WIDTH)
  Put(4251, "8");
#else
  Put(to, 42, Number_Base{8});
  Put(to, 42);
  Get("12", item, last);
  Get("1.5", real, last);
  Put(4251, 7);
  Put(Standard_Output(), 4251, 7, 16);
#endif
}
