#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/child_process.hpp"

extern char** environ;

namespace vesk::test {
namespace {

[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

std::vector<std::string> Child_Environment(const Child_Options& options) {
  std::vector<std::string> result;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    bool replaced = false;
    for (const auto& [name, value] : options.Environment) {
      replaced = replaced || entry.compare(0, name.size() + 1, name + "=") == 0;
    }
    if (!replaced) result.push_back(entry);
  }
  for (const auto& [name, value] : options.Environment) {
    if (value) result.push_back(name + "=" + *value);
  }
  return result;
}

// Reads both pipes to their ends at once, so that neither can fill and stall the child.
void Drain(int out_fd, std::string& out, int err_fd, std::string& err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open_count = (out_fd >= 0) + (err_fd >= 0);
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      Fail("poll");
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

// Fills the pipe until a write would block; returns how many bytes went in.
std::size_t Fill_Pipe(int write_end) {
  int flags = fcntl(write_end, F_GETFL);
  fcntl(write_end, F_SETFL, flags | O_NONBLOCK);
  std::size_t filled = 0;
  char block[4096] = {};
  for (ssize_t n; (n = write(write_end, block, sizeof block)) > 0 || errno == EINTR;) {
    if (n > 0) filled += static_cast<std::size_t>(n);
  }
  fcntl(write_end, F_SETFL, flags);
  return filled;
}

// Waits (bounded) until the process sleeps in a write to a full pipe, or in
// a read of an empty one.
bool Wait_Until_Blocked_In(pid_t pid, const char* kernel_function) {
  std::string path = "/proc/" + std::to_string(pid) + "/wchan";
  for (int i = 0; i < 20000; ++i) {
    std::ifstream wchan(path);
    std::string where;
    std::getline(wchan, where);
    if (where.find(kernel_function) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// What the pipe holds now, without waiting for more.
std::string Read_Available(int fd) {
  std::string text;
  pollfd ready{fd, POLLIN, 0};
  char buffer[4096];
  while (poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

std::string Read_File(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int Wait_For_End(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) Fail("waitpid");
  }
  return status;
}

// What comes before the program's path on its command line: in a cross build
// the target's emulator, since nothing starts a foreign program by itself.
std::vector<std::string> Launcher() {
#if defined(VESK_CHILD_EMULATOR)
  return {VESK_CHILD_EMULATOR};
#else
  return {};
#endif
}

// qemu-user tells of a guest that a signal ended, on the standard error that
// it shares with the guest: the last line is then the emulator's own.
void Drop_Launcher_Report([[maybe_unused]] bool signalled, [[maybe_unused]] std::string& err) {
#if defined(VESK_CHILD_EMULATOR)
  const std::size_t at = err.rfind("qemu: uncaught target signal ");
  if (signalled && at != std::string::npos && (at == 0 || err[at - 1] == '\n') &&
      err.find('\n', at) == err.size() - 1) {
    err.erase(at);
  }
#endif
}

Child_Result Run(const std::string& path, const Child_Options& options,
                 Child_Supervisor* supervisor) {
  std::vector<std::string> arguments = Launcher();
  arguments.push_back(path);
  arguments.insert(arguments.end(), options.Arguments.begin(), options.Arguments.end());
  std::vector<std::string> environment = Child_Environment(options);
  std::vector<char*> argv, envp;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
  if (pipe2(err_pipe, O_CLOEXEC) != 0) Fail("pipe2");
  bool capture_out = options.Stdout == Output_Target::Pipe || options.Stderr_To_Stdout;
  if ((capture_out || options.Stdout == Output_Target::Broken_Pipe) &&
      pipe2(out_pipe, O_CLOEXEC) != 0) {
    Fail("pipe2");
  }
  if (options.Stdout == Output_Target::Broken_Pipe) {
    // No reader from the start, so the child's first write fails for certain.
    close(out_pipe[0]);
    out_pipe[0] = -1;
  }
  int full = -1;
  if ((options.Stdout == Output_Target::Dev_Full || options.Stderr_To_Dev_Full) &&
      (full = open("/dev/full", O_WRONLY | O_CLOEXEC)) < 0) {
    Fail("open /dev/full");
  }

  std::string file_path;
  int file = -1;
  if (options.Stdout == Output_Target::Regular_File) {
    char name[] = "/tmp/vesk-child-XXXXXX";
    if ((file = mkstemp(name)) < 0) Fail("mkstemp");
    file_path = name;
  }
  std::size_t prefilled = options.Signal_When_Blocked != 0 ? Fill_Pipe(out_pipe[1]) : 0;
  int input = -1;
  if (options.Stdin) {
    char name[] = "/tmp/vesk-input-XXXXXX";
    if ((input = mkstemp(name)) < 0) Fail("mkstemp");
    unlink(name);
    if (!options.Stdin->empty() && write(input, options.Stdin->data(), options.Stdin->size()) !=
                                       static_cast<ssize_t>(options.Stdin->size()))
      Fail("write");
    lseek(input, 0, SEEK_SET);
  }
  int reply_pipe[2] = {-1, -1};
  if (options.Reply && pipe2(reply_pipe, O_CLOEXEC) != 0) Fail("pipe2");

  pid_t pid = fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (options.File_Size_Limit) {
      rlimit size{*options.File_Size_Limit, *options.File_Size_Limit};
      setrlimit(RLIMIT_FSIZE, &size);
    }
    if (input >= 0) dup2(input, 0);
    if (reply_pipe[0] >= 0) dup2(reply_pipe[0], 0);
    int out_fd = options.Stdout == Output_Target::Dev_Full ? full : file >= 0 ? file : out_pipe[1];
    if (options.Stdout == Output_Target::Closed) {
      close(1);
    } else {
      dup2(out_fd, 1);
    }
    dup2(options.Stderr_To_Dev_Full ? full
         : options.Stderr_To_Stdout ? out_pipe[1]
                                    : err_pipe[1],
         2);
    if (supervisor != nullptr) supervisor->Before_Exec();
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (full >= 0) close(full);
  if (file >= 0) close(file);
  if (input >= 0) close(input);
  if (reply_pipe[0] >= 0) close(reply_pipe[0]);
  close(err_pipe[1]);
  if (out_pipe[1] >= 0) close(out_pipe[1]);

  Child_Result result;
  int out_read = capture_out ? out_pipe[0] : -1;
  if (!capture_out && out_pipe[0] >= 0) close(out_pipe[0]);
  if (options.Reply) {
    // Once it waits, whatever it has written is in the pipe.
    bool waited = Wait_Until_Blocked_In(pid, "pipe_read");
    result.Out_Before_Reply = result.Out = Read_Available(out_read);
    if (!options.Reply->empty() &&
        write(reply_pipe[1], options.Reply->data(), options.Reply->size()) !=
            static_cast<ssize_t>(options.Reply->size()))
      Fail("write");
    close(reply_pipe[1]);
    if (!waited) {
      kill(pid, SIGKILL);
      Wait_For_End(pid);
      throw std::runtime_error("the child never waited to read its standard input");
    }
  }
  if (options.Signal_When_Blocked != 0) {
    if (!Wait_Until_Blocked_In(pid, "pipe_write")) {
      kill(pid, SIGKILL);
      Wait_For_End(pid);
      throw std::runtime_error("the child never blocked writing to its standard output");
    }
    kill(pid, options.Signal_When_Blocked);
  }
  int status = 0;
  if (supervisor == nullptr) {
    Drain(out_read, result.Out, err_pipe[0], result.Err);
    status = Wait_For_End(pid);
  } else {
    // The supervisor may hold the child stopped at any point, so its output
    // is read alongside, never after.
    std::exception_ptr drain_failure;
    std::thread drain([&] {
      try {
        Drain(out_read, result.Out, err_pipe[0], result.Err);
      } catch (...) {
        drain_failure = std::current_exception();
      }
    });
    try {
      status = supervisor->Await(pid);
    } catch (...) {
      // The child may already be gone; either way it must end before its
      // output can.
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      drain.join();
      throw;
    }
    drain.join();
    if (drain_failure) std::rethrow_exception(drain_failure);
  }
  if (WIFEXITED(status)) {
    result.Exited = true;
    result.Status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.Signal = WTERMSIG(status);
  }
  Drop_Launcher_Report(!result.Exited, options.Stderr_To_Stdout ? result.Out : result.Err);
  result.Out.erase(0, prefilled);
  if (file >= 0) {
    result.Out = Read_File(file_path);
    unlink(file_path.c_str());
  }
  return result;
}

}  // namespace

Child_Result Run_Child(const std::string& path, const Child_Options& options) {
  return Run(path, options, nullptr);
}

Child_Result Run_Child(const std::string& path, const Child_Options& options,
                       Child_Supervisor& supervisor) {
  return Run(path, options, &supervisor);
}

}  // namespace vesk::test
