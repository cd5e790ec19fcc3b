// SPDX-License-Identifier: MIT
#include "nightly/job_main.h"

// Hands the command line to JobMain and exits with its result.
int main(int argc, char** argv) { return nightly::JobMain(argc, argv); }
