#pragma once

namespace vesk::app {
void Report();
}  // namespace vesk::app
