// The file system of Windows, through the C runtime's descriptors. A name goes
// to _open() as it is: no shell, no expansion.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "textio/channel/platform/file_system.hpp"

namespace vesk::textio::detail {

namespace {

int Access_Flags(File_Mode Mode) noexcept {
  // Binary mode: the channel stores a line mark as 13 10 itself (the C
  // runtime's text mode would end the file at a byte 26). Not inherited by
  // child processes.
  constexpr int Always = _O_BINARY | _O_NOINHERIT;
  switch (Mode) {
    case File_Mode::IN_FILE:
      return _O_RDONLY | Always;
    case File_Mode::APPEND_FILE:
      return _O_WRONLY | _O_APPEND | Always;
    default:
      return _O_WRONLY | Always;
  }
}

bool Is_Directory_Named(const char* Name) noexcept {
  DWORD attributes = GetFileAttributesA(Name);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

File_Problem Problem_Of(int Error, const char* Name) noexcept {
  switch (Error) {
    case ENOENT:
      return File_Problem::NOT_FOUND;
    case EEXIST:
      return File_Problem::EXISTS;
    case EACCES:
      // The C runtime refuses a directory as it refuses a file it may not open.
      if (!Is_Directory_Named(Name)) return File_Problem::NOT_PERMITTED;
      errno = EISDIR;
      return File_Problem::IS_DIRECTORY;
    case ENAMETOOLONG:
      return File_Problem::NAME_TOO_LONG;
    default:
      return File_Problem::OTHER;
  }
}

// The file index, which tells a file from another on its volume.
File_Identity Identity_Of(int Descriptor) noexcept {
  auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(Descriptor));
  BY_HANDLE_FILE_INFORMATION information;
  if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &information))
    return {};
  return {information.dwVolumeSerialNumber,
          (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow, true};
}

File_Problem Open_Checked(const char* Name, int Flags, int& Descriptor,
                          File_Facts& Facts) noexcept {
  int fd = _open(Name, Flags, _S_IREAD | _S_IWRITE);
  if (fd < 0) return Problem_Of(errno, Name);
  struct _stat64 status;
  bool known = _fstat64(fd, &status) == 0;
  if (known && (status.st_mode & _S_IFDIR) != 0) {
    _close(fd);
    errno = EISDIR;
    return File_Problem::IS_DIRECTORY;
  }
  Facts = {Identity_Of(fd), known && (status.st_mode & _S_IFREG) != 0};
  Descriptor = fd;
  return File_Problem::NONE;
}

}  // namespace

File_Problem Open_Existing(const char* Name, File_Mode Mode, int& Descriptor,
                           File_Facts& Facts) noexcept {
  return Open_Checked(Name, Access_Flags(Mode), Descriptor, Facts);
}

// A stream over a descriptor is made here as quickly.
File_Problem Open_For_Reading(const char*, const char*, std::FILE*& Stream, File_Facts&) noexcept {
  Stream = nullptr;
  return File_Problem::NONE;
}

File_Problem Create_New(const char* Name, File_Mode Mode, int& Descriptor,
                        File_Facts& Facts) noexcept {
  return Open_Checked(Name, Access_Flags(Mode) | _O_CREAT | _O_EXCL, Descriptor, Facts);
}

// A stream over a descriptor is made here as quickly.
File_Problem Create_Stream(const char*, std::FILE*& Stream, File_Facts&) noexcept {
  Stream = nullptr;
  return File_Problem::NONE;
}

// The file index needs an open file: the file is opened to learn it.
bool Look_Up(const char*, File_Problem&, File_Facts&) noexcept {
  return false;
}

File_Problem Open_Emptied(const char* Name, int& Descriptor) noexcept {
  int fd = _open(Name, Access_Flags(File_Mode::OUT_FILE) | _O_TRUNC);
  if (fd < 0) return Problem_Of(errno, Name);
  Descriptor = fd;
  return File_Problem::NONE;
}

File_Problem Create_Temporary(File_Mode Mode, char* Name, std::size_t Size, int& Descriptor,
                              File_Facts& Facts) noexcept {
  char folder[MAX_PATH + 1];
  DWORD length = GetTempPathA(sizeof folder, folder);
  if (length == 0 || length > sizeof folder || Size < MAX_PATH) {
    Name[0] = '\0';
    errno = ENAMETOOLONG;
    return File_Problem::OTHER;
  }
  // GetTempFileName makes the file itself (CREATE_NEW) under a name that no
  // other file had, so the name is ours before it is opened.
  if (GetTempFileNameA(folder, "vsk", 0, Name) == 0) {
    std::strncpy(Name, folder, Size - 1);
    Name[Size - 1] = '\0';
    errno = EACCES;
    return File_Problem::NOT_PERMITTED;
  }
  File_Problem problem = Open_Existing(Name, Mode, Descriptor, Facts);
  if (problem != File_Problem::NONE) {
    const int error = errno;
    DeleteFileA(Name);
    errno = error;
  }
  return problem;
}

bool Absolute_Name(const char* Name, char* Full, std::size_t Size) noexcept {
  return _fullpath(Full, Name, Size) != nullptr;
}

bool Resolved_Name(const char*, char*, std::size_t) noexcept {
  return false;
}

std::FILE* Stream_Over(int Descriptor, File_Mode Mode) noexcept {
  const char* mode = Mode == File_Mode::IN_FILE       ? "rb"
                     : Mode == File_Mode::APPEND_FILE ? "ab"
                                                      : "wb";
  return _fdopen(Descriptor, mode);
}

void Close_Descriptor(int Descriptor) noexcept {
  _close(Descriptor);
}

bool Empty_File(std::FILE* Stream) noexcept {
  return _chsize_s(_fileno(Stream), 0) == 0;
}

bool Remove_File(const char* Name) noexcept {
  return _unlink(Name) == 0;
}

// The C runtime's line buffering is full buffering.
bool Flush_Ended_Line(std::FILE* Stream) noexcept {
  return std::fflush(Stream) == 0;
}

bool Is_Terminal(std::FILE* Stream) noexcept {
  return _isatty(_fileno(Stream)) != 0;
}

}  // namespace vesk::textio::detail
