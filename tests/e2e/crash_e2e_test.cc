// SPDX-License-Identifier: MIT
// Crash consistency: the shipped program killed with SIGKILL at random moments of runs over a
// board of thousands of records. Whatever the moment, every record is byte for byte as read or
// as a finished run leaves it, the processed ones first; the length and the trailing bytes are
// unchanged; every notice is absent, whole, or the last one written, cut short; and the report is
// a prefix of the finished run's that lists every change written back to the member file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/outcome_check.h"
#include "support/process.h"

namespace {

using testing_support::Bytes;
using testing_support::TempBoard;

constexpr char kReport[] = "SUBSLOG.CLR";
constexpr size_t kRecords = 3000;
constexpr int kRuns = 60;
constexpr size_t kStormRecords = 2000;
constexpr int kStormRuns = 30;

std::vector<std::string> Args() {
  std::vector<std::string> args = testing_support::FakeTimeEnvironment("2026-12-22 10:00:00");
  args.push_back(LAPSEKEEPER_PROGRAM);
  return args;
}

struct Left {
  Bytes members;
  std::map<std::string, Bytes> files;  // but the inputs
};

Left TakeBoard() {
  Left left;
  left.files = testing_support::FilesUnder();
  left.members = left.files["LKUSERS.DAT"];
  left.files.erase("LKUSERS.DAT");
  left.files.erase("LKEEP.CFG");
  left.files.erase("out.txt");
  left.files.erase("err.txt");
  return left;
}

void SetUpBoard(const Bytes& members) {
  testing_support::WriteFile("LKUSERS.DAT", members);
  testing_support::WriteFile("LKEEP.CFG", testing_support::StandardConfig());
}

// A board where every member lapses: each record changes, and its lapse line is the report's
// only news of it.
Bytes StormBoard(size_t records) {
  std::vector<input::MemberRecord> members;
  for (size_t i = 0; i < records; ++i) {
    input::MemberRecord record = testing_support::MakeMember(
        "Storm " + std::to_string(i + 1), 60, testing_support::PackedDate(2026, 12, 1));
    record.bytes[300] = static_cast<uint8_t>(i);
    record.bytes[301] = static_cast<uint8_t>(i >> 8);
    members.push_back(record);
  }
  return testing_support::MemberFileBytes(members);
}

// Runs the shipped program over `original` once to the end, then `runs` times killed at moments
// from the start to a little past the end of a run (the same every time the test runs), and
// checks what each killed run left against the finished one.
void KillRunsAtRandomMoments(const Bytes& original, size_t records, int runs, unsigned seed) {
  // A finished run, and how long one takes.
  Left clean;
  std::chrono::microseconds took{};
  {
    TempBoard dir;
    SetUpBoard(original);
    const auto start = std::chrono::steady_clock::now();
    const testing_support::Ending end = testing_support::RunToEnd("/usr/bin/env", Args(), 60);
    took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start);
    ASSERT_EQ(end.status, 0) << end.err;
    clean = TakeBoard();
  }
  const testing_support::FinishedRun finished =
      testing_support::TakeFinishedRun(original, clean.members, clean.files, kReport);
  ASSERT_GT(finished.notices.size(), records / 2);

  std::mt19937 random(seed);
  // The run ends with a sync of what it wrote, whose length depends on the rest of the machine,
  // not on the run: a kill that finds the records all written back narrows the window to where
  // it came, so that the kills keep landing in the record loop on a busy disk too.
  long window = took.count() * 11 / 10;
  int kills = 0, in_loop = 0, finished_first = 0, notices_cut = 0;
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    TempBoard dir;
    SetUpBoard(original);
    const long wait_for = std::uniform_int_distribution<long>(0, window)(random);
    const int pid = testing_support::StartProcess("/usr/bin/env", Args(), "out.txt", "err.txt");
    usleep(static_cast<useconds_t>(wait_for));
    kill(pid, SIGKILL);
    const int status = testing_support::ReapChild(pid);
    const Left got = TakeBoard();
    if (WIFEXITED(status)) {
      // It finished before the kill came.
      ++finished_first;
      window = std::min(window, std::max(wait_for, 1000L) * 11 / 10);
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_EQ(got.members, clean.members);
      EXPECT_TRUE(got.files == clean.files) << got.files.size() << " files made";
      continue;
    }
    ASSERT_EQ(WTERMSIG(status), SIGKILL);
    ++kills;
    size_t in_hand = 0;
    EXPECT_EQ(testing_support::CheckMembers(finished, got.members, false, &in_hand), "")
        << "killed after " << wait_for << " us";
    EXPECT_EQ(testing_support::CheckMadeFiles(finished, got.files, in_hand, kReport), "")
        << "killed after " << wait_for << " us";
    const auto report = got.files.find(kReport);
    EXPECT_EQ(testing_support::CheckReportLists(
                  finished, report == got.files.end() ? Bytes() : report->second, in_hand),
              "")
        << "killed after " << wait_for << " us";
    in_loop += in_hand > 0 && in_hand < records;
    if (in_hand >= records) window = std::min(window, std::max(wait_for, 1000L) * 11 / 10);
    for (const auto& [name, bytes] : got.files) {
      notices_cut += name != kReport && bytes != clean.files.at(name);
    }
  }
  std::printf(
      "[ crash    ] %d runs of %zu records (%ld us each): %d killed, %d of them in the "
      "record loop, %d notices cut short; %d finished first\n",
      runs, records, static_cast<long>(took.count()), kills, in_loop, notices_cut, finished_first);
  EXPECT_GT(in_loop, runs / 4) << "the kills land across the record loop";
}

void SkipUnlessKillsCanBeTimed() {
  if (testing_support::kUnderEmulator) {
    GTEST_SKIP() << "the shipped program is checked on the machine it was built for";
  }
  if (testing_support::kSanitized) GTEST_SKIP() << "the kills are timed for the release build";
  if (!testing_support::FakeTimeUsable()) GTEST_SKIP() << "libfaketime is not installed";
}

TEST(CrashEndToEnd, KilledAtAnyMomentEveryRecordIsAsReadOrProcessed) {
  SkipUnlessKillsCanBeTimed();
  if (IsSkipped()) return;
  KillRunsAtRandomMoments(testing_support::BusyBoard(kRecords), kRecords,
                          kRuns * testing_support::SoakFactor(), 20261222);
}

// Every record changes, so a report line held back while its record is written back shows.
TEST(CrashEndToEnd, KilledAtAnyMomentOfAStormTheReportListsEveryChangeWrittenBack) {
  SkipUnlessKillsCanBeTimed();
  if (IsSkipped()) return;
  KillRunsAtRandomMoments(StormBoard(kStormRecords), kStormRecords,
                          kStormRuns * testing_support::SoakFactor(), 20261223);
}

}  // namespace
