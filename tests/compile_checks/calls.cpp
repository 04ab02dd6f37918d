// Calls that must not compile, one for each macro, and without any of them
// the same calls spelled out right, which must compile. check_compile.cmake
// compiles one case at a time and looks for the reason in what the compiler
// says. The macros have a prefix: the C library's own headers define names
// such as BOOL_WIDTH.
#include <bit>
#include <cstddef>
#include <string>
#include <vesk/textio.hpp>

using namespace vesk::textio;

void Calls() {
  char to[12];
  int item = 0;
  double real = 0;
  std::size_t last = 0;
#if defined(VESK_CHECK_PLAIN_INTEGER_BASE)
  Put(to, 42, 8);  // into a string the third argument is a base
#elif defined(VESK_CHECK_GET_WITHOUT_LAST)
  Get("12", item);
#elif defined(VESK_CHECK_GET_REAL_WITHOUT_LAST)
  Get("1.5", real);
#elif defined(VESK_CHECK_WIDTH_FOR_LAST)
  Get("12", item, 0);  // the channel form's width
#elif defined(VESK_CHECK_REAL_WIDTH)
  Put(4251, 7.9);
#elif defined(VESK_CHECK_BOOL_WIDTH)
  Put(Standard_Output(), 4251, true);
#elif defined(VESK_CHECK_TEXT_WIDTH)
  Put(4251, "8");
#elif defined(VESK_CHECK_VALUE_NOT_TRIVIAL)
  const std::string text = "owns its bytes elsewhere";
  Write_Value(Standard_Output(), text);
#elif defined(VESK_CHECK_LONG_DOUBLE_ORDER)
  Write_Value(Standard_Output(), 1.0L, std::endian::big);
#else
  Put(to, 42, Number_Base{8});
  Put(to, 42);
  Get("12", item, last);
  Get("1.5", real, last);
  Put(4251, 7);
  Put(Standard_Output(), 4251, 7, 16);
  Write_Value(Standard_Output(), item);
  Write_Value(Standard_Output(), real, std::endian::big);
#endif
}
