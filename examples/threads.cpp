// Several threads writing to one named file. A Put_Line is one operation,
// whole on its own; a line of many fields is held whole by a Channel_Lock.
// The threads' lines interleave differently on every run, so the file is
// read back and its lines counted and checked, which gives the same report
// each time: the counters stay true, no line is torn, and each thread's
// lines keep its order.
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include <vesk/textio.hpp>

namespace {

using namespace vesk::textio;

constexpr int Threads = 4;
constexpr int Lines = 300;  // per thread, half of each kind

// Thread t's line k: its name and number, then words, and a real field in
// the odd lines.
std::string Line_Of(int t, int k) {
  const std::string start = "worker" + Image(t, 2) + Image(k, 5);
  return k % 2 == 0 ? start + " put_line" : start + " fields " + Image(k / 8.0, 1, 3, 0);
}

void Work(File_Type log, int t) {
  for (int k = 0; k < Lines; k += 2) {
    // One operation: the string and its line mark go out together.
    Put_Line(log, Line_Of(t, k));
    // Six operations, held together by the lock.
    Channel_Lock hold(log);
    Put(log, "worker");
    Put(log, t, 2);
    Put(log, k + 1, 5);
    Put(log, " fields ");
    Put(log, (k + 1) / 8.0, 1, 3, 0);
    New_Line(log);
  }
}

}  // namespace

int main() {
  Owned_File log = Owned_File::Created(File_Mode::OUT_FILE, "workers.txt");
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t) threads.emplace_back(Work, log.Get(), t);
  for (std::thread& thread : threads) thread.join();

  // The counters saw every line mark, whichever thread wrote it.
  Put("lines written: ");
  Put(Line(log) - 1, 0);
  New_Line();

  // Read back: every line is the next one of a thread's own.
  Reset(log.Handle(), File_Mode::IN_FILE);
  int next[Threads] = {}, whole = 0, others = 0;
  while (!End_Of_File(log)) {
    char text[64];
    std::size_t last = 0;
    Get_Line(log, text, last);
    const std::string_view line(text, last);
    int t = 0;
    while (t < Threads && !(next[t] < Lines && line == Line_Of(t, next[t]))) ++t;
    if (t < Threads) {
      ++whole;
      ++next[t];
    } else {
      ++others;
    }
  }
  for (int t = 0; t < Threads; ++t) {
    Put("worker");
    Put(t, 2);
    Put(": ");
    Put(next[t], 0);
    Put_Line(" lines, in order");
  }
  Put("whole lines read back: ");
  Put(whole, 0);
  Put(", others: ");
  Put(others, 0);
  New_Line();
  Delete(log.Handle());
}
