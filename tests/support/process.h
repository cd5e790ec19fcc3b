// SPDX-License-Identifier: MIT
// Running a program under test as a process: its standard streams set up and read back, waiting
// for it with a time limit, the fake clock's environment for the shipped program, and the split
// of standard error into the console's log and the program's closing lines.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

using Bytes = std::string;

// Standard error of a run split in two: the console's plain log, and the closing lines the
// program writes after it, each beginning with "lapsekeeper: ".
Bytes ScreenOf(const Bytes& err);
Bytes LogLinesOf(const Bytes& err);

// A run's closing lines as its preview gives them: the first, which says how the run ended, says
// that a run would end so.
Bytes AsPreviewLines(const Bytes& run_lines);

struct ProcessResult {
  int exit_status = -1;  // the exit status, or 128 + signal
  Bytes out;             // standard output
  Bytes err;             // standard error
};

// In a child just forked: makes `in`, `out` and `err` its standard streams and runs `program`.
// Only those three go to it: descriptors inherited from whatever started the tests would upset
// the tests that count them. Exits with 127 when a stream is missing or the program cannot run.
[[noreturn]] void ExecWithStreams(const std::string& program, const std::vector<std::string>& args,
                                  int in, int out, int err);

// Reads `out_fd` and `err_fd` to their ends into `result`'s out and err, then closes both. An
// error counts as an end: a terminal reports one once its other side is closed.
void ReadToEnds(int out_fd, int err_fd, ProcessResult* result);

// Keeps what `program` wrote to its standard error until the test ends: a test that fails then
// prints it (the last part of each, for the last few programs), so that a failing end-to-end test
// shows what the program said. The runs below keep it themselves.
void KeepProgramError(const std::string& program, const Bytes& err);

// Runs `program` with `args` in the current directory, standard input empty, and waits.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args);

// RunProcess as the user `uid` with the group `gid` and no others, for a test run as root that
// needs the program to meet the system's refusals as a board's own user does.
ProcessResult RunProcessAs(unsigned uid, unsigned gid, const std::string& program,
                           const std::vector<std::string>& args);

// Starts `program` with `args` in the current directory, standard input empty, standard output
// and standard error going to the files `out_path` and `err_path` (created empty), and returns at
// once with its process id, so that a test can act on the run while it goes on.
int StartProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::string& out_path, const std::string& err_path);

// A run started to be signalled in its loop: its process id, the file whose removal lets it go
// on, and whether it got under way before the wait gave up.
struct PausedRun {
  int pid;
  std::string pause;
  bool under_way;
};

// Starts `program` with `args` in board directory `dir` (the current directory) and waits until
// it stops at its hundredth member write-back; a Windows build has no fault switch, and there it
// waits until the first record's notice shows the loop under way. A start under wine on a busy
// machine can take seconds.
PausedRun StartPausedInLoop(const std::string& program, std::vector<std::string> args,
                            const std::string& dir);

// Waits for a process from StartProcess (or any child); returns its exit status, or 128 + signal.
// For a process from StartProcess its standard error file, if still there, is kept
// (KeepProgramError).
int WaitProcess(int pid);

// Waits for the child `pid` to end and reaps it; returns its wait status. libfaketime keeps the
// state of a program it is loaded into in /dev/shm under the program's process id and removes it
// only at a normal exit: a program that a signal ended leaves it behind, and a later program under
// libfaketime given the same id then cannot start. It is removed here while the ended child still
// holds the id, so that no other process can have taken it; a program started by ExecWithStreams
// under libfaketime removes what another left under its own id.
int ReapChild(int pid);

// Points this process's standard error at descriptor `fd` for the object's lifetime, so that an
// in-process run sees the console the test chose (a file, a pseudo-terminal), not the runner's.
struct StderrTo {
  explicit StderrTo(int fd);
  ~StderrTo();
  StderrTo(const StderrTo&) = delete;
  StderrTo& operator=(const StderrTo&) = delete;

  int saved_fd = -1;
};

// How a process ended: by itself with a status, by a signal, or not within its time (then it
// was killed).
struct Ending {
  bool hung = false;
  int signal = 0;  // the signal that ended it, or 0
  int status = -1;
  Bytes out;
  Bytes err;
};

// Runs `program` with `args` in the current directory, standard input empty, and waits up to
// `seconds` for it to end by itself. Its output goes through the files out.txt and err.txt of
// the directory, which are removed afterwards.
Ending RunToEnd(const std::string& program, const std::vector<std::string>& args, int seconds);

// The environment entries that make the shipped program see `when` ("2026-12-22 10:00:00") as
// the time it starts at, through libfaketime, for /usr/bin/env to set before it runs it.
std::vector<std::string> FakeTimeEnvironment(const std::string& when);
bool FakeTimeUsable();

}  // namespace testing_support
