// SPDX-License-Identifier: MIT
// The program from its arguments to its exit status.
#pragma once

namespace run {

// Reads the command line whole, refusing it before anything is touched when it is wrong, then
// does what it asks: the run, a preview, the board's paths, the help or the version.
// Returns the exit status (run/exit_status.h).
int ProgramMain(int argc, char** argv);

}  // namespace run
