// Channels on named files, on real files in a folder of the test's own: each
// operation's main path, each refusal with the handle and the folder left as
// they were, temporary files, Reset, sharing, buffering and the owner.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <process.h>
#else
#include <sys/wait.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>
#include <vesk/runtime/failure.hpp>
#include <vesk/runtime/heap.hpp>
#include <vesk/textio/files.hpp>
#include <vesk/textio/integer_fields.hpp>
#include <vesk/textio/integer_input.hpp>
#include <vesk/textio/real_fields.hpp>
#include <vesk/textio/real_input.hpp>
#include <vesk/textio/text_input.hpp>

#include "runtime/available_memory.hpp"
#include "runtime/platform/usable_size.hpp"
#include "tests/capture_stream.hpp"
#include "tests/failure_expectations.hpp"
#include "tests/stored_text.hpp"
#include "textio/channel/file_layer.hpp"
#include "textio/channel/open_files.hpp"

namespace vesk::textio {
namespace {

namespace fs = std::filesystem;
using K = Failure_Kind;
using test::Failure_Of;
using test::Stored;

#ifdef _WIN32
constexpr bool On_Windows = true;
void Set_Variable(const char* name, const std::string& value) {
  _putenv_s(name, value.c_str());
}
int Process_Id() {
  return _getpid();
}
#else
constexpr bool On_Windows = false;
void Set_Variable(const char* name, const std::string& value) {
  if (value.empty()) {
    unsetenv(name);
  } else {
    setenv(name, value.c_str(), 1);
  }
}
int Process_Id() {
  return getpid();
}
#endif

// The heap is capped (at 32 MiB, read at the first request), so that a test
// can take the allowance and see what a refusal leaves.
const bool Cap_Set = [] {
  Set_Variable("VESK_MEMORY_LIMIT", "32768");
  return true;
}();

// Takes what is left of the allowance, and gives it back when it goes.
struct Heap_Taken {
  std::vector<void*> blocks;
  Heap_Taken() {
    for (std::uint32_t size = 1u << 20; size >= 8;) {
      try {
        blocks.push_back(Alloc(size));
      } catch (const Failure&) {
        size /= 2;
      }
    }
  }
  ~Heap_Taken() {
    for (void* block : blocks) Free(block);
  }
};

std::string Read_File(const fs::path& path) {
  std::string all;
  if (std::FILE* file = std::fopen(path.string().c_str(), "rb")) {
    for (int c; (c = std::fgetc(file)) != EOF;) all += static_cast<char>(c);
    std::fclose(file);
  }
  return all;
}

void Write_File(const fs::path& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// What the channel's stream holds from where it stands, with plain stdio:
// the file's bytes as stored.
std::string Read_Stream(File_Type File) {
  std::string all;
  for (int c; (c = std::fgetc(File.Record()->Stream)) != EOF;) all += static_cast<char>(c);
  return all;
}

int Open_Channels() {
  int count = 0;
  for (const Text_AFCB* f = detail::Open_Files; f != nullptr; f = f->Next) {
    if (!f->Is_Standard_Channel) ++count;
  }
  return count;
}

int Temp_Files() {
  int count = 0;
  for (const detail::Temp_File_Entry* e = detail::Temp_Files; e != nullptr; e = e->Next) ++count;
  return count;
}

// The folder of the running test, and a name in it.
fs::path folder;
std::string Path(std::string_view leaf) {
  return (folder / leaf).string();
}

// A folder of this test's own, made fresh for each test and removed after it;
// the system's temporary folder points there meanwhile.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::path base = fs::temp_directory_path();
    for (int i = 0;; ++i) {
      ASSERT_LT(i, 1000);
      folder = base / ("vesk_files_test_" + std::to_string(Process_Id()) + "_" + std::to_string(i));
      std::error_code error;
      if (fs::create_directory(folder, error)) break;
    }
    folder = fs::canonical(folder);
    for (const char* name : Temp_Variables) {
      const char* value = std::getenv(name);
      saved.emplace_back(value != nullptr ? value : "");
      Set_Variable(name, folder.string());
    }
  }

  void TearDown() override {
    for (File_Type* f : {&file, &other}) {
      if (Is_Open(*f)) Close(*f);
    }
    EXPECT_EQ(Open_Channels(), 0);
    EXPECT_EQ(Temp_Files(), 0);
    for (std::size_t i = 0; i < saved.size(); ++i) Set_Variable(Temp_Variables[i], saved[i]);
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
    fs::remove_all(folder, error);
  }

  // Every file and folder under ours, with what each file holds.
  std::map<std::string, std::string> Listing() const {
    std::map<std::string, std::string> listing;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      std::string name = fs::relative(entry.path(), folder).generic_string();
      listing[name] = entry.is_directory() ? "(folder)" : Read_File(entry.path());
    }
    return listing;
  }

  static constexpr const char* Temp_Variables[] = {"TMPDIR", "TMP", "TEMP"};
  std::vector<std::string> saved;
  File_Type file, other;
};

// Each case opens or creates "f.txt" (holding `before` when that is set),
// writes, closes, and finds `after` in it.
struct Main_Case {
  const char* what;
  std::optional<std::string> before;
  bool create;
  File_Mode mode;
  void (*act)(File_Type);
  std::string after;
};

const Main_Case main_cases[] = {
    {"Create makes a file", std::nullopt, true, File_Mode::OUT_FILE,
     [](File_Type f) { Put(f, "ab"); }, "ab\n"},
    {"Create empties a file", "old\n", true, File_Mode::OUT_FILE,
     [](File_Type f) { Put_Line(f, "new"); }, "new\n"},
    {"Create APPEND_FILE makes a file", std::nullopt, true, File_Mode::APPEND_FILE,
     [](File_Type f) { Put(f, "ab"); }, "ab\n"},
    {"Create APPEND_FILE keeps what is there", "old\n", true, File_Mode::APPEND_FILE,
     [](File_Type f) { Put(f, "ab"); }, "old\nab\n"},
    {"Open OUT_FILE empties", "old\n", false, File_Mode::OUT_FILE,
     [](File_Type f) { Put(f, "ab"); }, "ab\n"},
    {"Open APPEND_FILE appends", "old\n", false, File_Mode::APPEND_FILE,
     [](File_Type f) { Put(f, 4251, 6); }, "old\n  4251\n"},
    {"an OUT_FILE with nothing written holds a line", "old\n", false, File_Mode::OUT_FILE,
     [](File_Type) {}, "\n"},
    {"an APPEND_FILE with nothing written is unchanged", "old\n", false, File_Mode::APPEND_FILE,
     [](File_Type) {}, "old\n"},
    {"pages and lines", std::nullopt, true, File_Mode::OUT_FILE,
     [](File_Type f) {
       Set_Page_Length(f, 2);
       New_Line(f, 3);
       Put(f, '\xE9');
     },
     "\n\n\f\n\xE9\n\f"},
};

TEST_F(Files, WritesWhatEachModeAsksFor) {
  for (const Main_Case& c : main_cases) {
    SCOPED_TRACE(c.what);
    std::string path = Path("f.txt");
    std::filesystem::remove(path);
    if (c.before) Write_File(path, Stored(*c.before));
    if (c.create) {
      Create(file, c.mode, path);
    } else {
      Open(file, c.mode, path);
    }
    EXPECT_TRUE(Is_Open(file));
    EXPECT_EQ(Mode(file), c.mode);
    EXPECT_EQ(Name(file), path);
    EXPECT_EQ(Form(file), "");
    EXPECT_EQ(Col(file), 1);
    EXPECT_EQ(Line(file), 1);
    EXPECT_EQ(Page(file), 1);
    c.act(file);
    Close(file);
    EXPECT_FALSE(Is_Open(file));
    EXPECT_EQ(Read_File(path), Stored(c.after));
  }
}

// Each case writes to "s.txt", then the file holds `written` with every
// line mark as this platform's text files store it (13 10 on Windows), and
// reads back as it was written: the byte 26 and a 13 are characters like any
// other, and a byte 10 is a line mark however it was written.
struct Stored_Case {
  const char* what;
  void (*write)(File_Type);
  Count col, line;                 // after the writes
  std::string written;             // the closing ends the last line
  std::vector<std::string> lines;  // Get_Line to the end of the file
};

const Stored_Case stored_cases[] = {
    {"the byte 26",
     [](File_Type f) {
       Put(f, "a");
       Put(f, '\x1a');
       Put(f, "b");
       New_Line(f);
       Put(f, "next");
     },
     5,
     2,
     "a\032b\nnext\n",
     {"a\032b", "next"}},
    {"a lone 13", [](File_Type f) { Put(f, "a\rb"); }, 4, 1, "a\rb\n", {"a\rb"}},
    {"13 before a line mark",
     [](File_Type f) {
       Put(f, '\r');
       New_Line(f);
       Put_Line(f, "\r\r");
     },
     1,
     3,
     "\r\n\r\r\n",
     {"\r", "\r\r"}},
    {"10 inside a string", [](File_Type f) { Put(f, "a\nb"); }, 4, 1, "a\nb\n", {"a", "b"}},
    {"10 as a character",
     [](File_Type f) {
       Put(f, '\n');
       Put(f, 'x');
     },
     3,
     1,
     "\nx\n",
     {"", "x"}},
    {"empty lines", [](File_Type f) { New_Line(f, 3); }, 1, 4, "\n\n\n", {"", ""}},
    {"page marks",
     [](File_Type f) {
       Set_Page_Length(f, 1);
       Put_Line(f, "p1");
       Put_Line(f, "p2");
     },
     1,
     1,
     "p1\n\fp2\n\f",
     {"p1", "p2"}},
    {"bounded lines",
     [](File_Type f) {
       Set_Line_Length(f, 3);
       Put(f, "abcdefg");
     },
     2,
     3,
     "abc\ndef\ng\n",
     {"abc", "def", "g"}},
    // More marks than one write of the channel's holds.
    {"a long line of marks",
     [](File_Type f) { Put_Line(f, std::string(300, 'x') + std::string(600, '\n')); }, 1, 2,
     std::string(300, 'x') + std::string(601, '\n'),
     [] {
       std::vector<std::string> lines(600);
       lines[0] = std::string(300, 'x');
       return lines;
     }()},
};

TEST_F(Files, WhatIsStoredReadsBackAsWritten) {
  for (const char* form : {"buffering=none", "buffering=line", "buffering=full"}) {
    for (const Stored_Case& c : stored_cases) {
      SCOPED_TRACE(std::string(c.what) + ", " + form);
      Create(file, File_Mode::OUT_FILE, Path("s.txt"), form);
      c.write(file);
      EXPECT_EQ(Col(file), c.col);
      EXPECT_EQ(Line(file), c.line);
      Reset(file, File_Mode::IN_FILE);
      EXPECT_EQ(Read_File(Path("s.txt")), Stored(c.written));
      std::vector<std::string> lines;
      char text[400];
      std::size_t last = 0;
      while (!End_Of_File(file)) {
        if (auto failure = Failure_Of([&] { Get_Line(file, text, last); })) {
          lines.emplace_back(Full_Name(failure->Kind()));
          break;
        }
        lines.emplace_back(text, last);
      }
      EXPECT_EQ(lines, c.lines);
      Close(file);
    }
  }
}

TEST_F(Files, OpenForReadingReadsFromTheStart) {
  Write_File(Path("in.txt"), "one\ntwo\n");
  Open(file, File_Mode::IN_FILE, Path("in.txt"));
  EXPECT_EQ(Mode(file), File_Mode::IN_FILE);
  EXPECT_TRUE(file.Record()->Is_Regular_File);
  EXPECT_EQ(Read_Stream(file), "one\ntwo\n");
  // Reading changes nothing in the file, and closing writes nothing.
  Close(file);
  EXPECT_EQ(Read_File(Path("in.txt")), "one\ntwo\n");
}

TEST_F(Files, NameIsTheFullName) {
  fs::create_directory(folder / "sub");
  fs::path here = fs::current_path();
  fs::current_path(folder / "sub");
  Create(file, File_Mode::OUT_FILE, "../rel.txt");
  fs::current_path(here);
  EXPECT_EQ(Name(file), Path("rel.txt"));
  Close(file);
  EXPECT_TRUE(fs::exists(folder / "rel.txt"));
  // The same for a file opened to be read, which opens another way.
  fs::current_path(folder / "sub");
  Open(file, File_Mode::IN_FILE, "../rel.txt");
  fs::current_path(here);
  EXPECT_EQ(Name(file), Path("rel.txt"));
  Close(file);
}

#ifndef _WIN32
// No program that the user starts inherits a named file, however it was
// opened.
TEST_F(Files, NamedFilesAreNotInherited) {
  Write_File(Path("in.txt"), "in\n");
  struct Case {
    const char* what;
    File_Mode mode;
    std::string name;
    bool creating;
  };
  const Case cases[] = {
      {"read", File_Mode::IN_FILE, Path("in.txt"), false},
      {"read under /dev", File_Mode::IN_FILE, "/dev/null", false},
      {"written", File_Mode::OUT_FILE, Path("in.txt"), false},
      {"appended to", File_Mode::APPEND_FILE, Path("in.txt"), false},
      {"made", File_Mode::OUT_FILE, Path("new.txt"), true},
      {"temporary", File_Mode::OUT_FILE, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.creating) {
      Create(file, c.mode, c.name);
    } else {
      Open(file, c.mode, c.name);
    }
    const int flags = fcntl(fileno(file.Record()->Stream), F_GETFD);
    EXPECT_NE(flags & FD_CLOEXEC, 0);
    Reset(file, File_Mode::IN_FILE);
    EXPECT_NE(fcntl(fileno(file.Record()->Stream), F_GETFD) & FD_CLOEXEC, 0);
    Close(file);
  }
}
#endif

#ifndef _WIN32
// A terminal that a process with none opens by name, absolute or relative,
// does not become its controlling terminal.
TEST_F(Files, ATerminalOpenedByNameIsNotTheControllingOne) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname(master) == nullptr)
    GTEST_SKIP() << "no pseudo-terminal";
  const fs::path terminal = ptsname(master);
  for (const bool relative : {false, true}) {
    SCOPED_TRACE(relative ? "relative" : "absolute");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A session of its own, which has no controlling terminal.
      if (setsid() < 0) _exit(2);
      if (relative && chdir(terminal.parent_path().c_str()) != 0) _exit(3);
      try {
        File_Type f;
        Open(f, File_Mode::IN_FILE, relative ? terminal.filename().string() : terminal.string());
      } catch (...) {
        _exit(4);
      }
      _exit(open("/dev/tty", O_RDONLY | O_NOCTTY) < 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the terminal became the controlling one";
  }
  close(master);
}
#endif

#ifndef _WIN32
// A name that opens is kept, whether or not it resolves: a pipe's /dev/fd/N
// and /dev/stdin over a pipe point at no file of a name.
TEST_F(Files, NamesThatOpenAreKept) {
  if (!fs::exists("/dev/fd")) GTEST_SKIP() << "no /dev/fd";
  struct Case {
    const char* what;
    File_Mode mode;
    bool on_standard_input;
  };
  const Case cases[] = {
      {"a pipe's reading end", File_Mode::IN_FILE, false},
      {"a pipe's writing end", File_Mode::OUT_FILE, false},
      {"standard input over a pipe", File_Mode::IN_FILE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    bool reading = c.mode == File_Mode::IN_FILE;
    int end = reading ? ends[0] : ends[1];
    std::string name = "/dev/fd/" + std::to_string(end), shown = "/fd/" + std::to_string(end);
    int saved = -1;
    if (c.on_standard_input) {
      saved = dup(0);
      dup2(ends[0], 0);
      name = shown = "/dev/stdin";
    }
    if (reading) {
      ASSERT_EQ(write(ends[1], "in\n", 3), 3);
      close(ends[1]);
    }
    auto failure = Failure_Of([&] { Open(file, c.mode, name); });
    if (saved >= 0) {
      dup2(saved, 0);
      close(saved);
    }
    ASSERT_FALSE(failure.has_value()) << failure->Message();
    std::string kept(Name(file));
    EXPECT_EQ(kept.substr(kept.size() - std::min(kept.size(), shown.size())), shown) << kept;
    if (reading) {
      EXPECT_EQ(Read_Stream(file), "in\n");
      Close(file);
    } else {
      Put(file, "out");
      Close(file);
      close(ends[1]);
      char bytes[8];
      EXPECT_EQ(read(ends[0], bytes, sizeof bytes), 4);
      EXPECT_EQ(std::string_view(bytes, 4), "out\n");
    }
    close(ends[0]);
  }
}

// A name relative to a folder that is gone opens, but has no full name: it is
// kept as it was given.
TEST_F(Files, NameOfAFileInAFolderThatIsGoneIsKeptAsGiven) {
  Write_File(Path("x.txt"), "x\n");
  fs::create_directory(folder / "gone");
  fs::path here = fs::current_path();
  fs::current_path(folder / "gone");
  fs::remove(folder / "gone");
  auto failure = Failure_Of([&] { Open(file, File_Mode::IN_FILE, "../x.txt"); });
  fs::current_path(here);
  ASSERT_FALSE(failure.has_value()) << failure->Message();
  EXPECT_EQ(Name(file), "../x.txt");
  EXPECT_EQ(Read_Stream(file), "x\n");
}
#endif

// The name is the file's name: nothing in it is expanded or run.
TEST_F(Files, NameIsTakenAsItIs) {
  std::string odd = On_Windows ? "$(x) ~ %TMP% a;b.txt" : "$(touch y) `z` ~ * $HOME a;b|c.txt";
  Create(file, File_Mode::OUT_FILE, Path(odd));
  Put(file, "x");
  Close(file);
  EXPECT_EQ(Listing(), (std::map<std::string, std::string>{{odd, Stored("x\n")}}));
}

#ifndef _WIN32
TEST_F(Files, NewFilesGetTheUsualPermissionsUnderTheUmask) {
  struct Case {
    mode_t mask;
    fs::perms named;
  };
  const Case cases[] = {{022, static_cast<fs::perms>(0644)},
                        {077, static_cast<fs::perms>(0600)},
                        {0, static_cast<fs::perms>(0666)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    mode_t old = umask(c.mask);
    Create(file, File_Mode::OUT_FILE, Path("p.txt"));
    Create(other);
    umask(old);
    EXPECT_EQ(fs::status(Path("p.txt")).permissions(), c.named);
    // A temporary file is its owner's only.
    EXPECT_EQ(fs::status(std::string(Name(other))).permissions(), static_cast<fs::perms>(0600));
    Close(file);
    Close(other);
    fs::remove(Path("p.txt"));
  }
}
#endif

// Each case is refused with `kind`; the handle stays closed and the folder
// holds what it held: "old.txt" with "keep", and the folder "dir".
struct Refusal_Case {
  const char* what;
  void (*act)(File_Type&);
  Failure_Kind kind;
  // The message after the location, a pattern; empty: the location alone.
  std::string detail;
};

const Refusal_Case refusal_cases[] = {
    {"Open of a file that is not there",
     [](File_Type& f) { Open(f, File_Mode::IN_FILE, Path("none.txt")); }, K::NAME_ERROR,
     " no such file: .*none\\.txt"},
    {"Open OUT_FILE of a file that is not there",
     [](File_Type& f) { Open(f, File_Mode::OUT_FILE, Path("none.txt")); }, K::NAME_ERROR,
     " no such file: .*none\\.txt"},
    {"Open of a folder", [](File_Type& f) { Open(f, File_Mode::IN_FILE, Path("dir")); },
     K::NAME_ERROR, " is a directory: .*dir"},
    {"Open for output of a folder",
     [](File_Type& f) { Open(f, File_Mode::APPEND_FILE, Path("dir")); }, K::NAME_ERROR,
     " is a directory: .*dir"},
    {"Create of a folder", [](File_Type& f) { Create(f, File_Mode::OUT_FILE, Path("dir")); },
     K::NAME_ERROR, " is a directory: .*dir"},
    {"Create in a folder that is not there",
     [](File_Type& f) { Create(f, File_Mode::OUT_FILE, Path("none/new.txt")); }, K::NAME_ERROR,
     " no such file: .*none.new\\.txt"},
    {"Create under a file",
     [](File_Type& f) { Create(f, File_Mode::OUT_FILE, Path("old.txt/new.txt")); }, K::NAME_ERROR,
     On_Windows ? " .*: .*old\\.txt.new\\.txt" : " a folder on the way is a file: .*new\\.txt"},
    {"Open of an empty name", [](File_Type& f) { Open(f, File_Mode::IN_FILE, ""); }, K::NAME_ERROR,
     " no such file: "},
    {"a name with a NUL in it",
     [](File_Type& f) {
       Create(f, File_Mode::OUT_FILE, Path("new.txt") + std::string(1, '\0') + "x");
     },
     K::NAME_ERROR, " cannot be opened: .*new\\.txt.x"},
    {"a form that is not understood, on a file that would be emptied",
     [](File_Type& f) { Open(f, File_Mode::OUT_FILE, Path("old.txt"), "shared=maybe"); },
     K::USE_ERROR, ""},
    {"a form that is not understood, on a file that would be made",
     [](File_Type& f) { Create(f, File_Mode::OUT_FILE, Path("new.txt"), "colour=red"); },
     K::USE_ERROR, ""},
    {"a form that is not understood, on a temporary file",
     [](File_Type& f) { Create(f, File_Mode::OUT_FILE, "", "buffering=some"); }, K::USE_ERROR, ""},
    {"INOUT_FILE", [](File_Type& f) { Open(f, File_Mode::INOUT_FILE, Path("old.txt")); },
     K::USE_ERROR, ""},
    {"Create for reading", [](File_Type& f) { Create(f, File_Mode::IN_FILE, Path("new.txt")); },
     K::USE_ERROR, ""},
};

TEST_F(Files, RefusalsLeaveTheHandleAndTheFilesAsTheyWere) {
  Write_File(Path("old.txt"), "keep");
  fs::create_directory(folder / "dir");
  const auto before = Listing();
  for (const Refusal_Case& c : refusal_cases) {
    SCOPED_TRACE(c.what);
    File_Type f;
    auto failure = Failure_Of([&] { c.act(f); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->Kind(), c.kind) << failure->Message();
    EXPECT_TRUE(std::regex_match(std::string(failure->Message()),
                                 std::regex("files\\.cpp:[0-9]+" + c.detail)))
        << failure->Message();
    EXPECT_FALSE(Is_Open(f));
    EXPECT_EQ(Open_Channels(), 0);
    EXPECT_EQ(Temp_Files(), 0);
    EXPECT_EQ(Listing(), before);
  }
}

#ifndef _WIN32
TEST_F(Files, RefusalsOfPermission) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser may open any file";
  Write_File(Path("locked.txt"), "keep");
  fs::create_directory(folder / "locked");
  fs::permissions(Path("locked.txt"), fs::perms::none);
  fs::permissions(folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  const auto act = [&](auto operation) {
    auto failure = Failure_Of(operation);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->Kind(), K::NAME_ERROR);
    EXPECT_TRUE(std::regex_match(std::string(failure->Message()),
                                 std::regex("files\\.cpp:[0-9]+ permission denied: .*locked.*")))
        << failure->Message();
  };
  act([&] { Open(file, File_Mode::IN_FILE, Path("locked.txt")); });
  act([&] { Create(file, File_Mode::OUT_FILE, Path("locked.txt")); });
  act([&] { Create(file, File_Mode::OUT_FILE, Path("locked/new.txt")); });
  EXPECT_FALSE(Is_Open(file));
  fs::permissions(Path("locked.txt"), fs::perms::owner_read);
  EXPECT_EQ(Read_File(Path("locked.txt")), "keep");
  EXPECT_FALSE(fs::exists(folder / "locked" / "new.txt"));
}
#endif

// A channel the heap has no room for leaves the file it would have emptied
// as it was.
TEST_F(Files, AFileIsNotEmptiedForAChannelTheHeapRefuses) {
  Write_File(Path("old.txt"), "keep");
  // Room in the table of open channels before the heap is taken.
  Create(other, File_Mode::OUT_FILE, Path("held.txt"));
  Close(other);
  Heap_Taken taken;
  for (const bool create : {false, true}) {
    SCOPED_TRACE(create ? "Create" : "Open");
    auto failure = Failure_Of([&] {
      if (create) {
        Create(file, File_Mode::OUT_FILE, Path("old.txt"));
      } else {
        Open(file, File_Mode::OUT_FILE, Path("old.txt"));
      }
    });
    EXPECT_TRUE(test::Is_Failure(failure, K::STORAGE_ERROR, "heap memory limit exceeded"));
    EXPECT_FALSE(Is_Open(file));
    EXPECT_EQ(Read_File(Path("old.txt")), "keep");
  }
}

#ifndef _WIN32
// What is not a regular file is written as it is, never emptied; a link to
// nothing names no file that Create would make behind it.
TEST_F(Files, OutputToWhatIsNoRegularFile) {
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  for (const bool create : {false, true}) {
    SCOPED_TRACE(create ? "Create" : "Open");
    std::string received;
    std::thread reader([&] {
      std::FILE* in = std::fopen(Path("pipe").c_str(), "r");
      if (in == nullptr) return;
      for (int c; (c = std::fgetc(in)) != EOF;) received += static_cast<char>(c);
      std::fclose(in);
    });
    if (create) {
      Create(file, File_Mode::OUT_FILE, Path("pipe"));
    } else {
      Open(file, File_Mode::OUT_FILE, Path("pipe"));
    }
    Put_Line(file, "through");
    Close(file);
    reader.join();
    EXPECT_EQ(received, "through\n");
  }
  fs::create_symlink(folder / "missing.txt", folder / "link.txt");
  auto failure = Failure_Of([&] { Create(file, File_Mode::OUT_FILE, Path("link.txt")); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->Kind(), K::NAME_ERROR);
  EXPECT_TRUE(std::regex_match(std::string(failure->Message()),
                               std::regex("files\\.cpp:[0-9]+ no such file: .*link\\.txt")))
      << failure->Message();
  EXPECT_FALSE(fs::exists(folder / "missing.txt"));
}
#endif

TEST_F(Files, ALongNameKeepsItsEndInTheMessage) {
  std::string name = Path(std::string(300, 'x') + "_end");
  auto failure = Failure_Of([&] { Open(file, File_Mode::IN_FILE, name); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->Kind(), K::NAME_ERROR);
  std::string message(failure->Message());
  EXPECT_LE(message.size(), Failure::Max_Message);
  EXPECT_TRUE(std::regex_match(message, std::regex("files\\.cpp:[0-9]+ [a-z ]+: \\.\\.\\.x+_end")))
      << message;
}

TEST_F(Files, OpeningAnOpenHandleIsRefused) {
  Create(file, File_Mode::OUT_FILE, Path("a.txt"));
  Text_AFCB* record = file.Record();
  for (auto act : {+[](File_Type&f, const std::string&p) { Create(f, File_Mode::OUT_FILE, p); },
                   +[](File_Type&f, const std::string&p) { Open(f, File_Mode::IN_FILE, p); },
                   +[](File_Type&f, const std::string&) { Create(f); }}) {
    auto failure = Failure_Of([&] { act(file, Path("b.txt")); });
    EXPECT_TRUE(test::Is_Failure_At(failure, K::STATUS_ERROR, "files.cpp"));
    EXPECT_EQ(file.Record(), record);
  }
  EXPECT_FALSE(fs::exists(folder / "b.txt"));
  EXPECT_EQ(Temp_Files(), 0);
}

// Every operation but Is_Open needs an open channel.
TEST_F(Files, OperationsOnAClosedHandle) {
  const std::vector<std::pair<const char*, void (*)(File_Type&)>> cases = {
      {"Close", [](File_Type& f) { Close(f); }},
      {"Delete", [](File_Type& f) { Delete(f); }},
      {"Reset", [](File_Type& f) { Reset(f); }},
      {"Reset to a mode", [](File_Type& f) { Reset(f, File_Mode::IN_FILE); }},
      {"Name", [](File_Type& f) { Name(f); }},
      {"Form", [](File_Type& f) { Form(f); }},
      {"Mode", [](File_Type& f) { Mode(f); }},
      {"Flush", [](File_Type& f) { Flush(f); }},
      {"Set_Buffering", [](File_Type& f) { Set_Buffering(f, Buffering::LINE); }},
      {"Buffering_Of", [](File_Type& f) { Buffering_Of(f); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    File_Type closed;
    auto failure = Failure_Of([&] { c.second(closed); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->Kind(), K::STATUS_ERROR);
    EXPECT_FALSE(Is_Open(closed));
  }
  EXPECT_FALSE(Is_Open(file));
}

TEST_F(Files, FormsAreNormalised) {
  struct Case {
    std::string_view form;
    std::optional<std::string_view> stored;  // none: USE_ERROR
    Shared_Status_Type shared;
    Buffering buffering;
    Encoding encoding = Encoding::BYTES;
  };
  using S = Shared_Status_Type;
  using B = Buffering;
  const Case cases[] = {
      {"", "", S::NONE, B::FULL},
      {"  ", "", S::NONE, B::FULL},
      {"shared=yes", "shared=yes", S::YES, B::FULL},
      {"SHARED=No", "shared=no", S::NO, B::FULL},
      {"buffering=none", "buffering=none", S::NONE, B::NONE},
      {"Buffering=LINE", "buffering=line", S::NONE, B::LINE},
      {" buffering = full , shared = yes ", "shared=yes,buffering=full", S::YES, B::FULL},
      {"shared=no,buffering=none", "shared=no,buffering=none", S::NO, B::NONE},
      {"\tshared\t=\tno\t,\tbuffering=line", "shared=no,buffering=line", S::NO, B::LINE},
      {"\t", "", S::NONE, B::FULL},
      {"shared=n\to", std::nullopt, S::NONE, B::FULL},
      {"shared", std::nullopt, S::NONE, B::FULL},
      {"shared=", std::nullopt, S::NONE, B::FULL},
      {"shared=y", std::nullopt, S::NONE, B::FULL},
      {"shared=yes,", std::nullopt, S::NONE, B::FULL},
      {",shared=yes", std::nullopt, S::NONE, B::FULL},
      {"shared=yes,shared=no", std::nullopt, S::NONE, B::FULL},
      {"buffering=full,buffering=full", std::nullopt, S::NONE, B::FULL},
      {"wcem=8", std::nullopt, S::NONE, B::FULL},
      {"shared=yes;buffering=none", std::nullopt, S::NONE, B::FULL},
      {"buffering=fully", std::nullopt, S::NONE, B::FULL},
      {"encoding=utf8", "encoding=utf8", S::NONE, B::FULL, Encoding::UTF8},
      {" Encoding = UTF-8 , buffering=line", "buffering=line,encoding=utf8", S::NONE, B::LINE,
       Encoding::UTF8},
      {"encoding=utf8,buffering=full,shared=yes", "shared=yes,buffering=full,encoding=utf8", S::YES,
       B::FULL, Encoding::UTF8},
      {"encoding=utf8,encoding=utf8", std::nullopt, S::NONE, B::FULL},
      {"encoding=latin1", std::nullopt, S::NONE, B::FULL},
      {"encoding=", std::nullopt, S::NONE, B::FULL},
  };
  Write_File(Path("f.txt"), "keep");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.form));
    auto failure = Failure_Of([&] { Open(file, File_Mode::APPEND_FILE, Path("f.txt"), c.form); });
    if (!c.stored) {
      EXPECT_TRUE(test::Is_Failure_At(failure, K::USE_ERROR, "files.cpp"));
      EXPECT_FALSE(Is_Open(file));
      continue;
    }
    ASSERT_FALSE(failure.has_value()) << failure->Message();
    EXPECT_EQ(Form(file), *c.stored);
    EXPECT_EQ(file.Record()->Shared_Status, c.shared);
    EXPECT_EQ(Buffering_Of(file), c.buffering);
    EXPECT_EQ(Encoding_Of(file), c.encoding);
    Close(file);
  }
  EXPECT_EQ(Read_File(Path("f.txt")), "keep");
}

TEST_F(Files, TemporaryFilesAreGoneAfterClose) {
  Create(file);
  Create(other, File_Mode::APPEND_FILE, "", "buffering=none");
  std::string first(Name(file)), second(Name(other));
  EXPECT_NE(first, second);
  EXPECT_EQ(fs::path(first).parent_path(), folder);
  EXPECT_EQ(Mode(other), File_Mode::APPEND_FILE);
  EXPECT_EQ(Temp_Files(), 2);
  Put(file, "t");
  Put(other, "u");
  EXPECT_EQ(Read_File(second), "u");
  // Taken off the list in any order.
  Close(file);
  EXPECT_EQ(Temp_Files(), 1);
  EXPECT_FALSE(fs::exists(first));
  Delete(other);
  EXPECT_EQ(Temp_Files(), 0);
  EXPECT_TRUE(fs::is_empty(folder));
}

// A temporary file that another channel has open goes with the last channel
// on it (Windows does not remove a file that is open), and Delete says whether
// it is gone.
TEST_F(Files, ATemporaryFileGoesWithTheLastChannelOnIt) {
  struct Case {
    const char* what;
    int others;
    bool deleted;
  };
  const Case cases[] = {
      {"Close, one other channel", 1, false},
      {"Delete, two other channels", 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Create(file);
    std::string name(Name(file));
    std::vector<File_Type> others(c.others);
    for (File_Type& f : others) Open(f, File_Mode::IN_FILE, name);
    if (c.deleted) {
      auto failure = Failure_Of([&] { Delete(file); });
      if (failure) {
        EXPECT_EQ(failure->Kind(), K::USE_ERROR);
        EXPECT_NE(std::string(failure->Message()).find("cannot be removed: " + name),
                  std::string::npos)
            << failure->Message();
      }
      EXPECT_EQ(failure.has_value(), fs::exists(name));
    } else {
      Close(file);
    }
    EXPECT_FALSE(Is_Open(file));
    // Still listed while it is still there.
    EXPECT_EQ(Temp_Files(), fs::exists(name) ? 1 : 0);
    for (File_Type& f : others) {
      // Windows keeps it while a channel has it open.
      EXPECT_EQ(fs::exists(name), On_Windows);
      EXPECT_EQ(Temp_Files(), On_Windows ? 1 : 0);
      Close(f);
    }
    EXPECT_FALSE(fs::exists(name));
    EXPECT_EQ(Temp_Files(), 0);
  }
}

TEST_F(Files, TemporaryFileInAFolderThatIsNotThere) {
  Set_Variable("TMPDIR", Path("none"));
  Set_Variable("TMP", Path("none"));
  Set_Variable("TEMP", Path("none"));
  auto failure = Failure_Of([&] { Create(file); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->Kind(), K::NAME_ERROR);
  EXPECT_FALSE(Is_Open(file));
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(Files, DeleteClosesAndRemoves) {
  Create(file, File_Mode::OUT_FILE, Path("d.txt"));
  Put(file, "x");
  Delete(file);
  EXPECT_FALSE(Is_Open(file));
  EXPECT_TRUE(fs::is_empty(folder));
}

#ifndef _WIN32
// Delete removes the name the channel was opened by, which Name shows with its
// folders resolved: a link is removed, never the file it points to, also after
// the program has changed its folder.
TEST_F(Files, DeleteRemovesTheNameItWasOpenedBy) {
  struct Case {
    const char* what;
    const char* opened;  // in the folder, or from it when relative
    bool relative;
    const char* shown;
    const char* removed;
  };
  const Case cases[] = {
      {"a link", "link.txt", false, "link.txt", "link.txt"},
      {"a link named from the folder", "link.txt", true, "link.txt", "link.txt"},
      {"a link in a linked folder", "alias/inner.txt", false, "real/inner.txt", "real/inner.txt"},
      {"a file in a linked folder", "alias/plain.txt", false, "real/plain.txt", "real/plain.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write_File(Path("target.txt"), "keep");
    fs::create_directory(folder / "real");
    Write_File(Path("real/plain.txt"), "plain");
    fs::create_symlink(folder / "target.txt", folder / "link.txt");
    fs::create_symlink("../target.txt", folder / "real" / "inner.txt");
    fs::create_directory_symlink(folder / "real", folder / "alias");
    auto expected = Listing();
    expected.erase(c.removed);

    fs::path here = fs::current_path();
    if (c.relative) fs::current_path(folder);
    Open(file, File_Mode::APPEND_FILE, c.relative ? std::string(c.opened) : Path(c.opened));
    fs::current_path(here);
    EXPECT_EQ(Name(file), Path(c.shown));
    Delete(file);
    EXPECT_EQ(Listing(), expected);
    fs::remove_all(folder / "real");
    for (const char* name : {"target.txt", "link.txt", "alias"}) fs::remove(folder / name);
  }
}
#endif

TEST_F(Files, ResetStartsTheFileAgain) {
  Create(file, File_Mode::OUT_FILE, Path("r.txt"), "buffering=line");
  Set_Line_Length(file, 10);
  Put(file, "ab");
  // Reading what was written, from the start, the line ended first.
  Reset(file, File_Mode::IN_FILE);
  EXPECT_EQ(Mode(file), File_Mode::IN_FILE);
  EXPECT_EQ(Col(file), 1);
  EXPECT_EQ(Read_Stream(file), Stored("ab\n"));
  // Appending after it; counters and bounds as on a fresh channel, the form
  // and the buffering kept.
  Reset(file, File_Mode::APPEND_FILE);
  EXPECT_EQ(Line_Length(file), Unbounded);
  EXPECT_EQ(Form(file), "buffering=line");
  EXPECT_EQ(Buffering_Of(file), Buffering::LINE);
  Put(file, "cd");
  EXPECT_EQ(Col(file), 3);
  Reset(file);
  EXPECT_EQ(Col(file), 1);
  EXPECT_EQ(Mode(file), File_Mode::APPEND_FILE);
  Close(file);
  EXPECT_EQ(Read_File(Path("r.txt")), Stored("ab\ncd\n"));

  // Writing anew empties it.
  Open(file, File_Mode::APPEND_FILE, Path("r.txt"));
  Put(file, "ef");
  Reset(file, File_Mode::OUT_FILE);
  Put(file, "gh");
  Close(file);
  EXPECT_EQ(Read_File(Path("r.txt")), Stored("gh\n"));
}

// What a channel writes to a file, the same channel reads back after a
// Reset: fields of each kind, lines and pages, and the end of the file.
TEST_F(Files, WhatIsWrittenReadsBackAfterReset) {
  Create(file, File_Mode::OUT_FILE, {}, "buffering=full");
  Put(file, -4251, 7);
  Put(file, ' ');
  Put(file, std::uint64_t{18446744073709551615U}, 0, 16);
  Put(file, 2.124F, 2, 8, 3);
  New_Line(file);
  Put(file, 0.1, 2, 16, 3);
  Put(file, -0.375L, 2, 3, 0);
  New_Page(file);
  Put_Line(file, "last line");
  Reset(file, File_Mode::IN_FILE);

  std::int32_t i = 0;
  std::uint64_t u = 0;
  float f = 0;
  double d = 0;
  long double l = 0;
  Get(file, i);
  Get(file, u);
  Get(file, f);
  EXPECT_TRUE(End_Of_Line(file));
  Get(file, d);
  Get(file, l);
  EXPECT_EQ(i, -4251);
  EXPECT_EQ(u, 18446744073709551615U);
  EXPECT_EQ(f, 2.124F);
  EXPECT_EQ(d, 0.1);
  EXPECT_EQ(l, -0.375L);
  EXPECT_TRUE(End_Of_Page(file));
  Skip_Page(file);
  EXPECT_EQ(Page(file), 2);
  char text[20];
  std::size_t last = 0;
  Get_Line(file, text, last);
  EXPECT_EQ(std::string_view(text, last), "last line");
  EXPECT_TRUE(End_Of_File(file));
  EXPECT_EQ(Failure_Of([&] { Get_Line(file, text, last); })->Kind(), K::END_ERROR);

  // Writing on after it, then reading it all again.
  Reset(file, File_Mode::APPEND_FILE);
  Put(file, "more");
  Reset(file, File_Mode::IN_FILE);
  Skip_Line(file, 2);
  Skip_Line(file);
  Get_Line(file, text, last);
  EXPECT_EQ(std::string_view(text, last), "more");
  Close(file);
}

TEST_F(Files, ResetOfATemporaryFile) {
  Create(file);
  Put_Line(file, "tmp");
  Reset(file, File_Mode::IN_FILE);
  EXPECT_EQ(Read_Stream(file), Stored("tmp\n"));
  std::string name(Name(file));
  Close(file);
  EXPECT_FALSE(fs::exists(name));
}

TEST_F(Files, ResetOfAFileThatIsGoneLeavesTheChannel) {
  if (On_Windows) GTEST_SKIP() << "Windows does not remove a file that is open";
  Create(file, File_Mode::OUT_FILE, Path("g.txt"), "buffering=none");
  Put(file, "ab");
  fs::remove(Path("g.txt"));
  auto failure = Failure_Of([&] { Reset(file, File_Mode::IN_FILE); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->Kind(), K::NAME_ERROR);
  EXPECT_NE(std::string(failure->Message()).find("g.txt"), std::string::npos);
  // Its line was ended; it still writes, in its mode.
  EXPECT_EQ(Mode(file), File_Mode::OUT_FILE);
  Put(file, "c");
  EXPECT_EQ(Col(file), 2);
}

TEST_F(Files, StandardChannelsAndOwnStreams) {
  Create_Standard_Channels();
  File_Type out = Standard_Output();
  EXPECT_EQ(Form(out), "");
  EXPECT_EQ(Buffering_Of(out), Buffering::NONE);
  EXPECT_EQ(Buffering_Of(Standard_Error()), Buffering::NONE);
  EXPECT_TRUE(test::Is_Failure_At(Failure_Of([&] { Delete(out); }), K::USE_ERROR, "files.cpp"));
  EXPECT_TRUE(test::Is_Failure_At(Failure_Of([&] { Reset(out, File_Mode::IN_FILE); }), K::USE_ERROR,
                                  "files.cpp"));
  File_Type in = Standard_Input();
  EXPECT_TRUE(test::Is_Failure_At(Failure_Of([&] { Reset(in, File_Mode::OUT_FILE); }), K::USE_ERROR,
                                  "files.cpp"));
  EXPECT_EQ(out, Standard_Output());
  Reset(in);
  EXPECT_EQ(Mode(in), File_Mode::IN_FILE);

  // A channel over the test's own stream keeps it on Reset.
  test::Sink sink;
  file = Open_Stream_Channel(test::Open_Sink(sink), File_Mode::OUT_FILE);
  Put(file, "ab");
  Reset(file);
  EXPECT_EQ(Col(file), 1);
  EXPECT_TRUE(test::Is_Failure_At(Failure_Of([&] { Reset(file, File_Mode::APPEND_FILE); }),
                                  K::USE_ERROR, "files.cpp"));
  EXPECT_TRUE(test::Is_Failure_At(Failure_Of([&] { Delete(file); }), K::USE_ERROR, "files.cpp"));
  Close(file);
  EXPECT_EQ(sink.Bytes(), "ab\n\n");
}

TEST_F(Files, SharedFilesWriteToOneStream) {
  Create(file, File_Mode::OUT_FILE, Path("s.txt"), "shared=yes");
  Open(other, File_Mode::APPEND_FILE, Path("s.txt"), "shared=yes");
  EXPECT_EQ(file.Record()->Stream, other.Record()->Stream);
  Put_Line(file, "1");
  Put_Line(other, "2");
  Put_Line(file, "3");
  // Neither can take the stream from the other.
  EXPECT_TRUE(test::Is_Failure_At(Failure_Of([&] { Reset(file); }), K::USE_ERROR, "files.cpp"));
  EXPECT_TRUE(test::Is_Failure_At(Failure_Of([&] { Delete(other); }), K::USE_ERROR, "files.cpp"));
  // Nor can one read what the other writes.
  File_Type reader;
  EXPECT_TRUE(test::Is_Failure_At(
      Failure_Of([&] { Open(reader, File_Mode::IN_FILE, Path("s.txt"), "shared=yes"); }),
      K::USE_ERROR, "files.cpp"));
  // A buffering given by the second applies to the stream, so to both.
  File_Type third;
  Open(third, File_Mode::APPEND_FILE, Path("s.txt"), "shared=yes,buffering=none");
  EXPECT_EQ(Buffering_Of(file), Buffering::NONE);
  Put_Line(third, "4");
  EXPECT_EQ(Read_File(Path("s.txt")), Stored("1\n2\n3\n4\n"));
  Close(file);
  Close(third);
  Put(other, "5");
  Close(other);
  EXPECT_EQ(Read_File(Path("s.txt")), Stored("1\n2\n3\n4\n5\n"));
  EXPECT_EQ(Open_Channels(), 0);
}

TEST_F(Files, UnsharedFilesAreRefusedASecondChannel) {
  struct Case {
    const char* first;
    const char* second;
    bool refused;
  };
  const Case cases[] = {
      {"shared=no", "", true},           {"shared=no", "shared=yes", true},
      {"shared=no", "shared=no", true},  {"", "shared=no", true},
      {"shared=yes", "shared=no", true}, {"", "", false},
      {"", "shared=yes", false},         {"shared=yes", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.second);
    Create(file, File_Mode::OUT_FILE, Path("u.txt"), c.first);
    Put_Line(file, "kept");
    Flush(file);
    auto failure = Failure_Of([&] { Open(other, File_Mode::OUT_FILE, Path("u.txt"), c.second); });
    if (c.refused) {
      EXPECT_TRUE(test::Is_Failure_At(failure, K::USE_ERROR, "files.cpp"));
      EXPECT_FALSE(Is_Open(other));
      // Refused before anything was emptied.
      EXPECT_EQ(Read_File(Path("u.txt")), Stored("kept\n"));
    } else {
      EXPECT_FALSE(failure.has_value());
      EXPECT_NE(file.Record()->Stream, other.Record()->Stream);
      Close(other);
    }
    Close(file);
    // Closed, the file may be opened again in any way.
    Open(other, File_Mode::APPEND_FILE, Path("u.txt"), "shared=no");
    Close(other);
  }
}

// Sharing goes by the file, not by how it is named: another name of an open
// file is the same file.
TEST_F(Files, SharingGoesByTheFileNotByItsName) {
  struct Spelling {
    const char* what;
    const char* name;
    void (*make)();
  };
  const Spelling spellings[] = {
#ifdef _WIN32
      {"the name in upper case", "U.TXT", [] {}},
#else
      {"a hard link", "hard.txt",
       [] { fs::create_hard_link(folder / "u.txt", folder / "hard.txt"); }},
      {"a symbolic link", "soft.txt",
       [] { fs::create_symlink(folder / "u.txt", folder / "soft.txt"); }},
#endif
  };
  for (const Spelling& spelling : spellings) {
    SCOPED_TRACE(spelling.what);
    Write_File(Path("u.txt"), "");
    spelling.make();
    // Refused when it must not be shared, before anything was emptied.
    Create(file, File_Mode::OUT_FILE, Path("u.txt"), "shared=no");
    Put_Line(file, "kept");
    Flush(file);
    auto failure =
        Failure_Of([&] { Open(other, File_Mode::OUT_FILE, Path(spelling.name), "shared=yes"); });
    EXPECT_TRUE(test::Is_Failure_At(failure, K::USE_ERROR, "files.cpp"));
    EXPECT_FALSE(Is_Open(other));
    EXPECT_EQ(Read_File(Path("u.txt")), Stored("kept\n"));
    Close(file);
    // One stream when both share.
    Open(file, File_Mode::APPEND_FILE, Path("u.txt"), "shared=yes");
    Open(other, File_Mode::APPEND_FILE, Path(spelling.name), "shared=yes");
    EXPECT_EQ(file.Record()->Stream, other.Record()->Stream);
    Close(other);
    Close(file);
    std::vector<fs::path> made;
    for (const auto& entry : fs::directory_iterator(folder)) made.push_back(entry.path());
    for (const fs::path& path : made) fs::remove(path);
  }
}

// Whether the C library writes a fully buffered stream out at each line mark
// (wine's does in text mode), on a stream opened as the channel opens a file.
bool Line_Mark_Writes_Out_A_Full_Buffer(const std::string& path) {
  static char buffer[8192];
  std::FILE* probe = std::fopen(path.c_str(), "wb");
  std::setvbuf(probe, buffer, _IOFBF, sizeof buffer);
  // One write at a time, as the channel writes its marks.
  std::fputc('a', probe);
  std::fwrite(test::Stored_Line_Mark.data(), test::Stored_Line_Mark.size(), 1, probe);
  bool written = !Read_File(path).empty();
  std::fclose(probe);
  std::remove(path.c_str());
  return written;
}

TEST_F(Files, BufferingDecidesWhenTheBytesReachTheFile) {
  const bool full_line_out = Line_Mark_Writes_Out_A_Full_Buffer(Path("probe.txt"));
  struct Case {
    const char* form;
    std::optional<Buffering> set;  // by Set_Buffering before the first write
    Buffering mode;
    std::string after_put, after_line;
  };
  const Case cases[] = {
      {"buffering=none", {}, Buffering::NONE, "ab", "ab\n"},
      {"buffering=line", {}, Buffering::LINE, "", "ab\n"},
      {"buffering=full", {}, Buffering::FULL, "", full_line_out ? "ab\n" : ""},
      {"", {}, Buffering::FULL, "", full_line_out ? "ab\n" : ""},
      {"", Buffering::NONE, Buffering::NONE, "ab", "ab\n"},
      {"", Buffering::LINE, Buffering::LINE, "", "ab\n"},
      {"buffering=none", Buffering::FULL, Buffering::FULL, "", full_line_out ? "ab\n" : ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.form) + (c.set ? " then set" : ""));
    Create(file, File_Mode::OUT_FILE, Path("b.txt"), c.form);
    if (c.set) Set_Buffering(file, *c.set);
    EXPECT_EQ(Buffering_Of(file), c.mode);
    Put(file, "ab");
    EXPECT_EQ(Read_File(Path("b.txt")), Stored(c.after_put));
    New_Line(file);
    EXPECT_EQ(Read_File(Path("b.txt")), Stored(c.after_line));
    Put(file, "c");
    Flush(file);
    EXPECT_EQ(Read_File(Path("b.txt")), Stored("ab\nc"));
    Close(file);
  }
}

TEST_F(Files, BufferingCanChangeWhileOpen) {
  Create(file, File_Mode::OUT_FILE, Path("c.txt"));
  Put(file, "full ");
  // What the buffer held goes out first.
  Set_Buffering(file, Buffering::NONE);
  EXPECT_EQ(Read_File(Path("c.txt")), "full ");
  Put(file, "none ");
  EXPECT_EQ(Read_File(Path("c.txt")), "full none ");
  Set_Buffering(file, Buffering::FULL);
  EXPECT_EQ(Buffering_Of(file), Buffering::FULL);
  Put(file, "full");
  EXPECT_EQ(Read_File(Path("c.txt")), "full none ");
  // Unchanged by a buffering set after opening.
  EXPECT_EQ(Form(file), "");
  Close(file);
  EXPECT_EQ(Read_File(Path("c.txt")), Stored("full none full\n"));
  EXPECT_TRUE(test::Is_Failure_At(
      Failure_Of([&] { Set_Buffering(File_Type(), static_cast<Buffering>(7)); }),
      K::CONSTRAINT_ERROR, "files.cpp", true));
}

// The bytes an input stream has read ahead would be dropped by a change of
// its buffering: it is set before the first read, or refused.
TEST_F(Files, InputBufferingIsSetBeforeTheFirstRead) {
  std::string numbers;
  for (int i = 1; i <= 5000; ++i) numbers += std::to_string(i) + '\n';
  Write_File(Path("n.txt"), numbers);
  Open(file, File_Mode::IN_FILE, Path("n.txt"));
  Set_Buffering(file, Buffering::LINE);
  EXPECT_EQ(Buffering_Of(file), Buffering::LINE);
  int value = 0;
  Get(file, value);
  EXPECT_TRUE(test::Is_Failure_At(Failure_Of([&] { Set_Buffering(file, Buffering::NONE); }),
                                  K::USE_ERROR, "files.cpp"));
  EXPECT_EQ(Buffering_Of(file), Buffering::LINE);
  int read = 1;
  while (!End_Of_File(file)) {
    Get(file, value);
    if (value != ++read) break;
  }
  EXPECT_EQ(read, 5000);
  EXPECT_EQ(value, 5000);
  // Reset reads the file again from the start, on a new stream; a look is a read.
  Reset(file);
  Set_Buffering(file, Buffering::FULL);
  EXPECT_FALSE(End_Of_File(file));
  EXPECT_TRUE(test::Is_Failure_At(Failure_Of([&] { Set_Buffering(file, Buffering::NONE); }),
                                  K::USE_ERROR, "files.cpp"));
  Get(file, value);
  EXPECT_EQ(value, 1);
  Close(file);
}

// A channel takes its stream's buffer at its first read or write: one that is
// open and unused holds its record, name and form only, and the first use
// takes the buffer and nothing else.
TEST_F(Files, TheBufferIsTakenAtTheFirstReadOrWrite) {
  struct Case {
    const char* what;
    File_Mode mode;
    std::optional<Buffering> set;
    void (*use)(File_Type);
  };
  const Case cases[] = {
      {"a write", File_Mode::OUT_FILE, {}, [](File_Type f) { Put(f, "x"); }},
      {"a move to a column", File_Mode::OUT_FILE, {}, [](File_Type f) { Set_Col(f, 3); }},
      {"a skip to a line", File_Mode::IN_FILE, {}, [](File_Type f) { Set_Line(f, 2); }},
      {"a write, line buffered first", File_Mode::APPEND_FILE, Buffering::LINE,
       [](File_Type f) { Put_Line(f, "x"); }},
      {"a look", File_Mode::IN_FILE, {}, [](File_Type f) { EXPECT_FALSE(End_Of_File(f)); }},
      {"a read, line buffered first", File_Mode::IN_FILE, Buffering::LINE,
       [](File_Type f) {
         int value = 0;
         Get(f, value);
         EXPECT_EQ(value, 12);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write_File(Path("t.txt"), "12\n");
    Free(Alloc(1));  // the first request of the process reads the cap
    const std::int64_t before = vesk::detail::Available_Memory();
    Open(file, c.mode, Path("t.txt"));
    if (c.set) Set_Buffering(file, *c.set);
    EXPECT_EQ(file.Record()->Buffer, nullptr);
    EXPECT_LT(before - vesk::detail::Available_Memory(), 1024);
    const std::int64_t unused = vesk::detail::Available_Memory();
    c.use(file);
    ASSERT_NE(file.Record()->Buffer, nullptr);
    EXPECT_EQ(unused - vesk::detail::Available_Memory(),
              static_cast<std::int64_t>(vesk::detail::Usable_Size(file.Record()->Buffer)));
    EXPECT_EQ(Buffering_Of(file), c.set.value_or(Buffering::FULL));
    Close(file);
    EXPECT_EQ(vesk::detail::Available_Memory(), before);
  }
}

// With many channels open, a second channel on a file still meets what the
// first decides, however the others were closed: refused while a shared=no
// channel has the file (or it asks for shared=no itself), one stream with a
// shared=yes channel, a stream of its own with one without the key.
TEST_F(Files, SharingHoldsWithManyChannelsOpen) {
  constexpr int Many = 200;
  auto name_of = [](int i) { return Path("m" + std::to_string(i) + ".txt"); };
  auto form_of = [](int i) { return i % 3 == 0 ? "shared=no" : i % 3 == 1 ? "shared=yes" : ""; };
  std::vector<File_Type> many(Many);
  auto check = [&](int i) {
    SCOPED_TRACE("file " + std::to_string(i) + (Is_Open(many[i]) ? " open" : " closed"));
    auto failure =
        Failure_Of([&] { Open(other, File_Mode::APPEND_FILE, name_of(i), "shared=no"); });
    if (!Is_Open(many[i])) {
      EXPECT_FALSE(failure.has_value());
      if (Is_Open(other)) Close(other);
      return;
    }
    EXPECT_TRUE(test::Is_Failure_At(failure, K::USE_ERROR, "files.cpp"));
    failure = Failure_Of([&] { Open(other, File_Mode::APPEND_FILE, name_of(i), "shared=yes"); });
    if (i % 3 == 0) {
      EXPECT_TRUE(test::Is_Failure_At(failure, K::USE_ERROR, "files.cpp"));
      return;
    }
    ASSERT_FALSE(failure.has_value());
    EXPECT_EQ(other.Record()->Stream == many[i].Record()->Stream, i % 3 == 1);
    Close(other);
  };
  std::vector<int> oldest_first, newest_first, scattered;
  for (int i = 0; i < Many; ++i) {
    oldest_first.push_back(i);
    newest_first.push_back(Many - 1 - i);
    scattered.push_back(i * 7 % Many);
  }
  for (const std::vector<int>* order : {&oldest_first, &newest_first, &scattered}) {
    for (int i = 0; i < Many; ++i) Create(many[i], File_Mode::APPEND_FILE, name_of(i), form_of(i));
    EXPECT_EQ(Open_Channels(), Many);
    for (int i = 0; i < Many; i += 9) check(i);
    // Half of them closed in that order: the others still decide, the closed
    // ones left nothing behind.
    for (int k = 0; k < Many / 2; ++k) Close(many[(*order)[k]]);
    for (int i = 0; i < Many; ++i) check(i);
    for (int k = Many / 2; k < Many; ++k) Close(many[(*order)[k]]);
    EXPECT_EQ(Open_Channels(), 0);
  }
#ifndef _WIN32
  // Other names of the same files, and Delete, which removes the name only.
  for (int i = 0; i < Many; ++i) Open(many[i], File_Mode::APPEND_FILE, name_of(i), form_of(i));
  fs::create_hard_link(name_of(30), folder / "hard.txt");
  fs::create_symlink(name_of(31), folder / "soft.txt");
  EXPECT_TRUE(test::Is_Failure_At(
      Failure_Of([&] { Open(other, File_Mode::APPEND_FILE, Path("hard.txt")); }), K::USE_ERROR,
      "files.cpp"));
  Open(other, File_Mode::APPEND_FILE, Path("soft.txt"), "shared=yes");
  EXPECT_EQ(other.Record()->Stream, many[31].Record()->Stream);
  Close(other);
  Delete(many[30]);
  EXPECT_FALSE(fs::exists(name_of(30)));
  Open(other, File_Mode::APPEND_FILE, Path("hard.txt"), "shared=no");
  Close(other);
  for (File_Type& f : many) {
    if (Is_Open(f)) Close(f);
  }
#endif
}

// The table of open channels grows from the heap: a refusal there leaves the
// channel closed, nothing taken and nothing filed, and the next open is fine.
TEST_F(Files, OpenRefusedWhileTheTableGrowsLeavesNothing) {
  std::vector<File_Type> held;
  for (int i = 0; detail::Channel_Table_Room() > 0; ++i) {
    ASSERT_LT(i, 1000);
    held.emplace_back();
    Create(held.back(), File_Mode::OUT_FILE, Path("h" + std::to_string(i) + ".txt"));
  }
  Write_File(Path("in.txt"), "in\n");
  {
    Heap_Taken taken;
    const std::int64_t available = vesk::detail::Available_Memory();
    EXPECT_TRUE(test::Is_Failure(
        Failure_Of([&] { Open(file, File_Mode::IN_FILE, Path("in.txt"), "shared=no"); }),
        K::STORAGE_ERROR, "heap memory limit exceeded"));
    EXPECT_TRUE(
        test::Is_Failure(Failure_Of([&] { Create(other, File_Mode::OUT_FILE, Path("new.txt")); }),
                         K::STORAGE_ERROR, "heap memory limit exceeded"));
    EXPECT_FALSE(Is_Open(file));
    EXPECT_FALSE(Is_Open(other));
    EXPECT_FALSE(fs::exists(folder / "new.txt"));
    EXPECT_EQ(Open_Channels(), static_cast<int>(held.size()));
    EXPECT_EQ(vesk::detail::Available_Memory(), available);
  }
  // Nothing of the refused channel is left to refuse a shared=no one.
  Open(file, File_Mode::IN_FILE, Path("in.txt"), "shared=no");
  EXPECT_TRUE(
      test::Is_Failure_At(Failure_Of([&] { Open(other, File_Mode::IN_FILE, Path("in.txt")); }),
                          K::USE_ERROR, "files.cpp"));
  for (File_Type& f : held) Close(f);
  Close(file);
  Open(other, File_Mode::IN_FILE, Path("in.txt"), "shared=no");
}

// The owner's destructor does not throw: a failure there goes to the
// handler, and the channel is closed all the same.
std::vector<std::string>* Reported = nullptr;
void Record_Report(const Failure& failure, std::string_view name) noexcept {
  Reported->push_back(std::string(Full_Name(failure.Kind())) + " " + std::string(name));
}

TEST_F(Files, OwnedFileClosesWhenItGoes) {
  {
    Owned_File log = Owned_File::Created(File_Mode::APPEND_FILE, Path("o.txt"), "buffering=full");
    Owned_File again(File_Mode::APPEND_FILE, Path("o.txt"));
    Put(again, "x");
  }
  EXPECT_EQ(Open_Channels(), 0);
  EXPECT_EQ(Read_File(Path("o.txt")), Stored("x\n"));
  std::string name;
  try {
    Owned_File log = Owned_File::Created(File_Mode::OUT_FILE, Path("o.txt"));
    Put(log, "before the failure");
    Put(log, 4251, 5);
    Owned_File temporary = Owned_File::Created();
    name = Name(temporary);
    Raise(K::DATA_ERROR, "in between");
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.Kind(), K::DATA_ERROR);
  }
  EXPECT_EQ(Open_Channels(), 0);
  EXPECT_EQ(Read_File(Path("o.txt")), Stored("before the failure 4251\n"));
  EXPECT_FALSE(fs::exists(name));

  // Moved, it is closed once, by its last owner.
  Owned_File first = Owned_File::Created(File_Mode::OUT_FILE, Path("m.txt"));
  Owned_File second(std::move(first));
  EXPECT_FALSE(Is_Open(first));
  Put(second, "m");
  Owned_File third = Owned_File::Created(File_Mode::OUT_FILE, Path("n.txt"));
  third = std::move(second);
  EXPECT_EQ(Read_File(Path("n.txt")), Stored("\n"));
  EXPECT_EQ(Open_Channels(), 1);
  third.Close();
  EXPECT_FALSE(Is_Open(third));
  EXPECT_EQ(Read_File(Path("m.txt")), Stored("m\n"));
  File_Type given = Owned_File::Created(File_Mode::OUT_FILE, Path("k.txt")).Release();
  EXPECT_TRUE(Is_Open(given));
  Close(given);
}

TEST_F(Files, OwnedFileReportsAFailedClose) {
  std::vector<std::string> reports;
  Reported = &reports;
  Close_Failure_Handler before = Set_Close_Failure_Handler(Record_Report);
  test::Sink line_mark, closing;
  {
    Owned_File refuses_line(Open_Stream_Channel(test::Open_Sink(line_mark), File_Mode::OUT_FILE));
    Put(refuses_line, "a");
    line_mark.writes_left = 0;
    Owned_File refuses_close(Open_Stream_Channel(test::Open_Sink(closing), File_Mode::OUT_FILE));
    Put_Line(refuses_close, "b");
    closing.close_result = EOF;
  }
  EXPECT_EQ(Set_Close_Failure_Handler(before), Record_Report);
  EXPECT_EQ(reports, (std::vector<std::string>{"QORA.IO_EXCEPTIONS.DEVICE_ERROR ",
                                               "QORA.IO_EXCEPTIONS.DEVICE_ERROR "}));
  // Both closed, nothing left on the chain.
  EXPECT_TRUE(line_mark.closed);
  EXPECT_TRUE(closing.closed);
  EXPECT_EQ(line_mark.Bytes(), "a");
  EXPECT_EQ(Open_Channels(), 0);
}

}  // namespace
}  // namespace vesk::textio
