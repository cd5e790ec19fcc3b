// SPDX-License-Identifier: MIT
// One run at a time: a run locks the member file and its board directory for as long as it has
// the file open, and a run or a preview that finds either locked by another process stops at the
// open with 5, naming the holder, and writes nothing; a member file replaced by a rename under a
// run keeps a second run out all the same, and the first run ends with 74 saying its changes are
// not in the member file. Run as processes in a temporary board; the holder is the test itself or
// a first run held at a chosen call by the fault switch.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/board.h"
#include "support/outcome_check.h"
#include "support/process.h"

namespace {

using testing_support::Bytes;
using testing_support::FileExists;
using testing_support::FilesUnder;
using testing_support::LogLinesOf;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::TempBoard;
using testing_support::WriteFile;

const std::string kVariant = LAPSEKEEPER_VARIANT;
const std::vector<std::string> kClock = {"--date=2026-12-22", "--times=10:00:00,10:00:09"};

// The names of the files that differ between `a` and `b`, or are in one only: a board's bytes are
// too many to print.
std::string Differences(const std::map<std::string, Bytes>& a,
                        const std::map<std::string, Bytes>& b) {
  std::string names;
  for (const auto& [name, bytes] : a) {
    auto other = b.find(name);
    if (other == b.end() || other->second != bytes) names += name + " ";
  }
  for (const auto& [name, bytes] : b) {
    if (a.count(name) == 0) names += name + " ";
  }
  return names;
}

// The line of a stop in the board directory, the current one, for a lock held by `pid`.
std::string InUseLine(int pid) {
  return "lapsekeeper: stopped: error 5 (access denied) opening the member file LKUSERS.DAT in " +
         std::filesystem::current_path().string() +
         ": LKUSERS.DAT is in use by another run or member file change (process " +
         std::to_string(pid) + "); run again once that has ended\n";
}

// A record lock on the whole member file held by this process while the object lives.
struct HeldLock {
  explicit HeldLock(short type) {
    fd = open("LKUSERS.DAT", type == F_WRLCK ? O_RDWR : O_RDONLY);
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    ok = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0;
  }
  ~HeldLock() { Release(); }
  void Release() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  int fd = -1;
  bool ok = false;
};

struct HeldCase {
  const char* name;
  short held;  // the lock this process holds: F_WRLCK (a run) or F_RDLCK (a preview)
  bool preview;
  bool stops;
};
void PrintTo(const HeldCase& c, std::ostream* out) { *out << c.name; }

class MemberFileHeldTest : public ::testing::TestWithParam<HeldCase> {};

// The shipped program, its clock its own: a stop comes before the clock matters.
TEST_P(MemberFileHeldTest, ARunStopsAtTheOpenAndAPreviewOnlyBesideARun) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "a POSIX record lock means nothing to wine";
  const HeldCase& c = GetParam();
  TempBoard board;
  const Bytes members = testing_support::BusyBoard(40);
  WriteFile("LKUSERS.DAT", members);
  WriteFile("LKEEP.CFG", testing_support::StandardConfig());
  // Taken first: reading a file closes it, and any closing drops this process's lock on it.
  const auto before = FilesUnder();
  HeldLock lock(c.held);
  ASSERT_TRUE(lock.ok);

  const ProcessResult result =
      RunProcess(LAPSEKEEPER_PROGRAM,
                 c.preview ? std::vector<std::string>{"--dry-run"} : std::vector<std::string>{});
  if (!c.stops) {
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_NE(result.out.find("nothing was written"), std::string::npos) << result.out;
    lock.Release();
    EXPECT_EQ(Differences(FilesUnder(), before), "");
    return;
  }
  EXPECT_EQ(result.exit_status, 5) << result.err;
  EXPECT_EQ(result.out, "") << "no run-time error report";
  EXPECT_EQ(testing_support::ScreenOf(result.err), "LKUSERS.DAT not found!\nHalting!!!\n");
  EXPECT_EQ(LogLinesOf(result.err),
            c.preview ? testing_support::AsPreviewLines(InUseLine(getpid())) : InUseLine(getpid()));
  lock.Release();
  EXPECT_EQ(Differences(FilesUnder(), before), "") << "nothing is written";
}

INSTANTIATE_TEST_SUITE_P(Holders, MemberFileHeldTest,
                         ::testing::Values(HeldCase{"RunBesideARun", F_WRLCK, false, true},
                                           HeldCase{"PreviewBesideARun", F_WRLCK, true, true},
                                           HeldCase{"RunBesideAPreview", F_RDLCK, false, true},
                                           HeldCase{"PreviewBesideAPreview", F_RDLCK, true, false}),
                         [](const ::testing::TestParamInfo<HeldCase>& c) {
                           return std::string(c.param.name);
                         });

// A lock on the board directory alone, as a run holds it once its member file was replaced: a
// run and a preview stop as at the member file's lock, and a preview goes ahead beside a preview.
TEST(BoardDirectoryHeld, ARunStopsAtTheOpenAndAPreviewOnlyBesideARun) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "Windows keeps the member file's name itself";
  TempBoard board;
  WriteFile("LKUSERS.DAT", testing_support::BusyBoard(40));
  WriteFile("LKEEP.CFG", testing_support::StandardConfig());
  const auto before = FilesUnder();
  struct Case {
    const char* name;
    int held;  // LOCK_EX (a run) or LOCK_SH (a preview)
    std::vector<std::string> args;
    int status;
    bool preview;  // the line is the preview's "a run would end so: ..."
  };
  const Case cases[] = {
      {"run beside a run", LOCK_EX, {}, 5, false},
      {"preview beside a run", LOCK_EX, {"--dry-run"}, 5, true},
      {"paths beside a run", LOCK_EX, {"--dry-run", "--paths"}, 5, true},
      {"forecast beside a run", LOCK_EX, {"--forecast=3"}, 5, false},
      {"run beside a preview", LOCK_SH, {}, 5, false},
      {"preview beside a preview", LOCK_SH, {"--dry-run"}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int dir = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(dir, c.held | LOCK_NB), 0);
    const ProcessResult result = RunProcess(LAPSEKEEPER_PROGRAM, c.args);
    close(dir);
    EXPECT_EQ(result.exit_status, c.status) << result.err;
    if (c.status == 5) {
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(testing_support::ScreenOf(result.err), "LKUSERS.DAT not found!\nHalting!!!\n");
      const std::string line = InUseLine(getpid());
      EXPECT_EQ(LogLinesOf(result.err), c.preview ? testing_support::AsPreviewLines(line) : line);
    }
    EXPECT_EQ(Differences(FilesUnder(), before), "") << "nothing is written";
  }
}

// A run of the board held at its hundredth write-back until its pause file is removed. The pause
// file and the run's standard streams lie beside the board, named after `tag`, so that they are
// none of the board's files.
struct HeldRun {
  int pid;
  std::string pause;
  std::string out;
  std::string err;
};

HeldRun StartHeldRun(const TempBoard& board, const std::string& tag) {
  HeldRun held;
  held.pause = board.path + "/../" + std::to_string(getpid()) + "-" + tag + ".paused";
  std::vector<std::string> args = kClock;
  args.push_back("--fault=write:member:100:pause:" + held.pause);
  held.out = board.path + "-" + tag + ".out";
  held.err = board.path + "-" + tag + ".err";
  held.pid = testing_support::StartProcess(kVariant, args, held.out, held.err);
  for (int tries = 0; tries < 60000 && !FileExists(held.pause); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return held;
}

// Every file of a board of `members` after one run, the inputs included.
std::map<std::string, Bytes> OneRun(const Bytes& members) {
  TempBoard board;
  WriteFile("LKUSERS.DAT", members);
  WriteFile("LKEEP.CFG", testing_support::StandardConfig());
  EXPECT_EQ(RunProcess(kVariant, kClock).exit_status, 0);
  return FilesUnder();
}

TEST(TwoRuns, TheSecondStopsWhileTheFirstHoldsTheFileAndTheFirstEndsAsIfAlone) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "a Windows build has no fault switch";
  const Bytes members = testing_support::BusyBoard(5000);
  const auto alone = OneRun(members);

  TempBoard board;
  WriteFile("LKUSERS.DAT", members);
  WriteFile("LKEEP.CFG", testing_support::StandardConfig());
  // The first run waits at its hundredth write-back, well into the board, until the test lets
  // it go on.
  const HeldRun held = StartHeldRun(board, "first");
  const int first = held.pid;
  ASSERT_TRUE(FileExists(held.pause)) << "the first run did not reach its hundredth record";
  const auto while_first = FilesUnder();

  const ProcessResult second = RunProcess(kVariant, kClock);
  EXPECT_EQ(second.exit_status, 5) << second.out;
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(LogLinesOf(second.err), InUseLine(first));
  EXPECT_EQ(Differences(FilesUnder(), while_first), "") << "the second run wrote nothing";

  std::remove(held.pause.c_str());
  EXPECT_EQ(testing_support::WaitProcess(first), 0) << ReadFile(held.err);
  EXPECT_EQ(Differences(FilesUnder(), alone), "")
      << "the member file, report and notices of one run";
  std::remove(held.out.c_str());
  std::remove(held.err.c_str());
}

// The line a run ends with when its member file was replaced under it.
const char kReplacedLine[] =
    "lapsekeeper: failed: the member file LKUSERS.DAT was replaced during the run (another file "
    "renamed over it, or it was moved or removed), so this run's changes are not in it and the "
    "report and notices tell of changes it does not hold; run again to make them on the file "
    "there now\n";

TEST(TwoRuns, AMemberFileRenamedIntoPlaceUnderARunKeepsOthersOutAndFailsTheRun) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "a Windows build has no fault switch";
  TempBoard board;
  WriteFile("LKUSERS.DAT", testing_support::BusyBoard(5000));
  WriteFile("LKEEP.CFG", testing_support::StandardConfig());
  const HeldRun held = StartHeldRun(board, "renamed");
  const int first = held.pid;
  ASSERT_TRUE(FileExists(held.pause)) << "the first run did not reach its hundredth record";

  // A copy put in place as a restore would: written beside it, then renamed over it.
  const Bytes replacement = testing_support::BusyBoard(300);
  WriteFile("LKUSERS.NEW", replacement);
  ASSERT_EQ(std::rename("LKUSERS.NEW", "LKUSERS.DAT"), 0);
  const auto while_first = FilesUnder();
  const ProcessResult second = RunProcess(kVariant, kClock);
  EXPECT_EQ(second.exit_status, 5) << second.err;
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(LogLinesOf(second.err), InUseLine(first));
  const ProcessResult change = RunProcess(LKUSERS_VARIANT, {"--set", "3", "--level", "1"});
  EXPECT_EQ(change.exit_status, 75) << change.err;
  EXPECT_EQ(change.err,
            "lkusers: LKUSERS.DAT: in use by a run or another member file change "
            "(process " +
                std::to_string(first) + "); nothing was written; try again when it has ended\n");
  EXPECT_EQ(Differences(FilesUnder(), while_first), "") << "neither wrote anything";

  std::remove(held.pause.c_str());
  EXPECT_EQ(testing_support::WaitProcess(first), 74);
  EXPECT_EQ(LogLinesOf(ReadFile(held.err)),
            std::string(kReplacedLine) +
                "lapsekeeper: LKUSERS.DAT ends with a part-record of 43 bytes, left as it is\n");
  EXPECT_TRUE(ReadFile("LKUSERS.DAT") == replacement) << "the first run's writes went elsewhere";
  EXPECT_EQ(RunProcess(kVariant, kClock).exit_status, 0) << "the next run takes the new file";
  std::remove(held.out.c_str());
  std::remove(held.err.c_str());
}

}  // namespace
