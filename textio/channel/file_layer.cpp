#include "textio/channel/file_layer.hpp"

#include <sys/stat.h>

#include "runtime/global_lock.hpp"

namespace vesk::textio::detail {

namespace {
// The standard channels' records live for the whole run.
constinit Text_AFCB Standard_In_Record;
constinit Text_AFCB Standard_Out_Record;
constinit Text_AFCB Standard_Err_Record;
}  // namespace

constinit File_Type Standard_In{&Standard_In_Record};
constinit File_Type Standard_Out{&Standard_Out_Record};
constinit File_Type Standard_Err{&Standard_Err_Record};
constinit std::atomic<File_Type> Current_In{File_Type()};
constinit std::atomic<File_Type> Current_Out{File_Type()};
constinit std::atomic<File_Type> Current_Err{File_Type()};
constinit Text_AFCB* Open_Files = nullptr;
constinit Temp_File_Entry* Temp_Files = nullptr;

void Chain_File(Text_AFCB& File) {
  Global_Lock_Guard lock;
  File.Next = Open_Files;
  File.Prev = nullptr;
  if (Open_Files != nullptr) Open_Files->Prev = &File;
  Open_Files = &File;
}

// A stream whose buffering cannot be set would hold back or interleave what
// the channel promises to write as it goes: refused, not ignored.
void Make_Unbuffered(Text_AFCB& File) {
  if (std::setvbuf(File.Stream, nullptr, _IONBF, 0) != 0) Raise_At(Failure_Kind::USE_ERROR);
}

void Make_Line_Buffered(Text_AFCB& File, std::size_t Buffer_Size) {
  if (std::setvbuf(File.Stream, nullptr, _IOLBF, Buffer_Size) != 0)
    Raise_At(Failure_Kind::USE_ERROR);
}

void Make_Buffered(Text_AFCB& File, std::size_t Buffer_Size) {
  if (std::setvbuf(File.Stream, nullptr, _IOFBF, Buffer_Size) != 0)
    Raise_At(Failure_Kind::USE_ERROR);
}

bool Is_Regular_Stream(std::FILE* Stream) noexcept {
  struct stat status;
  return fstat(fileno(Stream), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace vesk::textio::detail
