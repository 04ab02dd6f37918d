// The run of the program: start-up, the body, the shutdown, the exit status.
#pragma once

namespace vesk::app {

// Runs `body` between the program's start-up and its shutdown and returns 0;
// a failure that nothing handles ends the process from here with status 1.
// main passes the report; test programs pass a body of their own.
int Run(int argc, char** argv, char** envp, void (*body)());

}  // namespace vesk::app
