// The file system under the named channels: opening and creating files by
// name, temporary files, full names and removal. One definition per platform,
// in file_system_*.cpp. Nothing here raises or allocates; what went wrong
// comes back as a File_Problem for the caller to report, with errno set to
// the system's error number for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vesk/textio/types.hpp>

namespace vesk::textio::detail {

enum class File_Problem : std::uint8_t {
  NONE,
  NOT_FOUND,
  EXISTS,
  IS_DIRECTORY,
  NOT_A_DIRECTORY,
  NOT_PERMITTED,
  NAME_TOO_LONG,
  OTHER,
};

// The longest name kept, its final NUL included.
inline constexpr std::size_t Max_File_Name = 4096;

// What tells one file from another however it is named: the device and the
// inode on POSIX, the volume serial number and the file index on Windows.
// Known is false where the system cannot tell; such a file is the same as no
// other.
struct File_Identity {
  std::uint64_t Volume = 0;
  std::uint64_t Index = 0;
  bool Known = false;
};

inline bool Same_File(const File_Identity& A, const File_Identity& B) noexcept {
  return A.Known && B.Known && A.Index == B.Index && A.Volume == B.Volume;
}

// What the opens below learn of the file from the one status query they make.
struct File_Facts {
  File_Identity Identity;
  bool Is_Regular = false;
};

// A descriptor of the file of this name, opened for Mode (IN_FILE, OUT_FILE
// or APPEND_FILE) without creating or truncating it. A directory is refused.
File_Problem Open_Existing(const char* Name, File_Mode Mode, int& Descriptor,
                           File_Facts& Facts) noexcept;
// A stream for reading the file of this name (its absolute name Full, or the
// name again when there is none), opened and made in one step where the
// system allows, so that nothing more is asked of it; the file as
// Open_Existing opens it. Stream is null, with NONE, where it does not: the
// caller then opens a descriptor and puts a stream over it.
File_Problem Open_For_Reading(const char* Name, const char* Full, std::FILE*& Stream,
                              File_Facts& Facts) noexcept;
// A new file of this name, made with the usual permissions under the umask;
// EXISTS when there is one already.
File_Problem Create_New(const char* Name, File_Mode Mode, int& Descriptor,
                        File_Facts& Facts) noexcept;
// A stream writing to a new file of this name, the file made and the stream
// opened in one step where the system allows; the file as Create_New makes
// it. Stream is null, with NONE, where it does not: the caller then makes the
// file with Create_New.
File_Problem Create_Stream(const char* Name, std::FILE*& Stream, File_Facts& Facts) noexcept;

// What the system tells of the file of this name without opening it, its
// links followed: its facts (Problem NONE), NOT_FOUND when there is none, or
// IS_DIRECTORY. False where it cannot tell so (Windows: the identity needs an
// open file), or when asking failed otherwise: opening the file then tells
// what is wrong.
bool Look_Up(const char* Name, File_Problem& Problem, File_Facts& Facts) noexcept;
// A descriptor writing to the existing file of this name, which the open
// empties: for a regular file that Look_Up found, once nothing stands in the
// way of emptying it. Never creates the file.
File_Problem Open_Emptied(const char* Name, int& Descriptor) noexcept;
// A new file of a name no other process can have taken, in the system's
// folder for temporary files; its name (Size bytes at most) goes to Name,
// also when that fails.
File_Problem Create_Temporary(File_Mode Mode, char* Name, std::size_t Size, int& Descriptor,
                              File_Facts& Facts) noexcept;
// The name of a file just opened, made absolute (in Size bytes at most), so
// that it still names the file after the program changes its folder; false
// when the current folder cannot be named (it was removed). On POSIX the
// current folder is put before a relative name and nothing is resolved: see
// Resolved_Name.
bool Absolute_Name(const char* Name, char* Full, std::size_t Size) noexcept;
// An absolute name with its folders resolved (links, "." and ".."), in Size
// bytes at most, its last component kept as given, so that a symbolic link is
// named, not its target; false when the folders cannot be resolved, or need
// not be (Windows: Absolute_Name has made the full name).
bool Resolved_Name(const char* Full, char* Resolved, std::size_t Size) noexcept;

// A stream for Mode over the descriptor, which it then owns; null on failure,
// when the descriptor is still the caller's to close.
std::FILE* Stream_Over(int Descriptor, File_Mode Mode) noexcept;
void Close_Descriptor(int Descriptor) noexcept;
// Empties the regular file under a stream in which nothing was written yet.
bool Empty_File(std::FILE* Stream) noexcept;
bool Remove_File(const char* Name) noexcept;

// Where the C library has no line buffering of its own (it takes it for full
// buffering), the channel flushes after each line it ends; elsewhere nothing.
bool Flush_Ended_Line(std::FILE* Stream) noexcept;

// Whether the stream's descriptor is a terminal (a console on Windows).
bool Is_Terminal(std::FILE* Stream) noexcept;

}  // namespace vesk::textio::detail
