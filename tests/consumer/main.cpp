// A program of another project that writes through the installed library.
#include <cstdint>

#include <vesk/textio/channel.hpp>
#include <vesk/textio/integer_fields.hpp>
#include <vesk/textio/real_fields.hpp>

int main() {
  using namespace vesk::textio;
  Create_Standard_Channels();
  Put(std::int32_t{-4251}, 12, 16);
  New_Line();
  Put(-0.125F, 3, 2, 0);
  New_Line();
  Put("consumer");
  // Finalize ends the unfinished last line.
  Finalize();
  return 0;
}
