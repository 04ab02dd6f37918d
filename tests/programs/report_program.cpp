// report_program [SETTING=VALUE ...] [probe]: the report on the program's own
// start-up and shutdown, after changing the formatter settings named
// (width, base, fore, aft, exp). With "probe", a "|" goes to standard error
// when the report has returned, before the shutdown.
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vesk/textio/integer_fields.hpp>
#include <vesk/textio/real_fields.hpp>

#include "app/lifecycle.hpp"
#include "app/report.hpp"

namespace {

bool Probe = false;

void Body() {
  vesk::app::Report();
  if (Probe) std::fputc('|', stderr);
}

}  // namespace

int main(int argc, char** argv, char** envp) {
  namespace t = vesk::textio;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::size_t eq = arg.find('=');
    int value = eq == std::string_view::npos ? 0 : std::atoi(argv[i] + eq + 1);
    std::string_view name = arg.substr(0, eq);
    if (name == "probe")
      Probe = true;
    else if (name == "width")
      t::Default_Width = value;
    else if (name == "base")
      t::Default_Base = value;
    else if (name == "fore")
      t::Default_Fore = value;
    else if (name == "aft")
      t::Default_Aft = value;
    else if (name == "exp")
      t::Default_Exp = value;
    else
      return 2;
  }
  return vesk::app::Run(argc, argv, envp, Body);
}
