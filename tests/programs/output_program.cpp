// output_program MODE: writes to standard output.
//   line-start  writes "abc" at the start of a line
//   mid-line    writes "abc", then points standard output at a device that
//               refuses every write and writes "d", so the failure comes while
//               the line holds text
//   twice       writes "abc", shuts down, shuts down again, returns
//   after-shutdown  writes "abc", shuts down, writes "d"
#include <fcntl.h>
#include <unistd.h>

#include <string_view>
#include <vesk/textio/channel.hpp>

#include "app/lifecycle.hpp"
#include "app/shutdown.hpp"

namespace {

std::string_view Mode;

#ifdef _WIN32
// The null device opened for reading: every write to it fails.
int Refusing_Device() {
  return open("NUL", O_RDONLY);
}
#else
int Refusing_Device() {
  return open("/dev/full", O_WRONLY);
}
#endif

void Body() {
  vesk::textio::Put("abc");
  if (Mode == "mid-line") {
    int full = Refusing_Device();
    dup2(full, 1);
    close(full);
    vesk::textio::Put("d");
  } else if (Mode == "twice") {
    vesk::app::Shutdown();
    vesk::app::Shutdown();
  } else if (Mode == "after-shutdown") {
    vesk::app::Shutdown();
    vesk::textio::Put("d");
  }
}

}  // namespace

int main(int argc, char** argv, char** envp) {
  if (argc < 2) return 2;
  Mode = argv[1];
  return vesk::app::Run(argc, argv, envp, Body);
}
