// shutdown_program MODE: registers three shutdown actions a, b and c, each of
// which writes its letter to standard output. With MODE "message", b then
// raises USE_ERROR "b failed"; with "no-message", b raises USE_ERROR and a
// raises DATA_ERROR, both without a message; with "ok", nothing fails.
#include <string_view>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/channel.hpp>

#include "app/lifecycle.hpp"
#include "app/shutdown.hpp"

namespace {

std::string_view Mode;

class Letter final : public vesk::app::Shutdown_Action {
 public:
  explicit Letter(char letter) : letter_(letter) {}

  void Finalize() override {
    vesk::textio::Put(letter_);
    if (Mode == "message" && letter_ == 'b') vesk::Raise(vesk::Failure_Kind::USE_ERROR, "b failed");
    if (Mode == "no-message" && letter_ == 'b') vesk::Raise(vesk::Failure_Kind::USE_ERROR);
    if (Mode == "no-message" && letter_ == 'a') vesk::Raise(vesk::Failure_Kind::DATA_ERROR);
  }

 private:
  char letter_;
};

Letter A('a'), B('b'), C('c');

void Body() {
  vesk::app::Register_Shutdown_Action(A);
  vesk::app::Register_Shutdown_Action(B);
  vesk::app::Register_Shutdown_Action(C);
}

}  // namespace

int main(int argc, char** argv, char** envp) {
  if (argc < 2) return 2;
  Mode = argv[1];
  return vesk::app::Run(argc, argv, envp, Body);
}
