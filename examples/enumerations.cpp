// Flags and enumerations as words: a bool is written TRUE or FALSE, an
// enumeration of your own by the names you give it once, beside it. Both
// are read back in any case.
#include <string_view>
#include <vesk/textio.hpp>

namespace traffic {

enum class Light { Red, Amber, Green, Flashing_Amber };

// The names, checked when the program is compiled: identifiers, no two
// alike without regard to case, no value named twice.
constexpr auto Names(Light) {
  return vesk::textio::Name_Table<Light>({{Light::Red, "Red"},
                                          {Light::Amber, "Amber"},
                                          {Light::Green, "Green"},
                                          {Light::Flashing_Amber, "Flashing_Amber"}});
}

}  // namespace traffic

int main() {
  using namespace vesk::textio;
  using traffic::Light;

  // A column of names padded to 15, then a flag.
  for (Light light : {Light::Red, Light::Green, Light::Flashing_Amber}) {
    Put(light, 15);
    Put(light == Light::Green);
    New_Line();
  }
  Put(Light::Amber, 0, Type_Set::LOWER_CASE);
  Put(" ");
  Put(false, 0, Type_Set::LOWER_CASE);
  New_Line();

  // Read back, in any case, each where the last one ended.
  std::string_view text = "green  FLASHING_AMBER red";
  Light light = Light::Red;
  while (const Parse_Result read = Parse(text, light)) {
    text.remove_prefix(read.Last);
    Put(light, 0, Type_Set::LOWER_CASE);
    Put(';');
  }
  New_Line();
  bool on = false;
  std::size_t last = 0;
  Get("  True", on, last);
  Put(on);
  New_Line();

  // A name that is no value is DATA_ERROR; a value with no name,
  // CONSTRAINT_ERROR.
  try {
    Get("Blue", light, last);
  } catch (const vesk::Failure& failure) {
    Put_Line(failure.Reason());
  }
  try {
    Put(static_cast<Light>(9));
  } catch (const vesk::Failure& failure) {
    Put_Line(vesk::Full_Name(failure.Kind()));
  }
}
