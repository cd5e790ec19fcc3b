// SPDX-License-Identifier: MIT
// Failures while the run writes its report and notices, made with real faults: what the operator
// sees, the exit status, and what the member file and the output directory are left holding.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/process.h"

namespace {

using testing_support::Bytes;
using testing_support::ConfigText;
using testing_support::FileExists;
using testing_support::MakeMember;
using testing_support::MemberFileBytes;
using testing_support::PackedDate;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::StandardConfig;
using testing_support::TempBoard;
using testing_support::WriteFile;

const std::string kVariant = LAPSEKEEPER_VARIANT;

// Record 1 is granted, record 2 lapses (its notices are 2.CLR and 2.BBS), record 3 is untouched.
struct NoticeBoard {
  NoticeBoard() {
    before = {MakeMember("Alice Archer", 20, 0),
              MakeMember("Bob Baker", 50, PackedDate(2026, 12, 1)),
              MakeMember("Carol Carter", 60, PackedDate(2030, 1, 1))};
    WriteFile("LKUSERS.DAT", MemberFileBytes(before));
    WriteFile("LKEEP.CFG", StandardConfig());
  }

  // The member file as a run that failed at record 2 leaves it: record 1 written back with its
  // grant, records 2 and 3 as they were.
  Bytes FailedAtSecondRecord() const {
    std::vector<input::MemberRecord> after = before;
    input::SetExpiry(after[0], PackedDate(2027, 1, 21));
    return MemberFileBytes(after);
  }

  std::vector<input::MemberRecord> before;
};

ProcessResult RunBoard(const std::string& prefix = "", const std::string& fault = "") {
  const std::string command = prefix + kVariant + " --date=2026-12-22 --times=10:00:00" +
                              (fault.empty() ? "" : " --fault=" + fault);
  return RunProcess("/bin/sh", {"-c", command});
}

void ExpectReportWithoutTotals() {
  const Bytes report = ReadFile("SUBSLOG.CLR");
  EXPECT_NE(report.find(" was given a "), std::string::npos);
  EXPECT_NE(report.find("Subscription Expired!"), std::string::npos);
  EXPECT_EQ(report.find("Users Processed"), std::string::npos);
}

// What a notice's name holds after the failed run.
enum class Left {
  kUnchecked,  // a directory or a device stands there
  kMissing,
  kEmpty,
  kOldNotice,  // the file of an earlier run, as it was
  kWhole,      // the notice, complete: the golden board's record 2 lapses as this one does
};

void ExpectLeft(const std::string& name, Left left) {
  SCOPED_TRACE(name);
  switch (left) {
    case Left::kUnchecked:
      break;
    case Left::kMissing:
      EXPECT_FALSE(FileExists(name));
      break;
    case Left::kEmpty:
      EXPECT_EQ(ReadFile(name), "");
      break;
    case Left::kOldNotice:
      EXPECT_EQ(ReadFile(name), "old notice");
      break;
    case Left::kWhole:
      EXPECT_EQ(ReadFile(name), testing_support::GoldenFile(name));
      break;
  }
}

struct NoticeFailure {
  const char* name;
  void (*obstacle)();  // puts in the way of record 2's notices what makes them fail
  const char* prefix;  // shell words before the program's, to set a limit
  const char* fault;   // for --fault=, or ""
  int exit_status;
  const char* report;  // the run-time error report on standard output
  Left clr;
  Left bbs;
};

// The case's name in test names and failure messages.
void PrintTo(const NoticeFailure& c, std::ostream* os) { *os << c.name; }

class NoticeFailureTest : public ::testing::TestWithParam<NoticeFailure> {};

// The run ends at record 2's notices: record 1 has been written back with its grant, the report
// holds both event lines and no totals.
TEST_P(NoticeFailureTest, EndsWithTheErrorAtTheNotice) {
  const NoticeFailure& c = GetParam();
  if (*c.prefix != '\0' && testing_support::kUnderEmulator) {
    GTEST_SKIP() << "the emulator holds descriptors of its own";
  }
  if (*c.fault != '\0' && testing_support::kUnderWine) {
    GTEST_SKIP() << "a Windows build has no fault switch";
  }
  TempBoard board;
  NoticeBoard notice_board;
  c.obstacle();
  ProcessResult result = RunBoard(c.prefix, c.fault);
  EXPECT_EQ(result.exit_status, c.exit_status);
  EXPECT_EQ(result.out, c.report);
  EXPECT_EQ(ReadFile("LKUSERS.DAT"), notice_board.FailedAtSecondRecord());
  ExpectLeft("2.CLR", c.clr);
  ExpectLeft("2.BBS", c.bbs);
  ExpectReportWithoutTotals();
}

INSTANTIATE_TEST_SUITE_P(
    Notices, NoticeFailureTest,
    ::testing::Values(
        NoticeFailure{"ReadOnlyNoticeFileIsAccessDenied",
                      [] {
                        WriteFile("2.CLR", "old notice");
                        chmod("2.CLR", 0444);
                      },
                      "", "", 5, "Runtime error 005 at 0006:0001.\r\n", Left::kOldNotice,
                      Left::kMissing},
        // The .CLR notice comes first and is complete.
        NoticeFailure{"DirectoryOfTheNoticesNameIsAccessDenied",
                      [] { std::filesystem::create_directory("2.bbs"); }, "", "", 5,
                      "Runtime error 005 at 0006:0003.\r\n", Left::kWhole, Left::kUnchecked},
        // The standard streams, the member file, the board directory held for its lock and the
        // report take descriptors 0 to 5.
        NoticeFailure{"TooFewFileHandlesForANoticeIsError4", [] {}, "ulimit -n 6 && exec ", "", 4,
                      "Runtime error 004 at 0006:0001.\r\n", Left::kMissing, Left::kMissing},
        // The closing of 2.CLR fails; 2.BBS is still created, empty, and its creation reports it.
        NoticeFailure{"FullDiskClosingANoticeIsReportedAtTheNextNotice", [] {}, "",
                      "write:notice:1:ENOSPC", 101, "Runtime error 101 at 0006:0003.\r\n",
                      Left::kEmpty, Left::kEmpty}),
    [](const ::testing::TestParamInfo<NoticeFailure>& failure) {
      return std::string(failure.param.name);
    });

// Blanks at the end of a name's base or extension are padding, as DOS stores names, on every
// system; blanks inside a name stay. The preview shows the names as the run makes them.
TEST(BulletinNames, BlanksAtTheEndOfTheNamesPartsArePadding) {
  TempBoard board;
  NoticeBoard notice_board;
  std::vector<std::string> lines = testing_support::StandardConfigLines();
  lines[5] = "my news  ";
  lines[6] = "SUBSLOG ";
  WriteFile("LKEEP.CFG", ConfigText(lines));
  std::filesystem::create_directory("my news");

  const ProcessResult preview =
      RunProcess(kVariant, {"--date=2026-12-22", "--times=10:00:00", "--dry-run"});
  EXPECT_EQ(preview.exit_status, 0) << preview.err;
  EXPECT_NE(preview.out.find("  output directory  \"my news\\\"\n"), std::string::npos)
      << preview.out;
  EXPECT_NE(preview.out.find("  report name       \"SUBSLOG\"\n"), std::string::npos);

  EXPECT_EQ(RunBoard().exit_status, 0);
  EXPECT_EQ(testing_support::ListDir(),
            (std::vector<std::string>{"LKEEP.CFG", "LKUSERS.DAT", "my news"}));
  EXPECT_EQ(testing_support::ListDir("my news"),
            (std::vector<std::string>{"2.BBS", "2.CLR", "SUBSLOG.CLR"}));
  EXPECT_EQ(ReadFile("my news/2.CLR"), testing_support::GoldenFile("2.CLR"));
}

TEST(BulletinFailures, NoticeNeverReplacesTheReport) {
  TempBoard board;
  NoticeBoard notice_board;
  // ReportName "2" makes the report 2.CLR, the name of record 2's expired notice.
  WriteFile("LKEEP.CFG", ConfigText({"10", "20 30", "7", "33 36 37", "255 250 100 99 90", ".", "2",
                                     "TRUE", "Renew now.", "Lowered."}));
  ProcessResult result = RunBoard();
  EXPECT_EQ(result.exit_status, 5);
  EXPECT_EQ(result.out, "Runtime error 005 at 0006:0001.\r\n");
  const Bytes report = ReadFile("2.CLR");
  EXPECT_EQ(report.substr(0, 3), "\x03\x10\x0C") << "the report is still the report";
  EXPECT_NE(report.find(" was given a "), std::string::npos);
  EXPECT_FALSE(FileExists("2.BBS"));
  EXPECT_EQ(ReadFile("LKUSERS.DAT"), notice_board.FailedAtSecondRecord());
}

TEST(BulletinFailures, TwoRunsLeaveOnlyTheSecondRunsReport) {
  TempBoard board;
  NoticeBoard notice_board;
  ASSERT_EQ(RunBoard().exit_status, 0);
  const Bytes first = ReadFile("SUBSLOG.CLR");
  ProcessResult second = RunBoard();
  ASSERT_EQ(second.exit_status, 0);
  const Bytes report = ReadFile("SUBSLOG.CLR");
  // The second run finds the grant made and the lapse done: no event lines at all.
  EXPECT_NE(report, first);
  EXPECT_EQ(report.find(" was given a "), std::string::npos);
  EXPECT_EQ(report.find("Subscription Expired!"), std::string::npos);
  const size_t totals = report.find("Users Processed: 3");
  EXPECT_NE(totals, std::string::npos);
  EXPECT_EQ(totals, report.rfind("Users Processed")) << "one report's totals, not two";
}

}  // namespace
