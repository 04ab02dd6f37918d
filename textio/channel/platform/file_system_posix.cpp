// The file system of POSIX systems. A name goes to open() as it is: no shell,
// no expansion.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "textio/channel/platform/file_system.hpp"

namespace vesk::textio::detail {

namespace {

int Access_Flags(File_Mode Mode) noexcept {
  // Not inherited by programs the user starts, and never a controlling
  // terminal.
  constexpr int Always = O_CLOEXEC | O_NOCTTY;
  switch (Mode) {
    case File_Mode::IN_FILE:
      return O_RDONLY | Always;
    case File_Mode::APPEND_FILE:
      return O_WRONLY | O_APPEND | Always;
    default:
      return O_WRONLY | Always;
  }
}

File_Problem Problem_Of(int Error) noexcept {
  switch (Error) {
    case ENOENT:
      return File_Problem::NOT_FOUND;
    case EEXIST:
      return File_Problem::EXISTS;
    case EISDIR:
      return File_Problem::IS_DIRECTORY;
    case ENOTDIR:
      return File_Problem::NOT_A_DIRECTORY;
    case EACCES:
    case EPERM:
    case EROFS:
      return File_Problem::NOT_PERMITTED;
    case ENAMETOOLONG:
      return File_Problem::NAME_TOO_LONG;
    default:
      return File_Problem::OTHER;
  }
}

File_Facts Facts_Of(const struct stat& Status) noexcept {
  return {
      {static_cast<std::uint64_t>(Status.st_dev), static_cast<std::uint64_t>(Status.st_ino), true},
      S_ISREG(Status.st_mode)};
}

// One status query tells the identity, a regular file, and a directory,
// which opens for reading but is still no file of text: false for that.
bool Checked(int Descriptor, File_Facts& Facts) noexcept {
  struct stat status;
  if (fstat(Descriptor, &status) != 0) {
    Facts = {};
  } else if (S_ISDIR(status.st_mode)) {
    return false;
  } else {
    Facts = Facts_Of(status);
  }
  return true;
}

// open() and fopen(), asked again when a signal interrupts them.
int Open_Descriptor(const char* Name, int Flags) noexcept {
  int fd;
  do {
    fd = open(Name, Flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::FILE* Open_Stream(const char* Name, const char* Mode) noexcept {
  std::FILE* stream;
  do {
    stream = std::fopen(Name, Mode);
  } while (stream == nullptr && errno == EINTR);
  return stream;
}

File_Problem Open_Checked(const char* Name, int Flags, int& Descriptor,
                          File_Facts& Facts) noexcept {
  const int fd = Open_Descriptor(Name, Flags);
  if (fd < 0) return Problem_Of(errno);
  if (!Checked(fd, Facts)) {
    close(fd);
    errno = EISDIR;
    return File_Problem::IS_DIRECTORY;
  }
  Descriptor = fd;
  return File_Problem::NONE;
}

}  // namespace

File_Problem Open_Existing(const char* Name, File_Mode Mode, int& Descriptor,
                           File_Facts& Facts) noexcept {
  return Open_Checked(Name, Access_Flags(Mode), Descriptor, Facts);
}

File_Problem Open_For_Reading(const char* Name, const char* Full, std::FILE*& Stream,
                              File_Facts& Facts) noexcept {
  Stream = nullptr;
  // fopen asks for no O_NOCTTY: a terminal, named under /dev, takes the road
  // of open(), which does.
  if (std::strncmp(Full, "/dev/", 5) == 0) return File_Problem::NONE;
  // "e": not inherited by programs the user starts.
  std::FILE* const stream = Open_Stream(Name, "re");
  if (stream == nullptr) {
    // No room for the stream: told as open() and fdopen() tell it.
    return errno == ENOMEM ? File_Problem::NONE : Problem_Of(errno);
  }
  if (!Checked(fileno(stream), Facts)) {
    std::fclose(stream);
    errno = EISDIR;
    return File_Problem::IS_DIRECTORY;
  }
  Stream = stream;
  return File_Problem::NONE;
}

File_Problem Create_New(const char* Name, File_Mode Mode, int& Descriptor,
                        File_Facts& Facts) noexcept {
  return Open_Checked(Name, Access_Flags(Mode) | O_CREAT | O_EXCL, Descriptor, Facts);
}

File_Problem Create_Stream(const char* Name, std::FILE*& Stream, File_Facts& Facts) noexcept {
  Stream = nullptr;
  // "x": made here or not at all. A file just made is no terminal: fopen's
  // want of O_NOCTTY does not matter.
  std::FILE* const stream = Open_Stream(Name, "wxe");
  if (stream == nullptr) return errno == ENOMEM ? File_Problem::NONE : Problem_Of(errno);
  // Nor a folder: only the identity is asked for.
  Checked(fileno(stream), Facts);
  Stream = stream;
  return File_Problem::NONE;
}

bool Look_Up(const char* Name, File_Problem& Problem, File_Facts& Facts) noexcept {
  struct stat status;
  if (stat(Name, &status) != 0) {
    if (errno != ENOENT) return false;
    Problem = File_Problem::NOT_FOUND;
  } else if (S_ISDIR(status.st_mode)) {
    errno = EISDIR;
    Problem = File_Problem::IS_DIRECTORY;
  } else {
    Facts = Facts_Of(status);
    Problem = File_Problem::NONE;
  }
  return true;
}

File_Problem Open_Emptied(const char* Name, int& Descriptor) noexcept {
  const int fd = Open_Descriptor(Name, Access_Flags(File_Mode::OUT_FILE) | O_TRUNC);
  if (fd < 0) return Problem_Of(errno);
  Descriptor = fd;
  return File_Problem::NONE;
}

File_Problem Create_Temporary(File_Mode Mode, char* Name, std::size_t Size, int& Descriptor,
                              File_Facts& Facts) noexcept {
  const char* folder = std::getenv("TMPDIR");
  if (folder == nullptr || *folder == '\0') folder = "/tmp";
  constexpr const char* Pattern = "/vesk-XXXXXX";
  std::size_t folder_length = std::strlen(folder);
  if (folder_length + std::strlen(Pattern) + 1 > Size) {
    std::memcpy(Name, folder, Size - 1);
    Name[Size - 1] = '\0';
    errno = ENAMETOOLONG;
    return File_Problem::NAME_TOO_LONG;
  }
  std::memcpy(Name, folder, folder_length);
  std::strcpy(Name + folder_length, Pattern);
  // mkstemp makes the file itself, readable and writable by its owner only,
  // under a name nobody else holds.
  int fd = mkostemp(Name, O_CLOEXEC);
  if (fd < 0) return Problem_Of(errno);
  if (Mode == File_Mode::APPEND_FILE) fcntl(fd, F_SETFL, O_APPEND);
  struct stat status;
  Facts = fstat(fd, &status) == 0 ? Facts_Of(status) : File_Facts{};
  Descriptor = fd;
  return File_Problem::NONE;
}

bool Absolute_Name(const char* Name, char* Full, std::size_t Size) noexcept {
  std::size_t length = std::strlen(Name);
  if (Name[0] == '/') {
    if (length + 1 > Size) return false;
    std::memcpy(Full, Name, length + 1);
    return true;
  }
  // The folders are left for Resolved_Name: resolving them here would cost a
  // look at each of them at every open.
  if (getcwd(Full, Size) == nullptr) return false;
  std::size_t folder_length = std::strlen(Full);
  bool separator = Full[folder_length - 1] != '/';
  if (folder_length + separator + length + 1 > Size) return false;
  if (separator) Full[folder_length++] = '/';
  std::memcpy(Full + folder_length, Name, length + 1);
  return true;
}

bool Resolved_Name(const char* Full, char* Resolved, std::size_t Size) noexcept {
  const char* slash = std::strrchr(Full, '/');
  if (slash == nullptr) return false;
  const char* last = slash + 1;
  char resolved[PATH_MAX];
  if (*last == '\0' || std::strcmp(last, ".") == 0 || std::strcmp(last, "..") == 0) {
    // No component of its own to keep: the name is a folder's.
    if (realpath(Full, resolved) == nullptr) return false;
    last = "";
  } else {
    // Only the folders are resolved: resolving the last component too would
    // name a link's target, which Delete would then remove.
    char folder[PATH_MAX];
    std::size_t folder_length = slash == Full ? 1 : static_cast<std::size_t>(slash - Full);
    if (folder_length + 1 > sizeof folder) return false;
    std::memcpy(folder, Full, folder_length);
    folder[folder_length] = '\0';
    if (realpath(folder, resolved) == nullptr) return false;
  }
  std::size_t length = std::strlen(resolved);
  bool separator = *last != '\0' && resolved[length - 1] != '/';
  std::size_t last_length = std::strlen(last);
  if (length + separator + last_length + 1 > Size) return false;
  std::memcpy(Resolved, resolved, length);
  if (separator) Resolved[length++] = '/';
  std::memcpy(Resolved + length, last, last_length + 1);
  return true;
}

std::FILE* Stream_Over(int Descriptor, File_Mode Mode) noexcept {
  const char* mode = Mode == File_Mode::IN_FILE ? "r" : Mode == File_Mode::APPEND_FILE ? "a" : "w";
  return fdopen(Descriptor, mode);
}

void Close_Descriptor(int Descriptor) noexcept {
  close(Descriptor);
}

bool Empty_File(std::FILE* Stream) noexcept {
  return ftruncate(fileno(Stream), 0) == 0;
}

bool Remove_File(const char* Name) noexcept {
  return unlink(Name) == 0;
}

bool Flush_Ended_Line(std::FILE*) noexcept {
  return true;
}

bool Is_Terminal(std::FILE* Stream) noexcept {
  return isatty(fileno(Stream)) == 1;
}

}  // namespace vesk::textio::detail
