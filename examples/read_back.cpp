// Write fields to a file, read them back, and handle the failures on the
// way: a word where a number should be, and a file that is not there.
#include <cstddef>
#include <string_view>
#include <vesk/textio.hpp>

int main() {
  using namespace vesk::textio;

  // Three lines of fields, then a line of words. The owner closes the file
  // however main is left.
  Owned_File file = Owned_File::Created(File_Mode::OUT_FILE, "readings.txt");
  const double readings[] = {2.124, -0.5, 1234.5678};
  for (int i = 0; i < 3; ++i) {
    Put(file, "reading");
    Put(file, i + 1, 3);              // an integer field of width 3
    Put(file, readings[i], 6, 3, 0);  // Fore 6, Aft 3, Exp 0: fixed notation
    Put(file, readings[i], 3, 8, 3);  // Aft 8, Exp 3: scientific notation
    New_Line(file);
  }
  Put_Line(file, "total unknown");

  // The same file from its start, for reading.
  Reset(file.Handle(), File_Mode::IN_FILE);
  double total = 0;
  while (Line(file) <= 3) {
    char word[7];  // "reading"
    int number = 0;
    double fixed = 0, scientific = 0;
    Get(file, word);
    Get(file, number);
    Get(file, fixed);
    Get(file, scientific);
    Skip_Line(file);
    total += scientific;
    Put("line ");
    Put(number, 0);
    Put(": ");
    Put(fixed, 1, 3, 0);
    Put(scientific, 3, 8, 3);
    New_Line();
  }
  Put("sum of the readings: ");
  Put(total, 1, 4, 0);
  New_Line();

  // A word where a number should be: DATA_ERROR, and the reading goes on.
  try {
    double value = 0;
    Get(file, value);
  } catch (const vesk::Failure& failure) {
    Put(vesk::Full_Name(failure.Kind()));
    Put(": ");
    Put_Line(failure.Reason());
  }
  char rest[20];
  std::size_t last = 0;
  Get_Line(file, rest, last);
  Put("the rest of the line: ");
  Put_Line(std::string_view(rest, last));

  // Delete closes the channel and removes the file; opening it again is
  // NAME_ERROR.
  Delete(file.Handle());
  try {
    Owned_File again(File_Mode::IN_FILE, "readings.txt");
  } catch (const vesk::Failure& failure) {
    if (failure.Kind() == vesk::Failure_Kind::NAME_ERROR)
      Put_Line("readings.txt is gone: NAME_ERROR");
  }
}
