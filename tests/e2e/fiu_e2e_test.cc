// SPDX-License-Identifier: MIT
// The shipped program under a real fault injector: libfiu's fiu-run fails the POSIX I/O calls of
// the unmodified release binary at random, run after run, over a board where every rule fires.
// Each run must end by itself as a run may end (completed, stopped at an input file, or a
// run-time error report whose number is the exit status) and leave the board as such an ending
// leaves it, the same checks the fault sweep makes through the test build's switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/outcome_check.h"
#include "support/process.h"

namespace {

using testing_support::Bytes;
using testing_support::TempBoard;

constexpr char kFiuRun[] = "/usr/bin/fiu-run";
constexpr char kFiuLibraries[] =
    "/usr/lib/fiu/fiu_run_preload.so /usr/lib/fiu/fiu_posix_preload.so";
constexpr char kReport[] = "SUBSLOG.CLR";
constexpr char kAt[] = "2026-12-22 10:00:00";
constexpr size_t kRecords = 1400;
constexpr int kRuns = 160;
// From about one failure in the first few calls to about one in a whole run's.
const double kProbabilities[] = {0.1, 0.03, 0.01, 0.003, 0.001, 0.0003};

struct Board {
  std::map<std::string, Bytes> files;  // what the run left, inputs taken out
  Bytes members;
  testing_support::Ending ending;
};

// Runs the release binary at the board's date over a fresh copy of the board, with fiu's
// failure points posix/io/* enabled at `probability`, or without fiu at all when it is negative.
Board RunBoard(const Bytes& members, double probability) {
  TempBoard dir;
  testing_support::WriteFile("LKUSERS.DAT", members);
  testing_support::WriteFile("LKEEP.CFG", testing_support::StandardConfig());
  std::vector<std::string> environment = testing_support::FakeTimeEnvironment(kAt);
  std::vector<std::string> args;
  std::string program = "/usr/bin/env";
  if (probability >= 0) {
    char enable[96];
    std::snprintf(enable, sizeof enable, "enable_random name=posix/io/*,probability=%g",
                  probability);
    // fiu-run sets the preload list itself; env gives it back with libfaketime added.
    environment[0] = std::string("LD_PRELOAD=") + kFiuLibraries + " " +
                     environment[0].substr(std::string("LD_PRELOAD=").size());
    args = {"-x", "-f", "", "-c", enable, "/usr/bin/env"};
    program = kFiuRun;
  }
  args.insert(args.end(), environment.begin(), environment.end());
  args.push_back(LAPSEKEEPER_PROGRAM);
  Board board;
  board.ending = testing_support::RunToEnd(program, args, 60);
  board.files = testing_support::FilesUnder();
  board.members = board.files["LKUSERS.DAT"];
  board.files.erase("LKUSERS.DAT");
  board.files.erase("LKEEP.CFG");
  return board;
}

TEST(FiuEndToEnd, EveryRunUnderRandomIoFailuresEndsAsSpecified) {
  if (testing_support::kUnderEmulator) {
    GTEST_SKIP() << "the shipped program is checked on the machine it was built for";
  }
  if (testing_support::kSanitized) GTEST_SKIP() << "the sanitizers' run-time and libfiu do not mix";
  if (!testing_support::FileExists(kFiuRun)) GTEST_SKIP() << "fiu-utils is not installed";
  if (!testing_support::FakeTimeUsable()) GTEST_SKIP() << "libfaketime is not installed";
  const Bytes original = testing_support::BusyBoard(kRecords);
  const Board clean = RunBoard(original, -1);
  ASSERT_EQ(clean.ending.status, 0) << clean.ending.err;
  ASSERT_NE(clean.members, original);
  const testing_support::FinishedRun finished =
      testing_support::TakeFinishedRun(original, clean.members, clean.files, kReport);
  ASSERT_GT(finished.notices.size(), kRecords / 2);
  ASSERT_TRUE(RunBoard(original, 0).files == clean.files) << "fiu with no failure changes nothing";

  std::map<std::string, int> outcomes;
  int mid_loop = 0;
  const int runs = kRuns * testing_support::SoakFactor();
  for (int run = 0; run < runs; ++run) {
    const double probability = kProbabilities[static_cast<size_t>(run) % std::size(kProbabilities)];
    SCOPED_TRACE("run " + std::to_string(run) + ", probability " + std::to_string(probability));
    const Board got = RunBoard(original, probability);
    const testing_support::Ending& end = got.ending;
    ASSERT_FALSE(end.hung) << "the run did not end by itself";
    ASSERT_EQ(end.signal, 0) << "ended by signal " << end.signal << "\n" << end.err;

    if (end.status == 0) {
      ++outcomes["completed"];
      EXPECT_EQ(end.out, "");
      EXPECT_EQ(got.members, clean.members);
      EXPECT_TRUE(got.files == clean.files) << got.files.size() << " files made";
      continue;
    }
    // An input file that cannot be opened: nothing read, nothing made.
    if (end.err.find("lapsekeeper: stopped: ") != std::string::npos) {
      ++outcomes["stopped"];
      EXPECT_EQ(end.out, "");
      EXPECT_EQ(got.members, original);
      EXPECT_TRUE(got.files.empty());
      continue;
    }
    // A run-time error: the report carries the exit status, unless writing it failed too; then
    // the closing line on standard error still names the error, unless that write failed as well.
    char report[64];
    std::snprintf(report, sizeof report, "Runtime error %03d at ", end.status);
    char place[10] = "";
    const std::string whole_start(report);
    if (end.out.empty()) {
      ++outcomes["run-time error, its report unwritten"];
    } else if (end.out.size() < whole_start.size() + 12) {
      // libfiu also makes a write store fewer bytes than it is given, and the write of the rest
      // may then fail: the report's beginning.
      const size_t compared = std::min(end.out.size(), whole_start.size());
      EXPECT_EQ(end.out.compare(0, compared, whole_start, 0, compared), 0) << end.out;
      ++outcomes["run-time error, its report cut short"];
    } else {
      ASSERT_EQ(end.out.rfind(report, 0), 0u) << end.out << " with status " << end.status;
      ASSERT_EQ(end.out.size(), std::string(report).size() + 12) << end.out;
      EXPECT_EQ(end.out.substr(end.out.size() - 3), ".\r\n");
      std::snprintf(place, sizeof place, "%s",
                    end.out.substr(std::string(report).size(), 9).c_str());
      ++outcomes["run-time error " + std::to_string(end.status)];
    }
    EXPECT_GT(end.status, 0);
    EXPECT_LT(end.status, 255);
    size_t in_hand = 0;
    // A write that libfiu cut short stores the start of its record before the rest fails.
    EXPECT_EQ(testing_support::CheckMembers(finished, got.members, true, &in_hand), "");
    EXPECT_EQ(testing_support::CheckMadeFiles(finished, got.files, in_hand, kReport), "");
    mid_loop += in_hand > 0 && in_hand < kRecords;
  }
  std::printf("[ fiu      ] %d runs, %d ended in the record loop:", runs, mid_loop);
  for (const auto& [kind, count] : outcomes) std::printf(" %s %d;", kind.c_str(), count);
  std::printf("\n");
  EXPECT_GT(mid_loop, 0);
  EXPECT_GT(outcomes["completed"] + outcomes["stopped"], 0);
}

}  // namespace
