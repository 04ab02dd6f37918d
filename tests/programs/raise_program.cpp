// raise_program KIND MESSAGE [TEXT]: writes TEXT to standard output, then
// raises KIND (a failure kind's name) with MESSAGE, which nothing handles.
#include <string_view>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/channel.hpp>

#include "app/lifecycle.hpp"

namespace {

int Count;
char** Arguments;

vesk::Failure_Kind Kind_Named(std::string_view name) {
  using K = vesk::Failure_Kind;
  for (K kind : {K::CONSTRAINT_ERROR, K::PROGRAM_ERROR, K::STORAGE_ERROR, K::STATUS_ERROR,
                 K::MODE_ERROR, K::NAME_ERROR, K::USE_ERROR, K::DEVICE_ERROR, K::END_ERROR,
                 K::DATA_ERROR, K::LAYOUT_ERROR}) {
    std::string_view full = vesk::Full_Name(kind);
    if (full.substr(full.find_last_of('.') + 1) == name) return kind;
  }
  return K::PROGRAM_ERROR;
}

void Body() {
  if (Count > 3) vesk::textio::Put(std::string_view(Arguments[3]));
  vesk::Raise(Kind_Named(Arguments[1]), Arguments[2]);
}

}  // namespace

int main(int argc, char** argv, char** envp) {
  if (argc < 3) return 2;
  Count = argc;
  Arguments = argv;
  return vesk::app::Run(argc, argv, envp, Body);
}
