// SPDX-License-Identifier: MIT
#include "run/program.h"

// Passes the arguments on; ProgramMain's result is the exit status.
int main(int argc, char** argv) { return run::ProgramMain(argc, argv); }
