// Named files: Create, Open in each mode, Close, Delete, the name and form a
// channel keeps, temporary files, and the failures that opening meets. Every
// refused Open or Create leaves the handle closed and the files as they were.
#include <filesystem>
#include <string>
#include <string_view>
#include <vesk/textio.hpp>

namespace {

using namespace vesk::textio;

// The last component of a channel's name, which Name gives absolute.
std::string_view Base_Name(File_Type file) {
  const std::string_view name = Name(file);
  return name.substr(name.find_last_of("/\\") + 1);
}

// Each line of the file, with its number.
void Show(std::string_view name) {
  File_Type file;
  Open(file, File_Mode::IN_FILE, name);
  while (!End_Of_File(file)) {
    char text[80];
    std::size_t last = 0;
    const Count line = Line(file);
    Get_Line(file, text, last);
    Put(line, 4);
    Put("  ");
    Put_Line(std::string_view(text, last));
  }
  Close(file);
}

// The kind of the failure that `action` raises, and why.
template <class Action>
void Report(std::string_view what, Action action) {
  Put(what);
  Put(": ");
  try {
    action();
    Put_Line("no failure");
  } catch (const vesk::Failure& failure) {
    Put(vesk::Full_Name(failure.Kind()));
    Put(", ");
    Put_Line(failure.Reason());
  }
}

}  // namespace

int main() {
  // Create makes the file, or empties one that is there.
  File_Type notes;
  Create(notes, File_Mode::OUT_FILE, "notes.txt");
  Put_Line(notes, "first line");
  Put(notes, "second line, unfinished");
  Put("created ");
  Put(Base_Name(notes));
  Put(", absolute name: ");
  Put_Line(std::filesystem::path(std::string(Name(notes))).is_absolute() ? "yes" : "no");
  Close(notes);  // ends the unfinished line

  // APPEND_FILE writes after what the file holds.
  Open(notes, File_Mode::APPEND_FILE, "notes.txt", " Buffering = LINE , shared=No");
  Put("form as stored: ");
  Put_Line(Form(notes));
  Put_Line(notes, "third line, appended");

  // shared=no: no second channel on the file while this one is open.
  Report("a second channel", [] {
    File_Type other;
    Open(other, File_Mode::IN_FILE, "notes.txt");
  });
  Close(notes);
  Put_Line("notes.txt holds:");
  Show("notes.txt");

  // Delete closes the channel and removes the file.
  Open(notes, File_Mode::IN_FILE, "notes.txt");
  Delete(notes);
  Put("after Delete, open: ");
  Put(Is_Open(notes));
  New_Line();

  // What opening and creating refuse: NAME_ERROR with the system's words,
  // USE_ERROR for a form or mode that makes no sense.
  Report("open notes.txt again", [] {
    File_Type file;
    Open(file, File_Mode::IN_FILE, "notes.txt");
  });
  Report("create in a folder that is not there", [] {
    File_Type file;
    Create(file, File_Mode::OUT_FILE, "no-such-folder/notes.txt");
  });
  Report("create with the form \"colour=blue\"", [] {
    File_Type file;
    Create(file, File_Mode::OUT_FILE, "notes.txt", "colour=blue");
  });
  Report("create for reading", [] {
    File_Type file;
    Create(file, File_Mode::IN_FILE, "notes.txt");
  });
  Put("notes.txt made by those: ");
  Put(std::filesystem::exists("notes.txt"));
  New_Line();

  // Without a name, Create makes a temporary file, which goes when it is
  // closed.
  File_Type scratch;
  Create(scratch);
  Put(scratch, 4251, 0);
  const std::string where(Name(scratch));
  Put("temporary file there while open: ");
  Put(std::filesystem::exists(where));
  Close(scratch);
  Put(", after Close: ");
  Put(std::filesystem::exists(where));
  New_Line();
}
