// The program's exit statuses. A run-time error, and a stop for an input file that cannot be
// opened, end with the DOS error number itself.
#pragma once

namespace run {

constexpr int kExitSuccess = 0;
constexpr int kExitUsage = 64;         // a command line the program does not take (EX_USAGE)
constexpr int kExitRefused = 65;       // the run would do what the operator ruled out (EX_DATAERR)
constexpr int kExitNoInput = 66;       // the board directory cannot be entered (EX_NOINPUT)
constexpr int kExitInterrupted = 255;  // Ctrl-Break

}  // namespace run
