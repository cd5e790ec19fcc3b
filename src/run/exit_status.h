// SPDX-License-Identifier: MIT
// The program's exit statuses. A run-time error, and a stop for an input file that cannot be
// opened, end with the DOS error number itself; a run that a signal asked to end, with 128 plus
// the signal's number, as a shell shows a process the signal ended.
#pragma once

#include "base/status.h"

namespace run {

constexpr int kExitSuccess = 0;
constexpr int kExitUsage = 64;  // a command line the program does not take (EX_USAGE)
// The run would do what the operator ruled out, or the clock shows a date the member file cannot
// hold (EX_DATAERR).
constexpr int kExitRefused = 65;
constexpr int kExitNoInput = 66;  // the board directory cannot be entered (EX_NOINPUT)
constexpr int kExitOsError = 71;  // a closed standard stream that cannot be filled (EX_OSERR)
// The preview's standard output cannot be written, or the member file was replaced under the run,
// whose writes then went to a file that is no longer it (EX_IOERR).
constexpr int kExitIoError = 74;
constexpr int kExitSignalBase = 128;   // plus the signal's number: SIGTERM 143, SIGHUP 129
constexpr int kExitInterrupted = 255;  // Ctrl-Break

// The exit status a run, a preview or another pass that ended with `status` ends the program
// with. It only computes: what an ending shows is written by the callers.
int ExitStatus(const base::Status& status);

}  // namespace run
