// SPDX-License-Identifier: MIT
// Signals that end a run on a terminal: SIGTERM and SIGHUP end it as Ctrl-Break does, at the end
// of the next console write, with no "^C" and the status 128 plus the signal; SIGQUIT ends it at
// once with its default action. Whatever the ending, the terminal gets its modes and colours back,
// and a terminal stopped with Ctrl-S cannot hold the ending.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/board.h"
#include "support/process.h"
#include "support/terminal_run.h"

namespace {

using testing_support::Bytes;
using testing_support::FileExists;
using testing_support::LapsingMember;
using testing_support::MemberFileBytes;
using testing_support::PlainMember;
using testing_support::ReadFile;
using testing_support::StandardConfig;
using testing_support::TempBoard;
using testing_support::WriteFile;

const std::string kVariant = LAPSEKEEPER_VARIANT;
const std::vector<std::string> kClock = {"--date=2026-12-22", "--times=10:00:50,10:01:05"};
constexpr size_t kRecordSize = input::kRecordSize;

// Records 1 and 3 lapse: the run creates the report, then 1.CLR, 1.BBS, 3.CLR and 3.BBS.
Bytes ThreeMembers() {
  return MemberFileBytes({LapsingMember(1), PlainMember(2), LapsingMember(3)});
}

// The last SGR sequence in `sent`, or "" when there is none.
std::string LastColour(const Bytes& sent) {
  for (size_t at = sent.rfind("\x1b["); at != std::string::npos;
       at = at == 0 ? std::string::npos : sent.rfind("\x1b[", at - 1)) {
    const size_t end = sent.find_first_not_of("0123456789;", at + 2);
    if (end != std::string::npos && sent[end] == 'm') return sent.substr(at, end - at + 1);
  }
  return "";
}

// `text` as a terminal passes it on: each line end a CR LF.
std::string AsShown(const std::string& text) {
  std::string shown;
  for (char ch : text) shown += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  return shown;
}

struct SignalCase {
  const char* name;
  const char* fault;  // for --fault=: the signal arrives during that call
  int exit_status;
  const char* log;  // the program's lines, "" for none
  size_t records_written_back;
};

const SignalCase kSignalCases[] = {
    // Record 1's second notice is being made: the next console write is record 2's countdown.
    {"Sigterm", "create:notice:2:SIGTERM", 143,
     "lapsekeeper: ended by SIGTERM, 1 record written back\n", 1},
    {"Sighup", "create:notice:2:SIGHUP", 129,
     "lapsekeeper: ended by SIGHUP, 1 record written back\n", 1},
    // The terminal hangs up during the first console write, which then fails: the run ends as
    // SIGHUP asks, not with a run-time error.
    {"SighupWithTheTerminalGone", "write:console:1:SIGHUP+EIO", 129,
     "lapsekeeper: ended by SIGHUP, 0 records written back\n", 0},
    // SIGQUIT ends the process at once, by its default action: no line, and the record in hand
    // is not written back.
    {"Sigquit", "create:notice:2:SIGQUIT", 128 + SIGQUIT, "", 0},
};

std::string SignalCaseName(const testing::TestParamInfo<SignalCase>& info) {
  return info.param.name;
}
void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

// SIGQUIT's default action would leave a core file.
class WithoutCoreFiles : public testing::Test {
 protected:
  void SetUp() override {
    getrlimit(RLIMIT_CORE, &core_limit_);
    rlimit none = core_limit_;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_CORE, &none);
  }
  void TearDown() override { setrlimit(RLIMIT_CORE, &core_limit_); }

  rlimit core_limit_{};
};

class SignalOnTerminal : public WithoutCoreFiles, public testing::WithParamInterface<SignalCase> {
 protected:
  void SetUp() override {
    WithoutCoreFiles::SetUp();
    if (testing_support::kUnderWine) GTEST_SKIP() << "a Windows build has no fault switch";
  }
};

TEST_P(SignalOnTerminal, EndsTheRunAndPutsTheTerminalBack) {
  const SignalCase& c = GetParam();
  TempBoard board;
  WriteFile("LKUSERS.DAT", ThreeMembers());
  WriteFile("LKEEP.CFG", StandardConfig());
  std::vector<std::string> args = kClock;
  args.push_back(std::string("--fault=") + c.fault);
  testing_support::TerminalRun run = testing_support::StartOnTerminal(kVariant, args);
  const testing_support::ProcessResult result = testing_support::FinishOnTerminal(run);
  const std::string modes_after = testing_support::TerminalModes(run);
  close(run.master);

  EXPECT_EQ(result.exit_status, c.exit_status);
  EXPECT_EQ(result.out, "") << "no run-time error report";
  EXPECT_EQ(modes_after, run.modes_before);
  EXPECT_EQ(LastColour(result.err), "\x1b[0m") << "the terminal's own colours";
  EXPECT_EQ(result.err.find("^C"), std::string::npos) << "no key was pressed";
  const size_t log_at = result.err.find("lapsekeeper: ");
  EXPECT_EQ(log_at == std::string::npos ? "" : result.err.substr(log_at), AsShown(c.log));

  const Bytes members = ReadFile("LKUSERS.DAT");
  const size_t cut = c.records_written_back * kRecordSize;
  if (cut != 0) {
    EXPECT_NE(members.substr(0, cut), ThreeMembers().substr(0, cut)) << "written back, changed";
  }
  EXPECT_EQ(members.substr(cut), ThreeMembers().substr(cut)) << "the rest as read";
  if (FileExists("SUBSLOG.CLR")) {
    EXPECT_EQ(ReadFile("SUBSLOG.CLR").find("Users Processed"), std::string::npos) << "no footer";
  }
  EXPECT_FALSE(FileExists("3.CLR")) << "nothing more done";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalOnTerminal, testing::ValuesIn(kSignalCases),
                         SignalCaseName);

// Waits until process `pid` is held in a write to its standard error; false if it never is.
bool HeldInAConsoleWrite(int pid) {
  const std::string held = std::to_string(SYS_write) + " 0x2 ";
  for (int tries = 0; tries < 20000; ++tries) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::string now;
    std::getline(in, now);
    if (now.rfind(held, 0) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// The run gives a held write half a second; the tests wait several seconds, so that a machine
// busy with the other tests cannot make a run that ends look like one held for ever.
constexpr int kEndsWithin = 5000;

// Waits up to `milliseconds` for process `pid` to end by itself, and leaves it to be waited for;
// its exit status, or -1 if it has not ended.
int EndedWithin(int pid, int milliseconds) {
  for (int tries = 0; tries < milliseconds; ++tries) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
      return info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return -1;
}

struct StoppedCase {
  const char* name;
  bool typed;  // Ctrl-S typed at the terminal; else its output suspended with tcflow
  int signal;
  int exit_status;
};

const StoppedCase kStoppedCases[] = {
    {"SigtermAfterCtrlS", true, SIGTERM, 143},
    {"Sigterm", false, SIGTERM, 143},
    {"Sighup", false, SIGHUP, 129},
    {"Sigquit", false, SIGQUIT, 128 + SIGQUIT},
    {"SigquitAfterCtrlS", true, SIGQUIT, 128 + SIGQUIT},
};

std::string StoppedCaseName(const testing::TestParamInfo<StoppedCase>& info) {
  return info.param.name;
}
void PrintTo(const StoppedCase& c, std::ostream* out) { *out << c.name; }

class SignalOnStoppedTerminal : public WithoutCoreFiles,
                                public testing::WithParamInterface<StoppedCase> {};

// An operator's Ctrl-S stops the terminal, and the run is held in its next console write; a
// signal to end it then ends it within the second the operator is promised, terminal still
// stopped, with the terminal's modes put back: neither the interrupted write nor the ending's own
// writes wait for the terminal to go on. The deadline is far from what the run needs, and far
// below a wait that holds out for Ctrl-Q.
TEST_P(SignalOnStoppedTerminal, EndsTheRunWithoutWaitingForTheTerminal) {
  const StoppedCase& c = GetParam();
  if (testing_support::kUnderEmulator) GTEST_SKIP() << "the system calls are the emulator's";
  if (!std::ifstream("/proc/self/syscall")) GTEST_SKIP() << "no /proc/PID/syscall to watch";
  TempBoard board;
  std::vector<input::MemberRecord> records;
  for (int i = 0; i < 30000; ++i)
    records.push_back(i % 10 == 0 ? LapsingMember(i) : PlainMember(i));
  WriteFile("LKUSERS.DAT", MemberFileBytes(records));
  WriteFile("LKEEP.CFG", StandardConfig());
  testing_support::TerminalRun run = testing_support::StartOnTerminal(kVariant, kClock);
  const int terminal = open(ptsname(run.master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  if (c.typed) {
    ASSERT_EQ(write(run.master, "\x13", 1), 1);
  } else {
    ASSERT_EQ(tcflow(terminal, TCOOFF), 0);
  }
  const bool held = HeldInAConsoleWrite(run.pid);
  kill(run.pid, c.signal);
  const int ended = EndedWithin(run.pid, kEndsWithin);
  // The terminal goes on; a run that did not end is then ended.
  if (c.typed) {
    ASSERT_EQ(write(run.master, "\x11", 1), 1);
  } else {
    ASSERT_EQ(tcflow(terminal, TCOON), 0);
  }
  close(terminal);
  if (ended == -1) kill(run.pid, SIGKILL);
  const testing_support::ProcessResult result = testing_support::FinishOnTerminal(run);
  const std::string modes_after = testing_support::TerminalModes(run);
  close(run.master);

  ASSERT_TRUE(held) << "the run was never held by the stopped terminal";
  EXPECT_EQ(ended, c.exit_status) << "the run must end while the terminal is stopped";
  EXPECT_EQ(result.exit_status, c.exit_status);
  EXPECT_EQ(modes_after, run.modes_before);
  EXPECT_EQ(result.err.find("Took"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalOnStoppedTerminal, testing::ValuesIn(kStoppedCases),
                         StoppedCaseName);

// A write the terminal holds though it said it would take it (stopped with Ctrl-S just after, or
// with room for a few bytes only) is cut short when the ending's time is up: held from the
// banner's frame on, the run still ends within the second of SIGTERM.
TEST(HeldConsoleWrite, IsCutShortWhenTheEndingsTimeIsUp) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "a Windows build has no fault switch";
  TempBoard board;
  WriteFile("LKUSERS.DAT", ThreeMembers());
  WriteFile("LKEEP.CFG", StandardConfig());
  const std::string held = board.path + "/held";
  std::vector<std::string> args = kClock;
  args.push_back("--fault=write:console:2:held:" + held);
  testing_support::TerminalRun run = testing_support::StartOnTerminal(kVariant, args);
  for (int tries = 0; tries < 20000 && !FileExists(held); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(FileExists(held)) << "the run never came to its second console write";
  kill(run.pid, SIGTERM);
  const int ended = EndedWithin(run.pid, kEndsWithin);
  if (ended == -1) kill(run.pid, SIGKILL);
  const testing_support::ProcessResult result = testing_support::FinishOnTerminal(run);
  const std::string modes_after = testing_support::TerminalModes(run);
  close(run.master);

  EXPECT_EQ(ended, 143) << "the run must end though every write is held";
  EXPECT_EQ(modes_after, run.modes_before);
  EXPECT_EQ(ReadFile("LKUSERS.DAT"), ThreeMembers()) << "no record reached";
}

}  // namespace

namespace {

// However a run on a terminal ends, the terminal has its own modes and colours back after it.
TEST(TerminalAfterTheRun, EveryEndingPutsTheModesAndColoursBack) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "a Windows build has no fault switch";
  struct Case {
    const char* name;
    bool settings;      // a settings file is there
    const char* fault;  // for --fault=, or ""
    int exit_status;
  };
  const Case kCases[] = {
      {"completed", true, "", 0},
      {"a stop", false, "", 2},
      {"a run-time error", true, "create:report:1:EACCES", 5},
      {"Ctrl-Break", true, "create:notice:2:SIGINT", 255},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempBoard board;
    WriteFile("LKUSERS.DAT", ThreeMembers());
    if (c.settings) WriteFile("LKEEP.CFG", StandardConfig());
    std::vector<std::string> args = kClock;
    if (*c.fault != '\0') args.push_back(std::string("--fault=") + c.fault);
    testing_support::TerminalRun run = testing_support::StartOnTerminal(kVariant, args);
    const testing_support::ProcessResult result = testing_support::FinishOnTerminal(run);
    const std::string modes_after = testing_support::TerminalModes(run);
    close(run.master);

    EXPECT_EQ(result.exit_status, c.exit_status);
    EXPECT_EQ(modes_after, run.modes_before);
    EXPECT_EQ(LastColour(result.err), "\x1b[0m");
  }
}

}  // namespace

namespace {

// The member file after a run that was ended part way: every record as read or as a whole run
// leaves it, those a run changes changed in file order up to some record and none after it.
// Returns "" or what is wrong.
std::string EndedPartWay(const Bytes& now, const Bytes& before, const Bytes& after) {
  if (now.size() != before.size()) return "the member file changed length";
  bool left_as_read = false;
  for (size_t at = 0; at < now.size(); at += kRecordSize) {
    const Bytes record = now.substr(at, kRecordSize);
    const Bytes was = before.substr(at, kRecordSize);
    const Bytes will_be = after.substr(at, kRecordSize);
    const std::string which = "record " + std::to_string(at / kRecordSize + 1);
    if (was == will_be) {
      if (record != was) return which + " changed, though a run leaves it as it is";
    } else if (record == will_be) {
      if (left_as_read) return which + " changed after one left as read";
    } else if (record == was) {
      left_as_read = true;
    } else {
      return which + " half written";
    }
  }
  return "";
}

// The terminal hangs up in the middle of a run (its window closed): the run ends as SIGHUP asks,
// whether the signal or a failed write on the gone terminal comes first, never with a run-time
// error.
TEST(SignalOnTerminal, TerminalHangingUpMidRunEndsItAsSighup) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "wine's console stands between";
  std::vector<input::MemberRecord> records;
  for (int i = 0; i < 30000; ++i)
    records.push_back(i % 10 == 0 ? LapsingMember(i) : PlainMember(i));
  const Bytes before = MemberFileBytes(records);
  Bytes after;
  {
    TempBoard whole_run;
    WriteFile("LKUSERS.DAT", before);
    WriteFile("LKEEP.CFG", StandardConfig());
    ASSERT_EQ(testing_support::RunProcess(kVariant, kClock).exit_status, 0);
    after = ReadFile("LKUSERS.DAT");
  }
  TempBoard board;
  WriteFile("LKUSERS.DAT", before);
  WriteFile("LKEEP.CFG", StandardConfig());
  // What the run draws is read until it waits at its first write-back, so that no write waits
  // on a full terminal; then the terminal's other side is closed and the run goes on.
  const std::string pause = board.path + "/paused";
  std::vector<std::string> args = kClock;
  args.push_back("--fault=write:member:1:pause:" + pause);
  testing_support::TerminalRun run = testing_support::StartOnTerminal(kVariant, args);
  for (int tries = 0; tries < 60000 && !FileExists(pause); ++tries) {
    char drawn[4096];
    pollfd ready{run.master, POLLIN, 0};
    if (poll(&ready, 1, 1) > 0 && read(run.master, drawn, sizeof drawn) <= 0) break;
  }
  EXPECT_TRUE(FileExists(pause)) << "the run did not reach its first write-back";
  close(run.master);
  std::remove(pause.c_str());
  testing_support::ProcessResult result;
  testing_support::ReadToEnds(run.out, open("/dev/null", O_RDONLY), &result);
  result.exit_status = testing_support::WaitProcess(run.pid);

  EXPECT_EQ(result.exit_status, 129);
  EXPECT_EQ(result.out, "") << "no run-time error report";
  EXPECT_EQ(EndedPartWay(ReadFile("LKUSERS.DAT"), before, after), "");
  EXPECT_NE(ReadFile("LKUSERS.DAT"), after) << "the run was cut short";
}

}  // namespace
