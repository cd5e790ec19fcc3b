// The program from its arguments to its exit status.
#pragma once

namespace run {

// Handles --help and --version, refuses any other argument, and otherwise makes the run.
// Returns the exit status (run/exit_status.h).
int ProgramMain(int argc, char** argv);

}  // namespace run
