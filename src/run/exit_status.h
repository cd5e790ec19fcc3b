// SPDX-License-Identifier: MIT
// The program's exit statuses. A run-time error, and a stop for an input file that cannot be
// opened, end with the DOS error number itself; a run that a signal asked to end, with 128 plus
// the signal's number, as a shell shows a process the signal ended.
#pragma once

namespace run {

constexpr int kExitSuccess = 0;
constexpr int kExitUsage = 64;         // a command line the program does not take (EX_USAGE)
// The run would do what the operator ruled out, or the clock shows a date the member file cannot
// hold (EX_DATAERR).
constexpr int kExitRefused = 65;
constexpr int kExitNoInput = 66;       // the board directory cannot be entered (EX_NOINPUT)
constexpr int kExitOsError = 71;       // a closed standard stream that cannot be filled (EX_OSERR)
constexpr int kExitIoError = 74;       // the preview's standard output cannot be written (EX_IOERR)
constexpr int kExitSignalBase = 128;   // plus the signal's number: SIGTERM 143, SIGHUP 129
constexpr int kExitInterrupted = 255;  // Ctrl-Break

}  // namespace run
