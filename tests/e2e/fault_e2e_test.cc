// SPDX-License-Identifier: MIT
// Run-time errors the machine cannot make on demand (a read fault, a write-protected disk, a
// file that shrinks), injected into the test variant of the program through its fault switch:
// one case per error, each with the report the operator sees and what the member file keeps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/outcome_check.h"
#include "support/process.h"
#include "support/terminal_run.h"

namespace {

using testing_support::Bytes;
using testing_support::FileExists;
using testing_support::MakeMember;
using testing_support::MemberFileBytes;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::StandardConfig;
using testing_support::TempBoard;
using testing_support::WriteFile;

struct FaultCase {
  const char* name;
  const char* fault;   // for --fault=: the call, the file it is made on, its count there
  const char* report;  // the run-time error report on standard output
  int exit_status;
  int records_written_back;
  bool report_has_totals;  // the report was finished before the fault
};

// The case's name in test names and failure messages.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// The first member is granted a free subscription, so a record written back shows it.
std::vector<input::MemberRecord> Members() {
  return {MakeMember("Alice Archer", 20, 0), MakeMember("Bob Baker", 60, 0),
          MakeMember("Carol Carter", 61, 0)};
}

class FaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultTest, EndsWithTheErrorAndKeepsWhatWasWritten) {
  const FaultCase& c = GetParam();
  if (testing_support::kUnderWine) GTEST_SKIP() << "a Windows build has no fault switch";
  TempBoard board;
  const std::vector<input::MemberRecord> before = Members();
  WriteFile("LKUSERS.DAT", MemberFileBytes(before));
  WriteFile("LKEEP.CFG", StandardConfig());

  auto result = RunProcess(LAPSEKEEPER_VARIANT, {"--date=2026-12-22", "--times=10:00:00",
                                                 std::string("--fault=") + c.fault});
  EXPECT_EQ(result.exit_status, c.exit_status);
  EXPECT_EQ(result.out, c.report);
  EXPECT_EQ(result.err.find("Took"), std::string::npos) << "the elapsed time is not shown";

  std::vector<input::MemberRecord> expected = before;
  if (c.records_written_back > 0) {
    // 22 December 2026 + 30 days: 21 January 2027.
    input::SetExpiry(expected[0], testing_support::PackedDate(2027, 1, 21));
  }
  EXPECT_EQ(ReadFile("LKUSERS.DAT"), MemberFileBytes(expected));

  const bool totals = FileExists("SUBSLOG.CLR") &&
                      ReadFile("SUBSLOG.CLR").find("Users Processed: 3") != std::string::npos;
  EXPECT_EQ(totals, c.report_has_totals) << "the report is closed with its totals";
}

INSTANTIATE_TEST_SUITE_P(
    Errors, FaultTest,
    ::testing::Values(FaultCase{"ReportCannotGetADirectoryEntry", "create:report:1:ENOSPC",
                                "Runtime error 002 at 0005:0001.\r\n", 2, 0, false},
                      FaultCase{"ReportOnAWriteProtectedDisk", "create:report:1:EROFS",
                                "Runtime error 150 at 0005:0001.\r\n", 150, 0, false},
                      FaultCase{"MemberFileLengthUnknown", "size:member:1:EIO",
                                "Runtime error 162 at 0003:0001.\r\n", 162, 0, false},
                      FaultCase{"PositioningRefused", "seek:member:1:EINVAL",
                                "Runtime error 162 at 0003:0003.\r\n", 162, 0, false},
                      FaultCase{"ReadFault", "read:member:1:EIO",
                                "Runtime error 161 at 0003:0004.\r\n", 161, 0, false},
                      // The third read: record 2 (the first looks at the file's head).
                      FaultCase{"RecordComesBackShort", "read:member:3:short:315",
                                "Runtime error 100 at 0003:0004.\r\n", 100, 1, false},
                      FaultCase{"WritePositioningRefused", "seek:member:2:EINVAL",
                                "Runtime error 162 at 0003:0006.\r\n", 162, 0, false},
                      FaultCase{"WriteFault", "write:member:1:EIO",
                                "Runtime error 160 at 0003:0007.\r\n", 160, 0, false},
                      FaultCase{"DiskFullOnWriteBack", "write:member:2:ENOSPC",
                                "Runtime error 101 at 0003:0007.\r\n", 101, 1, false},
                      FaultCase{"MemberFileCloseFails", "close:member:1:EIO",
                                "Runtime error 160 at 0001:0010.\r\n", 160, 3, true}),
    [](const ::testing::TestParamInfo<FaultCase>& fault) { return std::string(fault.param.name); });

// A stop the screen cannot show is a run-time error at the stop's own location, and the closing
// line names the input it was about.
TEST(StopOnTerminal, ThatCannotBeShownIsARuntimeErrorThatNamesTheInput) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "a Windows build has no fault switch";
  struct Case {
    const char* missing;
    const char* report;
    const char* words;
  };
  const Case cases[] = {
      {"LKUSERS.DAT", "Runtime error 160 at 0001:0003.\r\n",
       "showing on the console that the member file LKUSERS.DAT cannot be opened"},
      {"LKEEP.CFG", "Runtime error 160 at 0001:0004.\r\n",
       "showing on the console that the settings file LKEEP.CFG cannot be opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    TempBoard board;
    if (std::string(c.missing) != "LKUSERS.DAT")
      WriteFile("LKUSERS.DAT", MemberFileBytes(Members()));
    if (std::string(c.missing) != "LKEEP.CFG") WriteFile("LKEEP.CFG", StandardConfig());
    // The console's first write clears the screen; its second is the stop's.
    const auto result = testing_support::RunOnTerminal(
        LAPSEKEEPER_VARIANT,
        {"--date=2026-12-22", "--times=10:00:00", "--fault=write:console:2:EIO"});
    EXPECT_EQ(result.exit_status, 160);
    EXPECT_EQ(result.out, c.report);
    EXPECT_NE(result.err.find(std::string("runtime error 160 (device write fault) ") + c.words),
              std::string::npos)
        << result.err;
  }
}

}  // namespace

namespace {

using testing_support::PackedDate;

// The files of a board with every rule, after a run of the variant with `extra` options.
std::map<std::string, Bytes> BoardAfter(const std::vector<std::string>& extra, int* status,
                                        bool* struck) {
  TempBoard board;
  WriteFile("LKUSERS.DAT", testing_support::BusyBoard(40));
  WriteFile("LKEEP.CFG", StandardConfig());
  std::vector<std::string> args = {"--date=2026-12-22", "--times=10:00:00",
                                   "--fault-note=" + board.path + ".note"};
  args.insert(args.end(), extra.begin(), extra.end());
  *status = RunProcess(LAPSEKEEPER_VARIANT, args).exit_status;
  const Bytes note = ReadFile(board.path + ".note");
  std::remove((board.path + ".note").c_str());
  *struck = note.rfind("struck\n", 0) == 0;
  return testing_support::FilesUnder();
}

class InterruptedCallTest : public ::testing::TestWithParam<const char*> {};

// A call that a signal interrupts before it has done anything is made again (a close is done
// all the same): the run is the run without it.
TEST_P(InterruptedCallTest, IsNoFailure) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "a Windows build has no fault switch";
  int clean_status = -1, status = -1;
  bool clean_struck = true, struck = false;
  const auto clean = BoardAfter({}, &clean_status, &clean_struck);
  const auto got = BoardAfter({std::string("--fault=") + GetParam()}, &status, &struck);
  ASSERT_EQ(clean_status, 0);
  EXPECT_FALSE(clean_struck) << "the run without a fault met none";
  EXPECT_TRUE(struck) << "the interruption found its call";
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(got == clean) << "the files are those of a run without it";
}

INSTANTIATE_TEST_SUITE_P(Calls, InterruptedCallTest,
                         ::testing::Values("write:member:3:EINTR", "write:notice:2:EINTR",
                                           "write:report:1:EINTR", "read:member:5:EINTR",
                                           "read:settings:1:EINTR", "close:notice:3:EINTR",
                                           "close:settings:1:EINTR", "close:member:1:EINTR",
                                           "close:report:1:EINTR", "lock:member:1:EINTR"),
                         [](const ::testing::TestParamInfo<const char*>& call) {
                           // "write:member:3:EINTR" is WriteMember3.
                           std::string name;
                           bool word_start = true;
                           for (const char* c = call.param; *c != '\0' && *c != 'E'; ++c) {
                             if (*c == ':') {
                               word_start = true;
                               continue;
                             }
                             name += word_start && *c >= 'a' && *c <= 'z'
                                         ? static_cast<char>(*c - 'a' + 'A')
                                         : *c;
                             word_start = false;
                           }
                           return name;
                         });

// Record 1 is left as it is; record 2 lapses, so its notices are the first files after the
// report.
Bytes LapseAtTheSecondRecord() {
  return MemberFileBytes({MakeMember("Una Untouched", 60, PackedDate(2030, 1, 1)),
                          MakeMember("Larry Lapse", 50, PackedDate(2026, 12, 1))});
}

TEST(FileFaults, OutputDirRemovedDuringTheRunIsAMissingPathAtTheNextCreate) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "a Windows build has no fault switch";
  TempBoard board;
  const Bytes members = LapseAtTheSecondRecord();
  WriteFile("LKUSERS.DAT", members);
  WriteFile("LKEEP.CFG", testing_support::StandardConfigWith(6, "news"));
  std::filesystem::create_directory("news");
  // The run waits at record 1's write-back while the directory goes.
  const std::string pause = board.path + ".paused";
  const int pid = testing_support::StartProcess(
      LAPSEKEEPER_VARIANT,
      {"--date=2026-12-22", "--times=10:00:00", "--fault=write:member:1:pause:" + pause},
      board.path + ".out", board.path + ".err");
  for (int tries = 0; tries < 60000 && !FileExists(pause); ++tries) usleep(1000);
  ASSERT_TRUE(FileExists(pause));
  std::filesystem::remove_all("news");
  std::remove(pause.c_str());
  EXPECT_EQ(testing_support::WaitProcess(pid), 3);
  EXPECT_EQ(ReadFile(board.path + ".out"), "Runtime error 003 at 0006:0001.\r\n");
  EXPECT_NE(ReadFile(board.path + ".err")
                .find("runtime error 3 (path not found) creating the expired notice news\\2.CLR"),
            std::string::npos)
      << ReadFile(board.path + ".err");
  EXPECT_EQ(ReadFile("LKUSERS.DAT"), members);
  std::remove((board.path + ".out").c_str());
  std::remove((board.path + ".err").c_str());
}

TEST(FileFaults, AnOldReportThatCannotBeEmptiedEndsTheRunAtItsCreate) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "a Windows build has no fault switch";
  TempBoard board;
  const Bytes members = LapseAtTheSecondRecord();
  WriteFile("LKUSERS.DAT", members);
  WriteFile("LKEEP.CFG", StandardConfig());
  WriteFile("SUBSLOG.CLR", "last night's report");
  auto result = RunProcess(LAPSEKEEPER_VARIANT, {"--date=2026-12-22", "--times=10:00:00",
                                                 "--fault=truncate:report:1:EIO"});
  EXPECT_EQ(result.exit_status, 162);
  EXPECT_EQ(result.out, "Runtime error 162 at 0005:0001.\r\n");
  EXPECT_EQ(ReadFile("SUBSLOG.CLR"), "last night's report");
  EXPECT_EQ(ReadFile("LKUSERS.DAT"), members);
}

}  // namespace

namespace {

// Memory that runs out at any allocation, the first, the second ... until a run makes no more:
// every run ends by itself with status 71 and the line that says so, the terminal's screen
// first, and no record is half written: each is as it was read or as the run without the
// failure left it. A preview that runs out writes nothing.
TEST(OutOfMemory, AtAnyAllocationEndsWithItsLineAndNoRecordTorn) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "a sweep of runs under wine takes minutes";
  const std::vector<input::MemberRecord> members = {
      MakeMember("Alice Archer", 20, 0),
      MakeMember("Bob Baker", 60, testing_support::PackedDate(2026, 12, 1)),
      MakeMember("Carol Carter", 61, testing_support::PackedDate(2026, 12, 25)),
      MakeMember("Dave Dawson", 62, 0)};
  const Bytes original = MemberFileBytes(members);
  const std::vector<std::string> clock = {"--date=2026-12-22", "--times=10:00:00"};
  Bytes processed;
  {
    TempBoard board;
    WriteFile("LKUSERS.DAT", original);
    WriteFile("LKEEP.CFG", StandardConfig());
    ASSERT_EQ(RunProcess(LAPSEKEEPER_VARIANT, clock).exit_status, 0);
    processed = ReadFile("LKUSERS.DAT");
  }
  const std::string run_line =
      "lapsekeeper: stopped: out of memory; no record is half written: those before the record "
      "in hand keep their changes and the rest are as they were; run again once memory is free\n";
  const std::string other_line =
      "lapsekeeper: stopped: out of memory; nothing was written; run again once memory is free\n";
  int failures = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    ASSERT_LT(n, 5000) << "the runs never get past their allocations";
    TempBoard board;
    WriteFile("LKUSERS.DAT", original);
    WriteFile("LKEEP.CFG", StandardConfig());
    std::vector<std::string> args = clock;
    args.push_back("--fail-allocation=" + std::to_string(n));
    const testing_support::ProcessResult result = RunProcess(LAPSEKEEPER_VARIANT, args);
    const Bytes now = ReadFile("LKUSERS.DAT");
    if (result.exit_status == 0) {
      EXPECT_EQ(now, processed);
      break;
    }
    ++failures;
    ASSERT_EQ(result.exit_status, 71) << result.err;
    const std::string tail =
        result.err.substr(result.err.size() - std::min(result.err.size(), run_line.size()));
    EXPECT_TRUE(tail == run_line || result.err.ends_with(other_line)) << result.err;
    ASSERT_EQ(now.size(), original.size());
    for (size_t at = 0; at < now.size(); at += input::kRecordSize) {
      const Bytes record = now.substr(at, input::kRecordSize);
      EXPECT_TRUE(record == original.substr(at, input::kRecordSize) ||
                  record == processed.substr(at, input::kRecordSize))
          << "record " << at / input::kRecordSize + 1 << " is torn";
    }
  }
  EXPECT_GT(failures, 10);

  TempBoard board;
  WriteFile("LKUSERS.DAT", original);
  WriteFile("LKEEP.CFG", StandardConfig());
  const auto before = testing_support::FilesUnder();
  std::vector<std::string> args = clock;
  args.insert(args.end(), {"--fail-allocation=40", "-n"});
  const testing_support::ProcessResult preview = RunProcess(LAPSEKEEPER_VARIANT, args);
  EXPECT_EQ(preview.exit_status, 71);
  EXPECT_TRUE(preview.err.ends_with(other_line)) << preview.err;
  EXPECT_EQ(testing_support::FilesUnder(), before);
}

}  // namespace
