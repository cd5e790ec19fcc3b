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

ProcessResult RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                            const std::vector<EnvironmentChange>& changes) {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  const std::string slave_name = ptsname(master);
  int out_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    setsid();
    // The first terminal a session leader opens becomes its controlling terminal, and stays so
    // as standard error once that first descriptor is closed.
    int slave = open(slave_name.c_str(), O_RDWR);
    UseTerminalEnvironment(changes);
    ExecWithStreams(program, args, open("/dev/null", O_RDONLY), out_pipe[1], slave);
  }
  close(out_pipe[1]);
  ProcessResult result;
  ReadToEnds(out_pipe[0], master, &result);
  result.exit_status = WaitProcess(pid);
  return result;
}

}  // namespace testing_support
