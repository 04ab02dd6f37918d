// One open, one write or read, and one close of a named file, by a channel
// or by stdio, between two marks that bench/count_system_calls.sh finds in
// the program's system calls: the calls between them are the operation's.
// The file is prepared before the first mark, and what the operation left
// in it is checked after the second.
//
//   vesk_open_calls open_in|open_out|append|create_new|create_existing vesk|stdio name
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vesk/textio.hpp>

namespace {

namespace t = vesk::textio;

// A call that nothing else here makes.
void Mark() {
  syscall(SYS_getppid);
}

std::string Contents(const char* name) {
  std::string all;
  if (std::FILE* file = std::fopen(name, "rb")) {
    for (int c; (c = std::fgetc(file)) != EOF;) all += static_cast<char>(c);
    std::fclose(file);
  }
  return all;
}

void Write_File(const char* name, const char* text) {
  std::FILE* file = std::fopen(name, "wb");
  if (file == nullptr) return;
  std::fputs(text, file);
  std::fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s operation vesk|stdio name\n", argv[0]);
    return 2;
  }
  const std::string operation = argv[1];
  const bool ours = std::strcmp(argv[2], "vesk") == 0;
  const char* name = argv[3];
  std::remove(name);
  if (operation != "create_new") Write_File(name, "old\n");
  std::string expected = "old\nx\n";
  const char* stdio_mode = "a";
  t::File_Mode mode = t::File_Mode::APPEND_FILE;
  if (operation == "open_in") {
    expected = "old\n";
    stdio_mode = "r";
    mode = t::File_Mode::IN_FILE;
  } else if (operation != "append") {
    expected = "x\n";
    stdio_mode = "w";
    mode = t::File_Mode::OUT_FILE;
  }
  char first = 0;
  Mark();
  if (ours) {
    t::File_Type file;
    if (operation.starts_with("create")) {
      t::Create(file, mode, name);
    } else {
      t::Open(file, mode, name);
    }
    if (mode == t::File_Mode::IN_FILE) {
      t::Get(file, first);
    } else {
      t::Put(file, 'x');
    }
    t::Close(file);
  } else {
    std::FILE* file = std::fopen(name, stdio_mode);
    if (file == nullptr) return 1;
    if (mode == t::File_Mode::IN_FILE) {
      first = static_cast<char>(std::fgetc(file));
    } else {
      std::fputs("x\n", file);
    }
    std::fclose(file);
  }
  Mark();
  if ((mode == t::File_Mode::IN_FILE && first != 'o') || Contents(name) != expected) {
    std::fprintf(stderr, "%s by %s left other bytes than expected\n", argv[1], argv[2]);
    return 1;
  }
  std::remove(name);
  return 0;
}
