// SPDX-License-Identifier: MIT
#include "support/process.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

#include "support/board.h"

namespace testing_support {
namespace {

// The programs under test write code page 437 letters in their lines as the locale has them: they
// run in the C locale, whatever the machine's, unless a test sets LC_ALL to another. Under wine
// the locale is left alone: wine takes the command line's characters by it, and a Windows build
// asks its console instead.
const bool kInTheCLocale = [] { return kUnderWine || setenv("LC_ALL", "C", 1) == 0; }();

}  // namespace

namespace {

// Gives the offset of the first line that begins with the prefix; the prefix in the middle of a
// line does not count. Without such a line it is the length of `err`, which leaves the closing
// lines empty.
size_t LogLinesStart(const Bytes& err) {
  if (err.rfind("lapsekeeper: ", 0) == 0) return 0;
  size_t at = err.find("\nlapsekeeper: ");
  return at == std::string::npos ? err.size() : at + 1;
}

// Removes the state libfaketime keeps for the process `pid` (support/process.h, ReapChild).
void ForgetFakeTimeState(int pid) {
  const std::string id = std::to_string(pid);
  unlink(("/dev/shm/faketime_shm_" + id).c_str());
  unlink(("/dev/shm/sem.faketime_sem_" + id).c_str());
}

}  // namespace

Bytes ScreenOf(const Bytes& err) { return err.substr(0, LogLinesStart(err)); }
Bytes LogLinesOf(const Bytes& err) { return err.substr(LogLinesStart(err)); }

Bytes AsPreviewLines(const Bytes& run_lines) {
  const std::string prefix = "lapsekeeper: ";
  // Only the first line is reworded: "lapsekeeper: done" becomes "lapsekeeper: a run would end so:
  // done". Text that does not begin with the prefix comes back as it is.
  if (run_lines.rfind(prefix, 0) != 0) return run_lines;
  return prefix + "a run would end so: " + run_lines.substr(prefix.size());
}

void ExecWithStreams(const std::string& program, const std::vector<std::string>& args, int in,
                     int out, int err) {
  // Callers pass the result of open unchecked, so a failed one arrives here as -1. _exit leaves
  // without flushing the output buffers or running the exit handlers copied from the test runner.
  if (in < 0 || out < 0 || err < 0) _exit(127);
  // State libfaketime finds under this process's id is a dead program's: no other has the id.
  for (const std::string& arg : args) {
    // The entry is an argument when the program is started through /usr/bin/env. The id stays the
    // same through each exec, so clearing it here also serves the program that env runs.
    if (arg == std::string("LD_PRELOAD=") + LAPSEKEEPER_LIBFAKETIME) ForgetFakeTimeState(getpid());
  }
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  // Must follow the dup2 calls, as it closes the descriptors they copied from.
  close_range(3, ~0u, 0);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  // Reached only when execv failed, since a successful one does not return.
  _exit(127);
}

// Waits on both descriptors at once: reading one to its end first could leave the program blocked
// on the other once that pipe was full.
void ReadToEnds(int out_fd, int err_fd, ProcessResult* result) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  Bytes* sinks[2] = {&result->out, &result->err};
  int open_count = 2;
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      // poll skips a negative descriptor and leaves its revents 0, so a closed stream drops out. A
      // hang-up is reported without being asked for, and the read below then finds the end.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char chunk[4096];
      ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
      if (got <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      } else {
        sinks[i]->append(chunk, static_cast<size_t>(got));
      }
    }
  }
  // Closes what is still open when poll itself failed and ended the loop early.
  for (const pollfd& left : fds) {
    if (left.fd >= 0) close(left.fd);
  }
}

namespace {

struct KeptError {
  std::string program;
  // In g_kept_errors this is the text written; in g_started it is the path of the file that holds
  // it.
  Bytes err;
};
std::vector<KeptError> g_kept_errors;
// The processes StartProcess started and not yet waited for: the program and its error file.
std::map<int, KeptError> g_started;

constexpr size_t kKeptPrograms = 8;
// The "last 2 KiB" in the printed heading states this number and has to change with it.
constexpr size_t kKeptBytes = 2048;

// The program and its arguments, as a test's failure shows them.
std::string ProgramNamed(const std::string& program, const std::vector<std::string>& args) {
  std::string named = program;
  for (const std::string& arg : args) named += " " + arg;
  return named;
}

// `bytes` with control bytes but LF shown as \xNN, so that a terminal's drawing prints plainly.
std::string Printable(const Bytes& bytes) {
  std::string shown;
  for (char c : bytes) {
    // Unsigned, so that a byte of 0x80 or above is not sign-extended when it is formatted: ESC
    // prints as \x1B and 0xFF as \xFF.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n' || (byte >= 0x20 && byte < 0x7F)) {
      shown += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      shown += hex;
    }
  }
  return shown;
}

// Prints the kept standard errors of a test that failed; forgets them at every test's start.
class ProgramErrorPrinter : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    g_kept_errors.clear();
    g_started.clear();
  }
  void OnTestEnd(const ::testing::TestInfo& info) override {
    if (info.result() != nullptr && info.result()->Failed()) {
      for (const KeptError& kept : g_kept_errors) {
        const bool cut = kept.err.size() > kKeptBytes;
        std::printf(
            "[ stderr   ] %s%s:\n%s\n", kept.program.c_str(), cut ? " (its last 2 KiB)" : "",
            Printable(cut ? kept.err.substr(kept.err.size() - kKeptBytes) : kept.err).c_str());
      }
    }
    g_kept_errors.clear();
  }
};

// Every test binary that links the support gets the printer, with no main of its own.
const bool g_printer_added = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ProgramErrorPrinter);
  // The value itself is of no interest: initialising the constant is what appends the printer,
  // which the listener list then owns and deletes.
  return true;
}();

}  // namespace

void KeepProgramError(const std::string& program, const Bytes& err) {
  // The oldest goes first: a ninth program pushes out the first of the eight kept.
  if (g_kept_errors.size() == kKeptPrograms) g_kept_errors.erase(g_kept_errors.begin());
  g_kept_errors.push_back({program, err});
}

namespace {

// RunProcess, as the user and group of `as` when it holds them.
ProcessResult RunPiped(const std::string& program, const std::vector<std::string>& args,
                       std::optional<std::pair<unsigned, unsigned>> as) {
  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // The groups first: once the user is not root, they can no longer be given up.
    if (as && (setgroups(0, nullptr) != 0 || setgid(as->second) != 0 || setuid(as->first) != 0)) {
      _exit(126);
    }
    ExecWithStreams(program, args, open("/dev/null", O_RDONLY), out_pipe[1], err_pipe[1]);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  ProcessResult result;
  ReadToEnds(out_pipe[0], err_pipe[0], &result);
  result.exit_status = WaitProcess(pid);
  KeepProgramError(ProgramNamed(program, args), result.err);
  return result;
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args) {
  return RunPiped(program, args, std::nullopt);
}

ProcessResult RunProcessAs(unsigned uid, unsigned gid, const std::string& program,
                           const std::vector<std::string>& args) {
  return RunPiped(program, args, std::pair{uid, gid});
}

int StartProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::string& out_path, const std::string& err_path) {
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ExecWithStreams(program, args, open("/dev/null", O_RDONLY),
                    open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                    open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
  }
  // Kept by path: the test may move on to another directory before it waits.
  g_started[pid] = {ProgramNamed(program, args),
                    (std::filesystem::current_path() / err_path).string()};
  return pid;
}

int ReapChild(int pid) {
  siginfo_t ended{};
  // WNOWAIT waits for the end but leaves the child unreaped, which keeps its id taken until
  // waitpid below.
  if (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) != 0) {
    throw std::runtime_error("waitid failed");
  }
  ForgetFakeTimeState(pid);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) throw std::runtime_error("waitpid failed");
  return status;
}

PausedRun StartPausedInLoop(const std::string& program, std::vector<std::string> args,
                            const std::string& dir) {
  const std::string pause = dir + "/paused";
  // The pause file appears at the hundredth write to the member file, and the run stands there
  // until the caller removes it.
  if (!kUnderWine) args.push_back("--fault=write:member:100:pause:" + pause);
  const std::string awaited = kUnderWine ? "1.BBS" : pause;
  const int pid = StartProcess(program, args, "stdout.txt", "stderr.txt");
  // Sixty thousand waits of a millisecond give the program at least a minute. Giving up does not
  // throw: under_way is then false, and the process is still the caller's to wait for.
  for (int tries = 0; tries < 60000 && !FileExists(awaited); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return {pid, pause, FileExists(awaited)};
}

int WaitProcess(int pid) {
  // Reaped first, so that the error file is complete when it is read below.
  const int status = ReapChild(pid);
  if (auto started = g_started.find(pid); started != g_started.end()) {
    const std::string& err_path = started->second.err;
    KeepProgramError(started->second.program, FileExists(err_path) ? ReadFile(err_path) : "");
    g_started.erase(started);
  }
  // A program ended by SIGKILL, signal 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

StderrTo::StderrTo(int fd) : saved_fd(dup(2)) {
  if (saved_fd < 0 || dup2(fd, 2) < 0) throw std::runtime_error("cannot redirect stderr");
}

// Objects that overlap must end in the reverse order of their making, or an earlier redirection
// comes back.
StderrTo::~StderrTo() {
  dup2(saved_fd, 2);
  close(saved_fd);
}

Ending RunToEnd(const std::string& program, const std::vector<std::string>& args, int seconds) {
  const int pid = StartProcess(program, args, "out.txt", "err.txt");
  Ending ending;
  int status = 0;
  for (int waited = 0;; ++waited) {
    siginfo_t ended{};
    // With WNOHANG the call also succeeds while the child still runs and then leaves si_pid 0, so
    // the id has to be compared too.
    if (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        ended.si_pid == pid) {
      break;
    }
    // Each round sleeps ten milliseconds, so a limit of 5 seconds is 500 rounds.
    if (waited >= seconds * 100) {
      ending.hung = true;
      kill(pid, SIGKILL);
      break;
    }
    usleep(10000);
  }
  // Needed after either way out of the loop, as nothing has reaped the child yet. One killed for
  // its time has `hung` set and SIGKILL in `signal`, and its `status` stays -1.
  status = ReapChild(pid);
  if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
  if (WIFEXITED(status)) ending.status = WEXITSTATUS(status);
  ending.out = ReadFile("out.txt");
  ending.err = ReadFile("err.txt");
  // Kept here because ReapChild, unlike WaitProcess, does not do it.
  KeepProgramError(program, ending.err);
  std::remove("out.txt");
  std::remove("err.txt");
  return ending;
}

std::vector<std::string> FakeTimeEnvironment(const std::string& when) {
  return {std::string("LD_PRELOAD=") + LAPSEKEEPER_LIBFAKETIME, "FAKETIME=@" + when,
          // A program built with the sanitizers wants their run-time first of the libraries it
          // loads; it runs as well with libfaketime before it.
          "ASAN_OPTIONS=verify_asan_link_order=0"};
}

bool FakeTimeUsable() { return FileExists(LAPSEKEEPER_LIBFAKETIME); }

}  // namespace testing_support
