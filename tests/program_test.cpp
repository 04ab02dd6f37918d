// The real program and small programs built on the same start-up, shutdown
// and failure report, run as child processes: exact bytes and exit status.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/child_process.hpp"
#include "tests/program_expectations.hpp"
#include "tests/program_folder.hpp"

namespace vesk::test {
namespace {

const std::string Limit_Exceeded = "\nraised STORAGE_ERROR : heap memory limit exceeded\n";

// `out` and `err` as the program writes them; compared as the platform stores them.
void Expect_Run(const Child_Result& r, const std::string& out, const std::string& err, int status) {
  EXPECT_TRUE(r.Exited) << Describe(r);
  EXPECT_EQ(r.Status, status) << Describe(r);
  EXPECT_EQ(r.Out, Stored(out));
  EXPECT_EQ(r.Err, Stored(err));
}

Child_Options With_Limit(std::optional<std::string> limit) {
  Child_Options options;
  options.Environment = {{"VESK_MEMORY_LIMIT", std::move(limit)}};
  return options;
}

TEST(Program, NormalRunWritesTheReportAndExitsZero) {
  Expect_Run(Run_Child(VESK_PROGRAM, With_Limit(std::nullopt)), Report_Output, "", 0);
}

TEST(Program, ArgumentsChangeNothing) {
  Child_Options options = With_Limit(std::nullopt);
  options.Arguments = {"-x", "--help", "report.txt", ""};
  Expect_Run(Run_Child(VESK_PROGRAM, options), Report_Output, "", 0);
}

TEST(Program, MemoryLimit) {
  struct Case {
    std::optional<std::string> limit;
    bool completes;
  };
  const Case cases[] = {
      {std::nullopt, true},
      {"11", true},
      {"  12abc", true},
      {"\t+11", true},
      {"-5", true},  // wraps to 1024 bytes short of 4 GiB
      {"4194299", true},
      {"4194304", true},  // 4 GiB: beyond 32 bits means the largest allowance
      {"2147483648", true},
      {"123456789012345678901234567890", true},
      {"10", false},
      {"9", false},
      {"1", false},
      {"0", false},
      {"", false},
      {"abc", false},
      {"  ", false},
      {"-", false},
      {"-1", false},
      {"-2", false},
      {"-3", false},
      {"-4", false},  // an allowance of exactly 0: every request is refused
      {"-123456789012345678901234567890", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("VESK_MEMORY_LIMIT=" + c.limit.value_or("(unset)"));
    Child_Result r = Run_Child(VESK_PROGRAM, With_Limit(c.limit));
    if (c.completes) {
      Expect_Run(r, Report_Output, "", 0);
    } else {
      Expect_Run(r, "", Limit_Exceeded, 1);
    }
  }
}

TEST(Program, FailingStandardOutputEndsTheReportAtItsFirstField) {
  for (Output_Target target :
       {Output_Target::Dev_Full, Output_Target::Closed, Output_Target::Broken_Pipe}) {
    SCOPED_TRACE(static_cast<int>(target));
    Child_Options options = With_Limit(std::nullopt);
    options.Stdout = target;
    Child_Result r = Run_Child(VESK_PROGRAM, options);
    // At the start of a line, so the shutdown succeeds and the device failure
    // itself is reported.
    EXPECT_TRUE(r.Exited) << Describe(r);
    EXPECT_EQ(r.Status, 1) << Describe(r);
    EXPECT_TRUE(std::regex_match(r.Err, Located("QORA.IO_EXCEPTIONS.DEVICE_ERROR"))) << r.Err;
  }
}

// A write past the file-size limit fails like a full disk, and is reported;
// it does not end the program by a signal.
TEST(Program, FileSizeLimitIsAFailedWrite) {
  if (Runs_On_Windows) GTEST_SKIP() << "no file-size limit of a process (RLIMIT_FSIZE) on Windows";
  Child_Options options = With_Limit(std::nullopt);
  options.Stdout = Output_Target::Regular_File;
  options.File_Size_Limit = 50;
  Child_Result r = Run_Child(VESK_PROGRAM, options);
  EXPECT_TRUE(r.Exited) << Describe(r);
  EXPECT_EQ(r.Status, 1) << Describe(r);
  // Five lines, then as much of the sixth line's field as the limit lets in.
  EXPECT_EQ(r.Out, Stored(Report_Output).substr(0, 50));
  EXPECT_TRUE(std::regex_match(r.Err, Located("QORA.IO_EXCEPTIONS.DEVICE_ERROR"))) << r.Err;
}

#if !Runs_On_Windows
// A fault signal sent by another process is not thrown from the write it
// interrupts: the program ends by that signal, and no byte is written twice.
// (Windows has no signals between processes.)
TEST(Program, FaultSignalSentFromOutsideEndsTheProgramBySignal) {
  for (int signal : {SIGSEGV, SIGFPE, SIGBUS, SIGILL}) {
    SCOPED_TRACE(signal);
    Child_Options options = With_Limit(std::nullopt);
    options.Signal_When_Blocked = signal;
    Child_Result r = Run_Child(VESK_PROGRAM, options);
    EXPECT_FALSE(r.Exited) << Describe(r);
    EXPECT_EQ(r.Signal, signal) << Describe(r);
    // What got through before the signal, and nothing twice.
    EXPECT_EQ(r.Out, Report_Output.substr(0, r.Out.size()));
    EXPECT_EQ(r.Err, "");
  }
}
#endif

TEST(FailureReport, NamesTheKindAndTheMessage) {
  struct Case {
    const char* kind;
    std::string message;
    std::string err;
  };
  const Case cases[] = {
      {"CONSTRAINT_ERROR", "abc", "\nraised CONSTRAINT_ERROR : abc\n"},
      {"PROGRAM_ERROR", "", "\nraised PROGRAM_ERROR\n"},
      {"STORAGE_ERROR", "x", "\nraised STORAGE_ERROR : x\n"},
      {"DEVICE_ERROR", "channel.cpp:12",
       "\nraised QORA.IO_EXCEPTIONS.DEVICE_ERROR : channel.cpp:12\n"},
      {"LAYOUT_ERROR", "", "\nraised QORA.IO_EXCEPTIONS.LAYOUT_ERROR\n"},
      {"CONSTRAINT_ERROR", "a\rb\r\r c\r", "\nraised CONSTRAINT_ERROR : ab c\n"},
      {"CONSTRAINT_ERROR", "\r", "\nraised CONSTRAINT_ERROR : \n"},
      {"USE_ERROR", std::string(199, 'x') + "yz" + std::string(49, 'z'),
       "\nraised QORA.IO_EXCEPTIONS.USE_ERROR : " + std::string(199, 'x') + "y\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " [" + c.message + "]");
    Child_Options options;
    options.Arguments = {c.kind, c.message};
    Expect_Run(Run_Child(RAISE_PROGRAM, options), "", c.err, 1);
  }
}

TEST(FailureReport, EndsTheUnfinishedLineBeforeTheReport) {
  Child_Options options;
  options.Arguments = {"CONSTRAINT_ERROR", "abc", "partial"};
  Expect_Run(Run_Child(RAISE_PROGRAM, options), "partial\n", "\nraised CONSTRAINT_ERROR : abc\n",
             1);
  // One stream for both shows the order.
  options.Stderr_To_Stdout = true;
  Expect_Run(Run_Child(RAISE_PROGRAM, options), "partial\n\nraised CONSTRAINT_ERROR : abc\n", "",
             1);
}

TEST(FailureReport, WriteErrorsOnStandardErrorAreIgnored) {
  Child_Options options;
  options.Arguments = {"CONSTRAINT_ERROR", "abc"};
  options.Stderr_To_Dev_Full = true;
  Expect_Run(Run_Child(RAISE_PROGRAM, options), "", "", 1);
}

TEST(FailureReport, HeapRefusedAtStartUpIsStillReported) {
  Child_Options options = With_Limit("10");
  options.Arguments = {"CONSTRAINT_ERROR", "never raised", "never written"};
  Expect_Run(Run_Child(RAISE_PROGRAM, options), "", Limit_Exceeded, 1);
}

// EH_DEBUG set: a line for each failure as it is raised, before the report,
// which stays as it is. A run without failures writes nothing more.
TEST(FailureTrace, EachRaiseIsTracedWhenAskedFor) {
  struct Case {
    std::string program;
    std::vector<std::string> arguments;
    std::optional<std::string> limit;
    std::string out;
    std::string err_pattern;
  };
  const Case cases[] = {
      {RAISE_PROGRAM,
       {"CONSTRAINT_ERROR", "abc"},
       std::nullopt,
       "",
       R"(raising CONSTRAINT_ERROR : abc at raise_program\.cpp:[0-9]+\n)"
       R"(\nraised CONSTRAINT_ERROR : abc\n)"},
      // One line whatever the message holds.
      {RAISE_PROGRAM,
       {"DEVICE_ERROR", "a\r\nb"},
       std::nullopt,
       "",
       R"(raising QORA\.IO_EXCEPTIONS\.DEVICE_ERROR : a b at raise_program\.cpp:[0-9]+\n)"
       R"(\nraised QORA\.IO_EXCEPTIONS\.DEVICE_ERROR : a\nb\n)"},
      {RAISE_PROGRAM,
       {"PROGRAM_ERROR", ""},
       std::nullopt,
       "",
       R"(raising PROGRAM_ERROR at raise_program\.cpp:[0-9]+\n\nraised PROGRAM_ERROR\n)"},
      // Before any channel exists.
      {VESK_PROGRAM,
       {},
       "10",
       "",
       R"(raising STORAGE_ERROR : heap memory limit exceeded at heap\.cpp:[0-9]+\n)"
       R"(\nraised STORAGE_ERROR : heap memory limit exceeded\n)"},
      // A fault, and the shutdown's own failure that replaces the first.
      {FAULT_PROGRAM,
       {"null-read"},
       std::nullopt,
       "",
       R"(raising PROGRAM_ERROR : EXCEPTION_ACCESS_VIOLATION at [a-z_]+\.cpp:[0-9]+\n)"
       R"(\nraised PROGRAM_ERROR : EXCEPTION_ACCESS_VIOLATION\n)"},
      {OUTPUT_PROGRAM,
       {"mid-line"},
       std::nullopt,
       "abc",
       R"((raising QORA\.IO_EXCEPTIONS\.DEVICE_ERROR : (file_layer\.hpp:[0-9]+) at \2\n){2})"
       R"(raising PROGRAM_ERROR : (file_layer\.hpp:[0-9]+) at shutdown\.cpp:[0-9]+\n)"
       R"(\nraised PROGRAM_ERROR : \3\n)"},
      {VESK_PROGRAM, {}, std::nullopt, Report_Output, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + (c.arguments.empty() ? "" : c.arguments[0]));
    Child_Options options = With_Limit(c.limit);
    options.Arguments = c.arguments;
    options.Environment.push_back({"EH_DEBUG", "1"});
    Child_Result r = Run_Child(c.program, options);
    EXPECT_EQ(r.Out, Stored(c.out));
    EXPECT_TRUE(std::regex_match(r.Err, std::regex(Stored_Pattern(c.err_pattern)))) << r.Err;
    EXPECT_EQ(r.Status, c.out == Report_Output ? 0 : 1) << Describe(r);
  }
}

TEST(OutputFailure, DeviceFailureAtTheStartOfALineIsReported) {
  for (Output_Target target :
       {Output_Target::Dev_Full, Output_Target::Closed, Output_Target::Broken_Pipe}) {
    SCOPED_TRACE(static_cast<int>(target));
    Child_Options options;
    options.Arguments = {"line-start"};
    options.Stdout = target;
    Child_Result r = Run_Child(OUTPUT_PROGRAM, options);
    // A write to a pipe without a reader fails; it does not kill the program.
    EXPECT_TRUE(r.Exited) << Describe(r);
    EXPECT_EQ(r.Status, 1) << Describe(r);
    EXPECT_TRUE(std::regex_match(r.Err, Located("QORA.IO_EXCEPTIONS.DEVICE_ERROR"))) << r.Err;
  }
}

TEST(OutputFailure, ShutdownFailureMidLineReplacesTheFirst) {
  Child_Options options;
  options.Arguments = {"mid-line"};
  Child_Result r = Run_Child(OUTPUT_PROGRAM, options);
  EXPECT_EQ(r.Status, 1) << Describe(r);
  EXPECT_EQ(r.Out, "abc");
  // PROGRAM_ERROR with the message of the failed final line mark, not that of
  // the failed block write of "d".
  EXPECT_TRUE(std::regex_match(r.Err, Located("PROGRAM_ERROR"))) << r.Err;
  options.Arguments = {"line-start"};
  options.Stdout = Output_Target::Dev_Full;
  Child_Result block_write = Run_Child(OUTPUT_PROGRAM, options);
  auto message = [](const std::string& err) { return err.substr(err.find(" : ")); };
  EXPECT_NE(message(r.Err), message(block_write.Err));
}

TEST(Shutdown, RunsOnce) {
  Child_Options options;
  options.Arguments = {"twice"};
  Expect_Run(Run_Child(OUTPUT_PROGRAM, options), "abc\n", "", 0);
}

TEST(Shutdown, FailureAfterTheShutdownIsReportedWithoutASecondOne) {
  Child_Options options;
  options.Arguments = {"after-shutdown"};
  Child_Result r = Run_Child(OUTPUT_PROGRAM, options);
  EXPECT_EQ(r.Status, 1) << Describe(r);
  EXPECT_EQ(r.Out, Stored("abc\n"));
  EXPECT_TRUE(std::regex_match(r.Err, Located("QORA.IO_EXCEPTIONS.STATUS_ERROR"))) << r.Err;
}

TEST(Shutdown, RunsTheNewestActionFirst) {
  Child_Options options;
  options.Arguments = {"ok"};
  Expect_Run(Run_Child(SHUTDOWN_PROGRAM, options), "cba\n", "", 0);
}

TEST(Shutdown, FailingActionEndsAsProgramErrorAfterTheRest) {
  struct Case {
    const char* mode;
    std::string err;
  };
  const Case cases[] = {
      {"message", "\nraised PROGRAM_ERROR : b failed\n"},
      {"no-message",
       "\nraised PROGRAM_ERROR : exception QORA.IO_EXCEPTIONS.USE_ERROR raised during "
       "finalization\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Child_Options options;
    options.Arguments = {c.mode};
    // a and the channels' close still run after b fails; a's own failure is dropped.
    Expect_Run(Run_Child(SHUTDOWN_PROGRAM, options), "cba\n", c.err, 1);
  }
}

// What files_program writes to its report file, as it writes it; the
// shutdown ends its last line.
const std::string File_Report =
    "       4251\n"
    "  16#109B#\n"
    "dog\n"
    "  2.12 2.12400E+00\n";

Child_Options Files_Options(const char* mode, const Program_Folder& folder) {
  Child_Options options;
  options.Arguments = {mode, folder.Path()};
  folder.Hold_Temporary_Files(options);
  return options;
}

// The shutdown closes every channel: a fully buffered file is complete and the
// temporary file is gone, whether the program returns or ends with a failure
// report.
TEST(Files, ShutdownLeavesCompleteFilesAndNoTemporaryOnes) {
  struct Case {
    const char* mode;
    std::string out, err;
    int status;
  };
  const Case cases[] = {
      {"return", "", "", 0},
      {"fail", "", "\nraised QORA.IO_EXCEPTIONS.USE_ERROR : stop\n", 1},
      {"standard", "one\ntwo\nthree\n", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Program_Folder folder;
    Expect_Run(Run_Child(FILES_PROGRAM, Files_Options(c.mode, folder)), c.out, c.err, c.status);
    EXPECT_EQ(folder.Files(),
              (std::map<std::string, std::string>{{"report.txt", Stored(File_Report)}}));
  }
}

// A static owner outlives the shutdown, which closed its channel: it has
// nothing left to close.
TEST(Files, StaticOwnerOutlivesTheShutdown) {
  Program_Folder folder;
  Expect_Run(Run_Child(FILES_PROGRAM, Files_Options("static-owner", folder)), "", "", 0);
  EXPECT_EQ(folder.Files(),
            (std::map<std::string, std::string>{{"report.txt", Stored(File_Report)},
                                                {"owned.txt", Stored("total:\n       4251\n")}}));
}

#if !Runs_On_Windows
// A close that fails in the shutdown stops nothing: the newest channel's line
// mark is refused, and still every other channel is closed, the temporary
// file is deleted, and the failure is reported once all that is done.
TEST(Files, ShutdownGoesOnAfterAFailedClose) {
  Program_Folder folder;
  Child_Result r = Run_Child(FILES_PROGRAM, Files_Options("close-failure", folder));
  EXPECT_TRUE(r.Exited) << Describe(r);
  EXPECT_EQ(r.Status, 1) << Describe(r);
  EXPECT_EQ(r.Out, "");
  EXPECT_TRUE(std::regex_match(r.Err, Located("PROGRAM_ERROR"))) << r.Err;
  EXPECT_EQ(folder.Files(),
            (std::map<std::string, std::string>{{"report.txt", Stored(File_Report)}}));
}
#endif

// What the heap refuses leaves no file half written: under a cap that leaves
// room for little more than the working area, the report file is made but the
// buffer of its first write is refused, and the shutdown closes it with the
// one line of a file in which nothing was written; under one a little higher,
// the temporary file's, after the report was written, which the shutdown
// then completes.
TEST(Files, CreateRefusedByTheHeapLeavesNoFile) {
  struct Case {
    const char* limit;
    std::map<std::string, std::string> files;
  };
  const Case cases[] = {{"11", {{"report.txt", Stored("\n")}}},
                        {"20", {{"report.txt", Stored(File_Report)}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    Program_Folder folder;
    Child_Options options = Files_Options("return", folder);
    options.Environment.push_back({"VESK_MEMORY_LIMIT", c.limit});
    Expect_Run(Run_Child(FILES_PROGRAM, options), "", Limit_Exceeded, 1);
    EXPECT_EQ(folder.Files(), c.files);
  }
}

#if !Runs_On_Windows
// The owner's failed close is reported on standard error, with the name the
// channel was opened by (a link to /dev/full), and the run goes on.
TEST(Files, OwnerReportsAFailedCloseOnStandardError) {
  Program_Folder folder;
  std::filesystem::create_symlink("/dev/full", folder.Path() + "/full");
  Child_Result r = Run_Child(FILES_PROGRAM, Files_Options("owner", folder));
  EXPECT_EQ(r.Status, 0) << Describe(r);
  EXPECT_EQ(r.Out, "");
  EXPECT_TRUE(std::regex_match(
      r.Err,
      std::regex("vesk: closing " + folder.Path() +
                 "/full: raised QORA\\.IO_EXCEPTIONS\\.DEVICE_ERROR : [a-z_]+\\.cpp:[0-9]+\n")))
      << r.Err;
  EXPECT_EQ(folder.Files(), (std::map<std::string, std::string>{{"report.txt", Stored(File_Report)},
                                                                {"full", "(link)"}}));
}
#endif

// Running out of stack: Windows raises its own stack-overflow exception at the
// guard page; POSIX systems see an access just below the stack's end.
const std::string Stack_Overflow =
    Runs_On_Windows ? "EXCEPTION_STACK_OVERFLOW" : "stack overflow (or erroneous memory access)";

Child_Options Fault_Options(const char* mode) {
  Child_Options options;
  options.Arguments = {mode};
  return options;
}

TEST(Fault, UnhandledFaultsAreReported) {
  struct Case {
    const char* mode;
    std::string err;
  };
  const Case cases[] = {
    {"null-read", "\nraised PROGRAM_ERROR : EXCEPTION_ACCESS_VIOLATION\n"},
    {"recursion", "\nraised STORAGE_ERROR : " + Stack_Overflow + "\n"},
    {"recursion-large", "\nraised STORAGE_ERROR : " + Stack_Overflow + "\n"},
#if defined(__x86_64__) || defined(__i386__)
    {"privileged", "\nraised PROGRAM_ERROR : EXCEPTION_PRIV_INSTRUCTION\n"},
#endif
    // Raised inside the C library's fwrite, and carried out through it.
    {"bad-string", "\nraised PROGRAM_ERROR : EXCEPTION_ACCESS_VIOLATION\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Expect_Run(Run_Child(FAULT_PROGRAM, Fault_Options(c.mode)), "", c.err, 1);
  }
}

TEST(Fault, ProgramCanHandleAFaultAndGoOn) {
  struct Case {
    const char* mode;
    std::string line;
  };
  const Case cases[] = {
      {"null-read-handled", "PROGRAM_ERROR : EXCEPTION_ACCESS_VIOLATION\n"},
      {"recursion-handled", "STORAGE_ERROR : " + Stack_Overflow + "\n"},
      // Out of stack in the probe of a large frame.
      {"recursion-large-handled", "STORAGE_ERROR : " + Stack_Overflow + "\n"},
      // Carried out of the C library twice: the handler stays in force.
      {"bad-string-handled", "PROGRAM_ERROR : EXCEPTION_ACCESS_VIOLATION\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Expect_Run(Run_Child(FAULT_PROGRAM, Fault_Options(c.mode)), c.line + c.line, "", 0);
  }
}

// The integer division faults, each where the processor has it, left
// unhandled and then handled twice.
void Expect_Division_Fault(const char* mode, const std::string& failure) {
  {
    SCOPED_TRACE(mode);
    Expect_Run(Run_Child(FAULT_PROGRAM, Fault_Options(mode)), "", "\nraised " + failure + "\n", 1);
  }
  const std::string handled = std::string(mode) + "-handled";
  SCOPED_TRACE(handled);
  Expect_Run(Run_Child(FAULT_PROGRAM, Fault_Options(handled.c_str())),
             failure + "\n" + failure + "\n", "", 0);
}

#if defined(__aarch64__)
constexpr const char* No_Division_Trap =
    "AArch64's integer division does not trap: a quotient by zero is 0, and the minimum value "
    "by -1 is itself";
#endif

TEST(Fault, DivisionByZeroIsReported) {
#if defined(__aarch64__)
  GTEST_SKIP() << No_Division_Trap;
#endif
  Expect_Division_Fault("divide", "CONSTRAINT_ERROR : EXCEPTION_INT_DIVIDE_BY_ZERO");
}

// The minimum int by -1: Linux reports it as a division by zero, and the
// faulting instruction tells the overflow.
TEST(Fault, QuotientOverflowIsReported) {
#if defined(__aarch64__)
  GTEST_SKIP() << No_Division_Trap;
#elif defined(__s390x__)
  GTEST_SKIP() << "s390x divides an int in 64 bits, where the minimum value by -1 fits: nothing "
                  "traps";
#endif
  Expect_Division_Fault("overflow", "CONSTRAINT_ERROR : EXCEPTION_INT_OVERFLOW");
}

TEST(Fault, LongQuotientOverflowIsReported) {
#if defined(__aarch64__)
  GTEST_SKIP() << No_Division_Trap;
#elif defined(__i386__)
  GTEST_SKIP() << "32-bit x86 divides a long long in a library routine (__divdi3), which wraps "
                  "the minimum value by -1 instead of trapping";
#endif
  Expect_Run(Run_Child(FAULT_PROGRAM, Fault_Options("overflow-long")), "",
             "\nraised CONSTRAINT_ERROR : EXCEPTION_INT_OVERFLOW\n", 1);
}

TEST(Fault, AfterTheRunFaultsGetThePlatformsTreatment) {
  Child_Options options = Fault_Options("after-run");
  // The action in force before the run is the platform's default, also when
  // AddressSanitizer would otherwise have installed its own.
  options.Environment = {{"ASAN_OPTIONS", "handle_segv=0"}};
  Child_Result r = Run_Child(FAULT_PROGRAM, options);
  if (Runs_On_Windows) {
    // Windows ends the process with the exception's code as its status.
    EXPECT_EQ(static_cast<unsigned>(r.Status), 0xC0000005u) << Describe(r);  // access violation
  } else {
    EXPECT_FALSE(r.Exited) << Describe(r);
    EXPECT_EQ(r.Signal, SIGSEGV) << Describe(r);
  }
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Err, "");
}

TEST(ProgramHeap, RequestJustShortOfFourGibibytesIsRefusedByTheCap) {
  for (const char* size : {"4294967294", "4294963200", "4294967000"}) {
    SCOPED_TRACE(size);
    Child_Options options = With_Limit(std::nullopt);
    options.Arguments = {size};
    Expect_Run(Run_Child(HEAP_PROGRAM, options), "", Limit_Exceeded, 1);
  }
}

TEST(ProgramHeap, AllocatorRefusalIsHeapExhausted) {
  if (Runs_Under_Wine())
    GTEST_SKIP()
        << "wine does not enforce a job's memory limit, which stands for the address-space "
           "limit on Windows";
#if defined(VESK_EMULATED)
  GTEST_SKIP() << "qemu-user accepts an address-space limit but does not apply it, since it "
                  "would bind the emulator's own memory: the allocator never refuses";
#endif
  Child_Options options = With_Limit(std::nullopt);
  // A request well under the cap that the allocator refuses.
#if Built_With_Address_Sanitizer
  // Its shadow memory leaves no room for an address-space limit; its own
  // allocator can refuse instead.
  options.Environment.push_back(
      {"ASAN_OPTIONS", "allocator_may_return_null=1:max_allocation_size_mb=512"});
  options.Arguments = {"2000000000"};
#else
  options.Arguments = {"2000000000", "512"};  // address space limited to 512 MiB
#endif
  Child_Result r = Run_Child(HEAP_PROGRAM, options);
#if Built_With_Address_Sanitizer
  r.Err.erase(0, r.Err.find("\nraised"));  // the sanitizer's warning of the refusal
#endif
  Expect_Run(r, "", "\nraised STORAGE_ERROR : heap exhausted\n", 1);
}

// Live blocks whose usable sizes take the allowance to exactly 0 leave no
// room: the cap is not read again as though nothing had been counted.
TEST(ProgramHeap, AllowanceSpentToZeroRefusesTheNextRequest) {
  if (Built_With_Address_Sanitizer)
    GTEST_SKIP() << "needs the C library's allocator and its rounding";
  if (Runs_On_Windows)
    GTEST_SKIP() << "_msize is the size asked for: no usable size exceeds the headroom, so the "
                    "allowance cannot be spent to exactly 0";
  Child_Options options = With_Limit("400");
  options.Arguments = {"to-zero", "150000"};
  Expect_Run(Run_Child(HEAP_PROGRAM, options), "", Limit_Exceeded, 1);
}

TEST(ProgramHeap, RequestForTheLargestSizeIsTooLarge) {
  Child_Options options = With_Limit(std::nullopt);
  options.Arguments = {"4294967295"};
  Expect_Run(Run_Child(HEAP_PROGRAM, options), "", "\nraised STORAGE_ERROR : object too large\n",
             1);
}

}  // namespace
}  // namespace vesk::test
