// Failures while the run writes its report and notices, made with real faults: what the operator
// sees, the exit status, and what the member file and the output directory are left holding.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/board.h"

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

ProcessResult RunBoard(const std::string& prefix = "") {
  const std::string command = prefix + kVariant + " --date=2026-12-22 --times=10:00:00";
  return RunProcess("/bin/sh", {"-c", command});
}

void ExpectReportWithoutTotals() {
  const Bytes report = ReadFile("SUBSLOG.CLR");
  EXPECT_NE(report.find(" was given a "), std::string::npos);
  EXPECT_NE(report.find("Subscription Expired!"), std::string::npos);
  EXPECT_EQ(report.find("Users Processed"), std::string::npos);
}

TEST(BulletinFailures, ReadOnlyNoticeFileIsAccessDenied) {
  TempBoard board;
  NoticeBoard notice_board;
  WriteFile("2.CLR", "old notice");
  chmod("2.CLR", 0444);
  ProcessResult result = RunBoard();
  EXPECT_EQ(result.exit_status, 5);
  EXPECT_EQ(result.out, "Runtime error 005 at 0006:0001.\r\n");
  EXPECT_EQ(ReadFile("LKUSERS.DAT"), notice_board.FailedAtSecondRecord());
  EXPECT_EQ(ReadFile("2.CLR"), "old notice");
  EXPECT_FALSE(FileExists("2.BBS"));
  ExpectReportWithoutTotals();
}

TEST(BulletinFailures, DirectoryOfTheNoticesNameIsAccessDenied) {
  TempBoard board;
  NoticeBoard notice_board;
  std::filesystem::create_directory("2.bbs");
  ProcessResult result = RunBoard();
  EXPECT_EQ(result.exit_status, 5);
  EXPECT_EQ(result.out, "Runtime error 005 at 0006:0003.\r\n");
  EXPECT_EQ(ReadFile("LKUSERS.DAT"), notice_board.FailedAtSecondRecord());
  EXPECT_TRUE(FileExists("2.CLR")) << "the .CLR notice comes first and is complete";
  ExpectReportWithoutTotals();
}

TEST(BulletinFailures, TooFewFileHandlesForANoticeIsError4) {
  if (testing_support::kUnderEmulator) GTEST_SKIP() << "the emulator holds descriptors of its own";
  TempBoard board;
  NoticeBoard notice_board;
  // The standard streams, the member file and the report take descriptors 0 to 4.
  ProcessResult result = RunBoard("ulimit -n 5 && exec ");
  EXPECT_EQ(result.exit_status, 4);
  EXPECT_EQ(result.out, "Runtime error 004 at 0006:0001.\r\n");
  EXPECT_EQ(ReadFile("LKUSERS.DAT"), notice_board.FailedAtSecondRecord());
}

TEST(BulletinFailures, FullDiskClosingANoticeIsReportedAtTheNextNotice) {
  TempBoard board;
  NoticeBoard notice_board;
  std::filesystem::create_symlink("/dev/full", "2.CLR");
  ProcessResult result = RunBoard();
  // The closing of 2.CLR fails; 2.BBS is still created, empty, and its creation reports it.
  EXPECT_EQ(result.exit_status, 101);
  EXPECT_EQ(result.out, "Runtime error 101 at 0006:0003.\r\n");
  EXPECT_EQ(ReadFile("2.BBS"), "");
  EXPECT_EQ(ReadFile("LKUSERS.DAT"), notice_board.FailedAtSecondRecord());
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
