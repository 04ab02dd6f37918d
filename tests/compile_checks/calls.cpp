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

namespace paint {
enum class Color { Red, Green, Blue };
// The table of each case: the good one, or one with the fault the case names.
constexpr auto Names(Color) {
#if defined(VESK_CHECK_NAME_NOT_IDENTIFIER)
  return Name_Table<Color>({{Color::Red, "Red"}, {Color::Green, "Green"}, {Color::Blue, "2nd"}});
#elif defined(VESK_CHECK_NAMES_ALIKE)
  return Name_Table<Color>({{Color::Red, "Red"}, {Color::Green, "RED"}, {Color::Blue, "Blue"}});
#elif defined(VESK_CHECK_VALUE_NAMED_TWICE)
  return Name_Table<Color>({{Color::Red, "Red"}, {Color::Red, "Crimson"}, {Color::Blue, "Blue"}});
#else
  return Name_Table<Color>({{Color::Red, "Red"}, {Color::Green, "Green"}, {Color::Blue, "Blue"}});
#endif
}
}  // namespace paint

void Calls() {
  char to[12];
  int item = 0;
  double real = 0;
  std::size_t last = 0;
  bool flag = false;
  paint::Color color = paint::Color::Red;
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
#elif defined(VESK_CHECK_BOOL_BASE)
  Put(true, 5, 16);  // a bool takes no base
#elif defined(VESK_CHECK_BOOL_FILE_BASE)
  Put(Standard_Output(), true, 5, 16);
#elif defined(VESK_CHECK_BOOL_STRING_BASE)
  Put(to, true, 16);
#elif defined(VESK_CHECK_BOOL_GET_WIDTH)
  Get(Standard_Input(), flag, 5);  // the integer Get's width
#elif defined(VESK_CHECK_ENUMERATION_BASE)
  Put(Standard_Output(), color, 5, 16);
#elif defined(VESK_CHECK_ENUMERATION_GET_WIDTH)
  Get(color, 5);
#elif defined(VESK_CHECK_NAME_NOT_IDENTIFIER) || defined(VESK_CHECK_NAMES_ALIKE) || \
    defined(VESK_CHECK_VALUE_NAMED_TWICE)
  Put(color);
#else
  Put(true);
  Put(Standard_Output(), false, 7, Type_Set::LOWER_CASE);
  Put(to, true);
  Get(flag);
  Get("TRUE", flag, last);
  Put(color);
  Put(to, color, Type_Set::LOWER_CASE);
  Get("green", color, last);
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
