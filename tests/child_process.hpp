// Runs a program in a child process and collects what it wrote and how it
// ended, for tests of exact bytes and exit status.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vesk::test {

enum class Output_Target {
  Pipe,          // captured
  Dev_Full,      // every write fails with ENOSPC
  Closed,        // descriptor 1 not open
  Broken_Pipe,   // a pipe whose reader has gone
  Regular_File,  // a new temporary file, read back once the child has ended
};

struct Child_Options {
  std::vector<std::string> Arguments;  // after the program's name
  // Variables to set (a value) or to remove (no value) in the inherited environment.
  std::vector<std::pair<std::string, std::optional<std::string>>> Environment;
  // What the child reads on its standard input: these bytes, from a
  // temporary file; without them, what the platform's runner gives (the
  // parent's standard input on POSIX, the null device on Windows).
  std::optional<std::string> Stdin;
  // POSIX: standard input is instead a pipe, given these bytes and closed
  // once the child waits to read it; what its standard output had written by
  // then is kept apart (Child_Result::Out_Before_Reply), to see a prompt.
  std::optional<std::string> Reply;
  Output_Target Stdout = Output_Target::Pipe;
  bool Stderr_To_Stdout = false;  // one pipe for both, to see their order
  bool Stderr_To_Dev_Full = false;
  // RLIMIT_FSIZE of the child, in bytes.
  std::optional<unsigned long> File_Size_Limit;
  // With Stdout a pipe: fill the pipe first, wait until the child is blocked
  // writing to it, send this signal, then read everything (the filling
  // dropped).
  int Signal_When_Blocked = 0;
};

struct Child_Result {
  std::string Out;
  std::string Out_Before_Reply;  // with Child_Options::Reply: the start of Out
  std::string Err;
  bool Exited = false;  // else killed by Signal
  int Status = -1;
  int Signal = 0;
};

Child_Result Run_Child(const std::string& path, const Child_Options& options = {});

// Takes part in a child's run, e.g. as its tracer. Before_Exec runs in the
// child just before the program starts (async-signal-safe calls only). Await
// runs in the parent while another thread reads the child's output, and
// returns the child's wait status once it has ended.
class Child_Supervisor {
 public:
  virtual void Before_Exec() noexcept = 0;
  virtual int Await(pid_t child) = 0;

 protected:
  ~Child_Supervisor() = default;
};

Child_Result Run_Child(const std::string& path, const Child_Options& options,
                       Child_Supervisor& supervisor);

}  // namespace vesk::test
