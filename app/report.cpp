#include "app/report.hpp"

namespace vesk::app {
void Report() {}
}  // namespace vesk::app
