// input_program: reads its standard input through the current input, a
// line at a time, each an integer and a real, and writes each pair back with
// the line it was read from; then how many lines and pages it read. A
// failure is written to standard error by its kind, with exit status 1.
// With an argument, standard input is read unbuffered.
#include <cstdint>
#include <cstdio>
#include <vesk/textio.hpp>

int main(int argc, char**) {
  using namespace vesk::textio;
  try {
    if (argc > 1) Set_Buffering(Standard_Input(), Buffering::NONE);
    while (!End_Of_File()) {
      std::int32_t count = 0;
      float ratio = 0;
      // Get passes the marks before the literal: the line is known after it.
      Get(count);
      const Count line = Line(Standard_Input());
      Get(ratio);
      Put(count, 6);
      Put(ratio, 3, 4, 0);
      Put(" from line ");
      Put(line, 0);
      New_Line();
      Skip_Line();
    }
    Put("pages ");
    Put(Page(Standard_Input()), 0);
    New_Line();
  } catch (const vesk::Failure& f) {
    const std::string_view kind = vesk::Full_Name(f.Kind());
    std::fprintf(stderr, "%.*s\n", static_cast<int>(kind.size()), kind.data());
    return 1;
  }
}
