// The real program, as linked and shipped, with its standard output failing
// or coming up short at each write in turn and its allocations refused at
// each call in turn: exact bytes and exit status of every run. Each test
// prints the table of its runs.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "tests/program_expectations.hpp"
#include "tests/syscall_injection.hpp"

namespace vesk::test {
namespace {

const std::string Heap_Exhausted = "\nraised STORAGE_ERROR : heap exhausted\n";

struct Errno_Case {
  int Error;
  const char* Name;
};
const Errno_Case Write_Errors[] = {
    {EIO, "EIO"}, {ENOSPC, "ENOSPC"}, {EPIPE, "EPIPE"}, {EAGAIN, "EAGAIN"}, {EINTR, "EINTR"},
};

Child_Options Program_Options() {
  Child_Options options;
  options.Environment = {{"VESK_MEMORY_LIMIT", std::nullopt}};
  if (Built_With_Address_Sanitizer) {
    // The leak check at exit stops the process with ptrace, which a traced
    // process cannot be.
    const char* inherited = std::getenv("ASAN_OPTIONS");
    options.Environment.push_back(
        {"ASAN_OPTIONS", std::string(inherited ? inherited : "") + ":detect_leaks=0"});
  }
  return options;
}

Traced_Result Run_Program(const Injection_Plan& plan, const char* program = VESK_PROGRAM) {
  return Run_Traced(program, plan, Program_Options());
}

// The untouched run, traced once: its stdout writes are the chunks that the
// failing runs stop at.
const Traced_Result& Normal_Run() {
  static const Traced_Result run = Run_Program({});
  return run;
}

std::string Escaped(const std::string& text) {
  std::string result;
  for (char c : text) result += c == '\n' ? "\\n" : std::string(1, c);
  return result;
}

// One line: the status, how much stdout got, and the first line of stderr.
std::string Outcome(const Child_Result& r) {
  std::string text = r.Exited ? "exit " + std::to_string(r.Status)
                              : std::string("signal SIG") + sigabbrev_np(r.Signal);
  text += ", out " + std::to_string(r.Out.size()) + " B";
  std::size_t start = r.Err.find_first_not_of('\n');
  if (start != std::string::npos) {
    text += ", err \"" + r.Err.substr(start, r.Err.find('\n', start) - start) + "\"";
  }
  return text;
}

// Rows in run order; neighbours with the same call and outcome share a line.
class Outcome_Table {
 public:
  explicit Outcome_Table(std::string title) : Title(std::move(title)) {}

  void Add(const std::string& call, const std::string& injection, const Child_Result& r,
           bool expected) {
    std::string outcome = Outcome(r) + (expected ? "" : "   <-- UNEXPECTED");
    if (!Rows.empty() && Rows.back().Call == call && Rows.back().Outcome == outcome) {
      Rows.back().Injection += " " + injection;
    } else {
      Rows.push_back({call, injection, outcome});
    }
  }

  void Print() const {
    std::printf("\n%s\n%-24s  %-30s  %s\n", Title.c_str(), "call", "injection", "outcome");
    for (const Row& row : Rows) {
      std::printf("%-24s  %-30s  %s\n", row.Call.c_str(), row.Injection.c_str(),
                  row.Outcome.c_str());
    }
    std::fflush(stdout);
  }

 private:
  struct Row {
    std::string Call, Injection, Outcome;
  };
  std::string Title;
  std::vector<Row> Rows;
};

// The call number and its chunk of the untouched run.
std::string Write_Label(int call) {
  return std::to_string(call) + " \"" + Escaped(Normal_Run().Stdout_Writes[call - 1].Written) +
         "\"";
}

// Whatever else happens, a run that reports success wrote everything.
bool No_Lost_Output(const Child_Result& r) {
  return !(r.Exited && r.Status == 0) || r.Out == Report_Output;
}

TEST(FaultInjection, TracingChangesNothing) {
  const Traced_Result& run = Normal_Run();
  ASSERT_TRUE(run.Child.Exited) << Describe(run.Child);
  EXPECT_EQ(run.Child.Status, 0);
  EXPECT_EQ(run.Child.Out, Report_Output);
  EXPECT_EQ(run.Child.Err, "");
  EXPECT_EQ(run.Injected_Calls, 0);
  EXPECT_GT(run.Allocation_Calls, 0);
  std::string written;
  for (const Stdout_Write& w : run.Stdout_Writes) {
    EXPECT_EQ(w.Result, static_cast<long>(w.Written.size()));
    written += w.Written;
  }
  EXPECT_EQ(written, Report_Output);
  // Standard output is unbuffered: one write for each of the report's 16
  // calls, two for the real fields of the last line, and the shutdown's line
  // mark.
  EXPECT_EQ(run.Stdout_Writes.size(), 19U);
  // The last one is the line mark of the shutdown's close.
  ASSERT_FALSE(run.Stdout_Writes.empty());
  EXPECT_EQ(run.Stdout_Writes.back().Written, "\n");
}

TEST(FaultInjection, FailedWriteIsReportedAfterWhatWasWritten) {
  const std::vector<Stdout_Write>& chunks = Normal_Run().Stdout_Writes;
  const int last = static_cast<int>(chunks.size());
  ASSERT_GT(last, 1);
  Outcome_Table table("Stdout writes failing (call: the write that fails, and its chunk)");
  std::string before;  // the chunks ahead of the failing one
  for (int call = 1; call <= last; ++call) {
    std::string out = before;
    std::regex err = Located("QORA.IO_EXCEPTIONS.DEVICE_ERROR");
    if (call == last) {
      // The final line mark fails: the shutdown's own failure replaces the run's.
      err = Located("PROGRAM_ERROR");
    } else if (!out.empty() && out.back() != '\n') {
      out += '\n';  // the shutdown ends the unfinished line
    }
    for (const Errno_Case& e : Write_Errors) {
      SCOPED_TRACE("call " + std::to_string(call) + " fails with " + e.Name);
      Traced_Result r = Run_Program(Failing_Write(call, e.Error));
      const Child_Result& c = r.Child;
      EXPECT_EQ(r.Injected_Calls, 1);
      bool expected = c.Exited && c.Status == 1 && c.Out == out && std::regex_match(c.Err, err);
      EXPECT_TRUE(expected) << Describe(c);
      EXPECT_TRUE(No_Lost_Output(c)) << Describe(c);
      table.Add(Write_Label(call), e.Name, c, expected);
    }
    before += chunks[call - 1].Written;
  }
  table.Print();
}

TEST(FaultInjection, ShortWritesAreCompleted) {
  const std::vector<Stdout_Write>& chunks = Normal_Run().Stdout_Writes;
  struct Case {
    std::string call;
    Injection_Plan plan;
  };
  std::vector<Case> cases = {
      {"every write", Short_Writes(Short_Length::One_Byte)},
      {"every write", Short_Writes(Short_Length::Half)},
  };
  // A chunk of one byte cannot come up short.
  for (int call = 1; call <= static_cast<int>(chunks.size()); ++call) {
    if (chunks[call - 1].Written.size() < 2) continue;
    for (Short_Length cut : {Short_Length::One_Byte, Short_Length::Half}) {
      cases.push_back({Write_Label(call), Short_Writes(cut, call)});
    }
  }
  Outcome_Table table("Stdout writes cut short (the C library writes the rest)");
  for (const Case& c : cases) {
    const char* cut = c.plan.Cut == Short_Length::One_Byte ? "to 1 byte" : "to half";
    SCOPED_TRACE(c.call + " cut " + cut);
    Traced_Result r = Run_Program(c.plan);
    EXPECT_GE(r.Injected_Calls, 1);
    bool expected = r.Child.Exited && r.Child.Status == 0 && r.Child.Out == Report_Output &&
                    r.Child.Err.empty();
    EXPECT_TRUE(expected) << Describe(r.Child);
    table.Add(c.call, cut, r.Child, expected);
  }
  table.Print();
}

enum class Allocation_Outcome { Recovered, Heap_Exhausted, Start_Up_Failure, Wrong };

// The only acceptable ends of a run whose allocations are refused. Before the
// program's own code runs, the C library's start-up ends the run as it does
// (a message and status 127, or a crash in its own error path): the program
// has no say there, but must have written nothing.
Allocation_Outcome Classify(const Traced_Result& traced) {
  const Child_Result& r = traced.Child;
  if (r.Exited && r.Status == 0) {
    return r.Out == Report_Output && r.Err.empty() ? Allocation_Outcome::Recovered
                                                   : Allocation_Outcome::Wrong;
  }
  if (r.Exited && r.Status == 1 && r.Out.empty() && r.Err == Heap_Exhausted) {
    return Allocation_Outcome::Heap_Exhausted;
  }
  if (!traced.Reached_Program && r.Out.empty()) {
    return Allocation_Outcome::Start_Up_Failure;
  }
  return Allocation_Outcome::Wrong;
}

// The program as it ships (static), and as a program that links the library
// and the C and C++ runtimes dynamically is built: there the C library starts
// without the heap, the C++ runtime's own storage for exceptions is refused
// too, and the failure must still be reported.
TEST(FaultInjection, RefusedAllocationEndsCleanly) {
  if (Built_With_Address_Sanitizer) {
    GTEST_SKIP() << "AddressSanitizer's own start-up and allocator fail on a refused allocation";
  }
  for (const char* program : {VESK_PROGRAM, VESK_DYNAMIC_PROGRAM}) {
    SCOPED_TRACE(program);
    const int calls = Run_Program({}, program).Allocation_Calls;
    Outcome_Table table(std::string("Allocations refused (call: brk growing the break or "
                                    "anonymous mmap), ") +
                        program);
    int exhausted = 0;
    for (bool persistent : {false, true}) {
      // One past the last call too: an allocator that refuses only what the
      // run never asks for.
      for (int call = 1; call <= calls + 1; ++call) {
        const char* injection = persistent ? "this and every later" : "this one";
        SCOPED_TRACE("allocation call " + std::to_string(call) + ", " + injection);
        Traced_Result r = Run_Program(Failing_Allocation(call, persistent), program);
        Allocation_Outcome outcome = Classify(r);
        EXPECT_NE(outcome, Allocation_Outcome::Wrong) << Describe(r.Child);
        EXPECT_TRUE(No_Lost_Output(r.Child)) << Describe(r.Child);
        // Up to the refused call the run is the untouched one, so the call comes.
        EXPECT_EQ(r.Injected_Calls >= 1, call <= calls);
        exhausted += outcome == Allocation_Outcome::Heap_Exhausted;
        std::string_view before = r.Reached_Program ? "" : " (before the program ran)";
        table.Add(std::to_string(call) + " of " + std::to_string(calls),
                  std::string(injection) + std::string(before), r.Child,
                  outcome != Allocation_Outcome::Wrong);
      }
    }
    table.Print();
    // The dynamic link reaches the program with every allocation refused.
    if (std::string_view(program) == VESK_DYNAMIC_PROGRAM) {
      EXPECT_GT(exhausted, 0);
    }
  }
}

}  // namespace
}  // namespace vesk::test
