// SPDX-License-Identifier: MIT
#include "support/terminal_run.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>

namespace testing_support {

void UseTerminalEnvironment(const std::vector<EnvironmentChange>& changes) {
  setenv("TERM", "xterm", 1);
  unsetenv("NO_COLOR");
  for (const EnvironmentChange& change : changes) {
    if (change.value == nullptr) {
      unsetenv(change.name);
    } else {
      setenv(change.name, change.value, 1);
    }
  }
}

TerminalRun StartOnTerminal(const std::string& program, const std::vector<std::string>& args,
                            const std::vector<EnvironmentChange>& changes) {
  TerminalRun run;
  run.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (run.master < 0 || grantpt(run.master) != 0 || unlockpt(run.master) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  const std::string slave_name = ptsname(run.master);
  run.modes_before = TerminalModes(run);
  int out_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  run.pid = fork();
  if (run.pid < 0) throw std::runtime_error("fork failed");
  if (run.pid == 0) {
    setsid();
    // The first terminal a session leader opens becomes its controlling terminal, and stays so
    // as standard error once that first descriptor is closed.
    int slave = open(slave_name.c_str(), O_RDWR);
    UseTerminalEnvironment(changes);
    ExecWithStreams(program, args, open("/dev/null", O_RDONLY), out_pipe[1], slave);
  }
  close(out_pipe[1]);
  run.out = out_pipe[0];
  return run;
}

ProcessResult FinishOnTerminal(TerminalRun& run) {
  ProcessResult result;
  // The master stays open for the modes after the run; a copy of it is read to the end.
  ReadToEnds(run.out, dup(run.master), &result);
  result.exit_status = WaitProcess(run.pid);
  KeepProgramError("a run on a terminal", result.err);
  run.out = -1;
  return result;
}

std::string TerminalModes(const TerminalRun& run) {
  // On the master side, a terminal's modes are those of its slave side, whether or not the run
  // still has it open.
  int out_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ExecWithStreams("/bin/stty", {"-g"}, run.master, out_pipe[1], open("/dev/null", O_WRONLY));
  }
  close(out_pipe[1]);
  ProcessResult result;
  ReadToEnds(out_pipe[0], open("/dev/null", O_RDONLY), &result);
  if (WaitProcess(pid) != 0) throw std::runtime_error("stty -g failed");
  return result.out;
}

ProcessResult RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                            const std::vector<EnvironmentChange>& changes) {
  TerminalRun run = StartOnTerminal(program, args, changes);
  ProcessResult result = FinishOnTerminal(run);
  close(run.master);
  return result;
}

}  // namespace testing_support
