#pragma once

namespace vesk::app {

// The demonstration: nine lines on the current output, the last one left
// open for the shutdown to end.
void Report();

}  // namespace vesk::app
