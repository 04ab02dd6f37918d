// files_program MODE FOLDER: on the program's own start-up and shutdown,
// writes a report to FOLDER/report.txt (fully buffered, its last line left
// unfinished) and a line to a temporary file, then
//   return     returns
//   fail       raises USE_ERROR "stop", which nothing handles
//   owner      also leaves, in an Owned_File, a channel on FOLDER/full whose
//              close fails (FOLDER/full is a device that refuses writes)
//   standard   also writes three lines to standard output made fully buffered
//   static-owner  also leaves FOLDER/owned.txt, its last line unfinished, in a
//              static Owned_File, which outlives the shutdown
//   close-failure  also leaves open the newest channel, on /dev/full
//              unbuffered, whose final line mark the shutdown cannot write
#include <string>
#include <string_view>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio.hpp>

#include "app/lifecycle.hpp"

namespace {

namespace t = vesk::textio;

std::string_view Mode;
std::string Folder;
t::Owned_File Static_Owner;

void Body() {
  t::File_Type report, temporary;
  t::Create(report, t::File_Mode::OUT_FILE, Folder + "/report.txt");
  t::Put(report, 4251);
  t::New_Line(report);
  t::Put(report, 4251, 10, 16);
  t::New_Line(report);
  t::Put_Line(report, "dog");
  t::Put(report, 2.124F, 3, 2, 0);
  t::Put(report, 2.124F);
  t::Create(temporary);
  t::Put_Line(temporary, "scratch");

  if (Mode == "fail") vesk::Raise(vesk::Failure_Kind::USE_ERROR, "stop");
  if (Mode == "owner") {
    t::Owned_File full(t::File_Mode::APPEND_FILE, Folder + "/full");
    t::Put(full, "x");
  }
  if (Mode == "static-owner") {
    Static_Owner = t::Owned_File::Created(t::File_Mode::OUT_FILE, Folder + "/owned.txt");
    t::Put_Line(Static_Owner, "total:");
    t::Put(Static_Owner, 4251);
  }
  if (Mode == "close-failure") {
    t::File_Type full;
    t::Open(full, t::File_Mode::OUT_FILE, "/dev/full", "buffering=none");
  }
  if (Mode == "standard") {
    t::Set_Buffering(t::Standard_Output(), t::Buffering::FULL);
    t::Put_Line("one");
    t::Put_Line("two");
    t::Put("three");
  }
}

}  // namespace

int main(int argc, char** argv, char** envp) {
  if (argc < 3) return 2;
  Mode = argv[1];
  Folder = argv[2];
  return vesk::app::Run(argc, argv, envp, Body);
}
