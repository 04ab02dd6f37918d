// Several threads writing lines of many fields to one channel. Each line is
// written under a Channel_Lock, which holds the channel until the end of its
// scope, so that no other thread's field comes between the fields of a line.
// The lines go to a temporary file, which is then read back and checked.
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include <vesk/textio.hpp>

namespace {

constexpr int Threads = 4;
constexpr int Lines = 250;
constexpr int Fields = 8;

// Thread t's line k: its name, then Fields fields of k in width 5.
std::string Line_Of(int t, int k) {
  std::string line = "thread" + vesk::textio::Image(t, 2);
  for (int j = 0; j < Fields; ++j) line += vesk::textio::Image(k, 5);
  return line + "\n";
}

}  // namespace

int main() {
  using namespace vesk::textio;
  // The standard channels first: a program that opens a channel over its own
  // stream before it has used them sets them up itself.
  Put_Line("4 threads, 250 lines of 8 fields each");
  std::FILE* stream = std::tmpfile();
  if (stream == nullptr) return 1;
  File_Type log = Open_Stream_Channel(stream, File_Mode::OUT_FILE);

  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t) {
    threads.emplace_back([log, t] {
      for (int k = 0; k < Lines; ++k) {
        Channel_Lock hold(log);
        Put(log, "thread");
        Put(log, t, 2);
        for (int j = 0; j < Fields; ++j) Put(log, k, 5);
        New_Line(log);
      }
    });
  }
  for (auto& thread : threads) thread.join();

  // Read back: every line is one of a thread's own, in that thread's order.
  Flush(log);
  std::rewind(stream);
  int whole = 0, lines = 0;
  int next[Threads] = {};
  char text[256];
  while (std::fgets(text, sizeof text, stream) != nullptr) {
    ++lines;
    for (int t = 0; t < Threads; ++t) {
      if (next[t] < Lines && Line_Of(t, next[t]) == text) {
        ++whole;
        ++next[t];
        break;
      }
    }
  }
  Close(log);

  Put("lines written: ");
  Put(Threads * Lines, 0);
  New_Line();
  Put("lines read back: ");
  Put(lines, 0);
  Put(", whole and in order: ");
  Put(whole, 0);
  New_Line();
}
