// SPDX-License-Identifier: MIT
// A run on a terminal whose foreground process group is not its own, as a run started in the
// background with `&` is, leaves the terminal's modes alone: changing them from the background
// would stop it with SIGTTOU, and they are the modes of whatever runs in the foreground. A run
// in the foreground quietens the terminal's own echo of Ctrl-C and puts the modes back at its
// end, also when it has been sent to the background meanwhile.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/board.h"
#include "support/terminal_run.h"

namespace {

using testing_support::MakeMember;
using testing_support::PackedDate;
using testing_support::TempBoard;

enum class Place { kBackground, kForeground, kSentToBackground };

struct PlaceCase {
  const char* name;
  Place place;
  bool modes_changed;  // whether the run changes the modes while it goes on
};
void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.name; }

const PlaceCase kPlaces[] = {
    {"StartedInTheBackground", Place::kBackground, false},
    {"InTheForeground", Place::kForeground, true},
    {"SentToTheBackgroundDuringTheRun", Place::kSentToBackground, true},
};

constexpr int kStopped = 125;  // the leader's status when the run was stopped
constexpr int kSignalled = 126;

bool Quietened(const termios& modes) {
  return (modes.c_lflag & ECHOCTL) == 0 || (modes.c_lflag & NOFLSH) != 0;
}

struct Watched {
  int status = -1;  // the run's exit status, kStopped or kSignalled
  bool ended = false;
  bool seen_quietened = false;
  bool held = false;  // the run stood at the pause
  termios before{}, after{};
};

// Runs the test build with a new pseudo-terminal as its controlling terminal and standard error.
// A session leader holds the terminal; the run is a process group of its own, made the
// terminal's foreground group or not as `place` says. Meanwhile this process reads the terminal's
// output and its modes, and lets it go on past the pause that `args` sets at `pause`.
Watched RunWatched(Place place, const std::vector<std::string>& args, const std::string& pause) {
  Watched watched;
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return watched;
  const std::string slave_name = ptsname(master);
  int to_leader[2];
  if (pipe(to_leader) != 0) return watched;
  tcgetattr(master, &watched.before);
  const pid_t leader = fork();
  if (leader == 0) {
    close(to_leader[1]);
    setsid();
    const int slave = open(slave_name.c_str(), O_RDWR);
    const int in = open("/dev/null", O_RDONLY);
    if (slave < 0 || in < 0) _exit(127);
    // The leader hands the terminal over and back from the background too.
    signal(SIGTTOU, SIG_IGN);
    int go[2];
    if (pipe(go) != 0) _exit(127);
    const pid_t run = fork();
    if (run == 0) {
      signal(SIGTTOU, SIG_DFL);
      setpgid(0, 0);
      char byte = 0;
      if (read(go[0], &byte, 1) != 1) _exit(127);
      dup2(in, 0);
      dup2(slave, 1);
      dup2(slave, 2);
      close_range(3, ~0u, 0);
      testing_support::UseTerminalEnvironment();
      std::vector<char*> argv = {const_cast<char*>(LAPSEKEEPER_VARIANT)};
      for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    setpgid(run, run);
    if (place != Place::kBackground) tcsetpgrp(slave, run);
    if (write(go[1], "", 1) != 1) _exit(127);
    fcntl(to_leader[0], F_SETFL, O_NONBLOCK);
    for (;;) {
      int status = 0;
      const pid_t done = waitpid(run, &status, WUNTRACED | WNOHANG);
      if (done == run) {
        if (WIFSTOPPED(status)) {
          kill(run, SIGKILL);
          waitpid(run, &status, 0);
          _exit(kStopped);
        }
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : kSignalled);
      }
      char byte = 0;
      if (read(to_leader[0], &byte, 1) == 1) tcsetpgrp(slave, getpgrp());
      usleep(200);
    }
  }
  close(to_leader[0]);
  fcntl(master, F_SETFL, O_NONBLOCK);
  // The run waits at its first write-back: its modes then stand as they do for the rest of the
  // run, and from there it is sent to the background (the leader has taken the terminal back)
  // before it goes on.
  bool held = false, sent = false;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < give_up) {
    char chunk[4096];
    while (read(master, chunk, sizeof chunk) > 0) {
    }
    const bool waiting = !held && testing_support::FileExists(pause);
    termios now{};
    if (tcgetattr(master, &now) == 0 && Quietened(now)) watched.seen_quietened = true;
    if (waiting && place == Place::kSentToBackground && !sent) {
      sent = write(to_leader[1], "", 1) == 1;
    }
    if (waiting && (place != Place::kSentToBackground || tcgetpgrp(master) == leader)) {
      watched.held = true;
      held = std::remove(pause.c_str()) == 0;
    }
    int status = 0;
    if (waitpid(leader, &status, WNOHANG) == leader) {
      watched.ended = true;
      watched.status = WIFEXITED(status) ? WEXITSTATUS(status) : kSignalled;
      break;
    }
    usleep(100);
  }
  if (!watched.ended) {
    kill(leader, SIGKILL);
    waitpid(leader, nullptr, 0);
  }
  tcgetattr(master, &watched.after);
  close(to_leader[1]);
  close(master);
  return watched;
}

class ConsoleOnTerminalPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(ConsoleOnTerminalPlace, ModesAreLeftAloneOrPutBack) {
  // A Windows console has no process groups or terminal modes of this kind to leave alone.
  if (testing_support::kUnderWine) GTEST_SKIP() << "terminal modes are a POSIX terminal's";
  TempBoard board;
  // Enough that the run has drawing to do after it is sent to the background.
  std::vector<input::MemberRecord> records;
  for (int i = 0; i < 1000; ++i) {
    records.push_back(MakeMember("Member " + std::to_string(i), 51, PackedDate(2027, 6, 1)));
  }
  testing_support::WriteFile("LKUSERS.DAT", testing_support::MemberFileBytes(records));
  testing_support::WriteFile("LKEEP.CFG", testing_support::StandardConfig());
  const std::string pause = board.path + "/paused";
  const Watched watched = RunWatched(
      GetParam().place,
      {"--date=2026-12-22", "--times=10:00:00,10:00:07", "--fault=write:member:1:pause:" + pause},
      pause);
  ASSERT_TRUE(watched.ended) << "the run did not end";
  EXPECT_TRUE(watched.held) << "the run did not stop at its first write-back";
  EXPECT_NE(watched.status, kStopped) << "the run was stopped, as by SIGTTOU";
  EXPECT_EQ(watched.status, 0);
  EXPECT_EQ(watched.seen_quietened, GetParam().modes_changed);
  ASSERT_FALSE(Quietened(watched.before));
  EXPECT_EQ(watched.after.c_lflag, watched.before.c_lflag) << "the modes are as they were";
}

INSTANTIATE_TEST_SUITE_P(Places, ConsoleOnTerminalPlace, ::testing::ValuesIn(kPlaces),
                         [](const ::testing::TestParamInfo<PlaceCase>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
