// first_use_program MODE: a plain program on the text layer alone, with no
// start-up or shutdown of its own unless MODE asks for one.
//   nothing          writes nothing
//   line             a whole line on the current output
//   unfinished       a line, then text without its line mark
//   fields           an integer and a real field on the current output
//   standard         text on the standard output and error channels by name
//   query-first      asks for the column first, then writes
//   exit             text without its line mark, then exit(3)
//   exit-line-start  a whole line, then exit(0)
//   static-object    a line from main, text from a static object's destructor
//   create-after     text, Create_Standard_Channels, more text
//   explicit         Create_Standard_Channels, text, Finalize
//   explicit-twice   the same with Finalize called twice
//   own-channel-first  opens a channel of its own, writes to the current
//                    output (the failure's name goes to standard error), then
//                    Create_Standard_Channels and text
//   file-first       creates a temporary file and writes to it, then writes
//                    to the current output, and leaves both to the exit
//   threads T N      T threads each put N lines and N fields of width 12 on
//                    the current output, bounded to 12 columns, so that each
//                    line of the output is exactly one operation; then the
//                    current output's Col, Line and Page on standard error
//   first-use-race T  T threads make their first operation at the same moment:
//                    every fourth opens a channel over a stream of its own,
//                    the others write a line to the current output or to
//                    standard output. Whoever comes first decides whether the
//                    standard channels are set up, so the writers either all
//                    succeed or all fail alike; otherwise status 1
//   uncaught         a string to a null channel, the failure left uncaught
//   quick-exit       text on the current output, then _Exit(0): nothing is
//                    flushed at the exit, so only unbuffered bytes come out
//   flush-quick-exit   the same with Flush before _Exit
//   finalize-quick-exit  the same with Finalize before _Exit
//   prompt           a prompt on the current output, then a line read from the
//                    current input, and a greeting
//   owner-failure    text on the current output, then an owner whose close
//                    fails on /dev/full (its report goes to standard error),
//                    then more text
//   owner-finalize FOLDER  owners of files in FOLDER, one of them moved and one
//                    static, still alive when the program calls Finalize
//   close-failures FOLDER HOW  leaves to the exit a temporary file, FOLDER/named
//                    with its last line unfinished and, with HOW "none", "full"
//                    or "both", /dev/full unbuffered (its line mark refused)
//                    and/or fully buffered with text (its fclose refused)
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/channel.hpp>
#include <vesk/textio/files.hpp>
#include <vesk/textio/integer_fields.hpp>
#include <vesk/textio/real_fields.hpp>
#include <vesk/textio/text_input.hpp>

namespace {

namespace t = vesk::textio;

std::string_view Mode;

struct Writes_When_Destroyed {
  ~Writes_When_Destroyed() {
    if (Mode == "static-object") t::Put("bye");
  }
} Static_Object;

constexpr int Width = 12;

// Thread i's line k: "t<i> l<k>" padded with dots to the width.
std::string Line_Text(int thread, int k) {
  std::string text = "t" + std::to_string(thread) + " l" + std::to_string(k);
  text.resize(Width, '.');
  return text;
}

int Threads(int count, int lines) {
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) {
    threads.emplace_back([i, lines] {
      // Every thread bounds the line before its first write, so the first of
      // them to run sets the channels up.
      t::Set_Line_Length(Width);
      for (int k = 0; k < lines; ++k) {
        t::Put_Line(Line_Text(i, k));
        t::Put(i * 1000000 + k, Width);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  std::fprintf(stderr, "%d %d %d\n", t::Col(), t::Line(), t::Page());
  return 0;
}

// The outcome of each thread's first operation: 0 for success, else the kind
// of its failure plus one.
int First_Use_Race(int count) {
  std::atomic<bool> go{false};
  std::vector<int> outcome(static_cast<std::size_t>(count), 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) {
    threads.emplace_back([&, i] {
      while (!go.load(std::memory_order_acquire)) {
      }
      try {
        if (i % 4 == 0) {
          t::File_Type own = t::Open_Stream_Channel(std::tmpfile(), t::File_Mode::OUT_FILE);
          t::Put_Line(own, "own");
          t::Close(own);
        } else if (i % 4 == 1) {
          t::Put_Line(t::Standard_Output(), "w" + std::to_string(i));
        } else {
          t::Put_Line("w" + std::to_string(i));
        }
      } catch (const vesk::Failure& failure) {
        outcome[static_cast<std::size_t>(i)] = static_cast<int>(failure.Kind()) + 1;
      }
    });
  }
  go.store(true, std::memory_order_release);
  for (auto& thread : threads) thread.join();
  // The writers all succeed, or all fail as the set-up left to the program
  // has them fail: STATUS_ERROR with nothing selected, MODE_ERROR on the
  // standard output record that was never filled in.
  bool set_up = t::Is_Open(t::Current_Output());
  for (int i = 0; i < count; ++i) {
    if (i % 4 == 0) {
      if (outcome[static_cast<std::size_t>(i)] != 0) return 1;
      continue;
    }
    int expected = set_up       ? 0
                   : i % 4 == 1 ? static_cast<int>(vesk::Failure_Kind::MODE_ERROR) + 1
                                : static_cast<int>(vesk::Failure_Kind::STATUS_ERROR) + 1;
    if (outcome[static_cast<std::size_t>(i)] != expected) return 1;
  }
  return 0;
}

t::Owned_File Static_Owner;

int Owner_Finalize(const std::string& folder) {
  t::Owned_File log = t::Owned_File::Created(t::File_Mode::OUT_FILE, folder + "/log.txt");
  t::Put(log, "total:");
  t::New_Line(log);
  t::Put(log, 4251);
  t::Owned_File first = t::Owned_File::Created(t::File_Mode::OUT_FILE, folder + "/moved.txt");
  t::Owned_File moved(std::move(first));
  t::Put(moved, "moved");
  Static_Owner = t::Owned_File::Created(t::File_Mode::OUT_FILE, folder + "/static.txt");
  t::Put(Static_Owner, "static");
  t::Put("out");
  t::Finalize();
  return 0;
}

int Close_Failures(const std::string& folder, std::string_view how) {
  t::File_Type temporary, named, unbuffered, buffered;
  t::Create(temporary);
  t::Put_Line(temporary, "scratch");
  t::Create(named, t::File_Mode::OUT_FILE, folder + "/named");
  t::Put_Line(named, "first");
  t::Put(named, "last");
  if (how == "none" || how == "both") {
    t::Open(unbuffered, t::File_Mode::OUT_FILE, "/dev/full", "buffering=none");
  }
  if (how == "full" || how == "both") {
    t::Open(buffered, t::File_Mode::OUT_FILE, "/dev/full", "buffering=full");
    t::Put(buffered, "held back");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  Mode = argv[1];
  if (Mode == "threads" && argc == 4) return Threads(std::atoi(argv[2]), std::atoi(argv[3]));
  if (Mode == "first-use-race" && argc == 3) return First_Use_Race(std::atoi(argv[2]));
  if (Mode == "owner-finalize" && argc == 3) return Owner_Finalize(argv[2]);
  if (Mode == "close-failures" && argc == 4) return Close_Failures(argv[2], argv[3]);
  if (Mode == "line") {
    t::Put_Line("abc");
  } else if (Mode == "unfinished") {
    t::Put_Line("abc");
    t::Put("de");
  } else if (Mode == "fields") {
    t::Put(4251);
    t::Put(2.124F);
  } else if (Mode == "standard") {
    t::Put(t::Standard_Output(), "out");
    t::Put(t::Standard_Error(), "err");
  } else if (Mode == "query-first") {
    const int col = t::Col();
    t::Put(std::to_string(col));
  } else if (Mode == "exit") {
    t::Put("abc");
    std::exit(3);
  } else if (Mode == "exit-line-start") {
    t::Put_Line("abc");
    std::exit(0);
  } else if (Mode == "static-object") {
    t::Put_Line("hi");
  } else if (Mode == "create-after") {
    t::Put("a");
    t::Create_Standard_Channels();
    t::Put("b");
  } else if (Mode == "explicit" || Mode == "explicit-twice") {
    t::Create_Standard_Channels();
    t::Put("a");
    t::Finalize();
    if (Mode == "explicit-twice") t::Finalize();
  } else if (Mode == "own-channel-first") {
    t::File_Type own = t::Open_Stream_Channel(std::fopen("/dev/null", "w"), t::File_Mode::OUT_FILE);
    try {
      t::Put("x");
    } catch (const vesk::Failure& failure) {
      std::fprintf(stderr, "%s\n", std::string(vesk::Full_Name(failure.Kind())).c_str());
    }
    t::Close(own);
    t::Create_Standard_Channels();
    t::Put("y");
  } else if (Mode == "file-first") {
    t::File_Type file;
    t::Create(file);
    t::Put(file, "x");
    t::Put("z");
  } else if (Mode == "uncaught") {
    // Nothing catches it: the C++ runtime ends the run through std::terminate.
    t::Put(t::File_Type(), "x");
  } else if (Mode == "quick-exit" || Mode == "flush-quick-exit" || Mode == "finalize-quick-exit") {
    t::Put("abc");
    if (Mode == "flush-quick-exit") t::Flush();
    if (Mode == "finalize-quick-exit") t::Finalize();
    std::_Exit(0);
  } else if (Mode == "prompt") {
    t::Put("Name? ");
    char name[20];
    std::size_t last = 0;
    t::Get_Line(name, last);
    t::Put_Line("Hello " + std::string(name, last));
  } else if (Mode == "owner-failure") {
    t::Put("abc");
    {
      t::Owned_File full(t::File_Mode::OUT_FILE, "/dev/full", "buffering=full");
      t::Put(full, "held back");
    }
    t::Put_Line("def");
  } else if (Mode != "nothing") {
    return 2;
  }
  return 0;
}
