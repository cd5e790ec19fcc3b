// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/child_process.h"

namespace platform::child {
namespace {

// What the handler shares with the job: a signal handler can reach nothing else.
std::atomic<pid_t> running{0};
// The last signal that came with no child running, 0 for none; a later one replaces it.
std::atomic<int> pending{0};

// Runs as a signal handler, so it keeps to the atomics and kill, which is safe there.
void PassOn(int signal) {
  const pid_t pid = running.load();
  if (pid > 0) {
    kill(pid, signal);
  } else {
    pending.store(signal);
  }
}

constexpr int kPassed[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void PassSignalsOn() {
  struct sigaction action {};
  action.sa_handler = PassOn;
  sigemptyset(&action.sa_mask);
  // Without SA_RESTART a signal interrupts blocking calls, hence the EINTR loops in Run and Wait.
  for (int signal : kPassed) sigaction(signal, &action, nullptr);
}

int Run(const Start& start, int64_t* pid) {
  std::vector<char*> argv;
  // Built before the fork, since the child must not allocate; the pointers reach into `start`.
  for (const std::string& word : start.arguments) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  // The exec's failure reaches the job through a pipe closed on a successful exec.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return errno;
  const pid_t child = fork();
  if (child < 0) {
    const int error = errno;
    close(report[0]);
    close(report[1]);
    return error;
  }
  if (child == 0) {
    // Only calls that are safe after fork from here on.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int signal : kPassed) sigaction(signal, &standard, nullptr);
    sigaction(SIGQUIT, &standard, nullptr);
    // An ignored signal stays ignored across an exec, and so does the mask cleared below.
    sigaction(SIGPIPE, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    umask(static_cast<mode_t>(start.umask));
    int failed = 0;
    if (start.standard_output >= 0 && dup2(start.standard_output, 1) < 0) failed = errno;
    if (failed == 0 && start.standard_error >= 0 && dup2(start.standard_error, 2) < 0) {
      failed = errno;
    }
    for (int fd : start.kept) {
      if (failed == 0 && fcntl(fd, F_SETFD, 0) != 0) failed = errno;
    }
    if (failed == 0) {
      execvp(argv[0], argv.data());
      failed = errno;
    }
    ssize_t written = write(report[1], &failed, sizeof failed);
    (void)written;
    _exit(127);
  }
  // While the job held this end open, the read below would never see the end of the pipe.
  close(report[1]);
  int error = 0;
  ssize_t got;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  // A whole int is the child's errno; an exec that succeeded closes the pipe and gives 0 bytes.
  // The failed child is reaped here, as the caller gets no pid to wait for.
  if (got == static_cast<ssize_t>(sizeof error)) {
    waitpid(child, nullptr, 0);
    return error;
  }
  // Stored before `pending` is emptied, so a signal arriving between the two goes straight to the
  // child.
  running.store(child);
  // A signal that came while the run was being started is passed on now.
  if (const int signal = pending.exchange(0); signal != 0) kill(child, signal);
  *pid = child;
  return 0;
}

int Wait(int64_t pid) {
  int status = 0;
  pid_t ended;
  do {
    ended = waitpid(static_cast<pid_t>(pid), &status, 0);
  } while (ended < 0 && errno == EINTR);
  // The reaped pid may be reused, so later signals must not go to it; they wait in `pending` for
  // the next child.
  running.store(0);
  if (ended < 0) return 127;
  // SIGTERM, 15, gives 143.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

bool IsProgram(const std::string& path) {
  struct stat info {};
  // Directories carry execute bits too, so the file type is tested as well.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string OwnDirectory() {
  char path[PATH_MAX];
  // readlink adds no terminating null, so the length bounds the string. "/opt/job" gives "/opt",
  // "/job" gives "/".
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  const std::string whole(path, static_cast<size_t>(length));
  const size_t slash = whole.rfind('/');
  return slash == std::string::npos ? "" : whole.substr(0, slash == 0 ? 1 : slash);
}

uint32_t SetMask(uint32_t mask) { return umask(static_cast<mode_t>(mask)); }

}  // namespace platform::child
