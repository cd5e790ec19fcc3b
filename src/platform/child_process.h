// SPDX-License-Identifier: MIT
// The nightly job's run as a child process (POSIX only): started with its own standard streams,
// file creation mask and inherited descriptors, and waited for with the signals a stop sends the
// job passed on to it, so that the run ends as it ends on Ctrl-Break and the job still keeps its
// copies and its log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::child {

struct Start {
  // argv[0] is the program: a path, or a name looked up on PATH.
  std::vector<std::string> arguments;
  int standard_output = -1;  // a descriptor, or -1 for the job's own
  int standard_error = -1;
  // Descriptors the run keeps open (their close-on-exec cleared in the child alone), such as the
  // job's lock, so that a run left going by a job that was killed still keeps another job out.
  std::vector<int> kept;
  uint32_t umask = 022;
};

// From now until the process ends, SIGINT, SIGTERM and SIGHUP no longer end the job: each is
// passed on to the child started after, or once started, to the one running.
void PassSignalsOn();

// Starts the child: SIGINT and SIGQUIT at their default (a job started in the background would
// have them ignored), every other signal's handling as the job's was before PassSignalsOn, and
// no signal blocked. 0 and `*pid`, or the errno of what failed (ENOENT for no such program).
int Run(const Start& start, int64_t* pid);

// Waits for the child to end, however many signals come meanwhile, and gives its ending as a
// shell gives it: the exit status, or 128 and the number of the signal that killed it.
int Wait(int64_t pid);

// True when `path` names a file the process may run.
bool IsProgram(const std::string& path);

// The directory that holds the running program itself, "" when the system cannot tell.
std::string OwnDirectory();

// The file creation mask; SetMask returns the one before.
uint32_t SetMask(uint32_t mask);

}  // namespace platform::child
