// SPDX-License-Identifier: MIT
// lknightly, the file work of the nightly job lapsekeeper-nightly, one command a step; the job's
// shell script orders the steps and runs the program between them.
#pragma once

namespace nightly {

// Runs the command the arguments name; returns the exit status.
int ToolMain(int argc, char** argv);

}  // namespace nightly
