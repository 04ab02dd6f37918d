/*
 * Has Run call Report as its body; Run's result becomes the exit status.
 */
#include "app/lifecycle.hpp"
#include "app/report.hpp"

int main(int argc, char** argv, char** envp) {
  return vesk::app::Run(argc, argv, envp, vesk::app::Report);
}
