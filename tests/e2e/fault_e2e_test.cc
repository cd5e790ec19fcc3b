// Run-time errors the machine cannot make on demand (a read fault, a write-protected disk, a
// file that shrinks), injected into the test variant of the program through its fault switch:
// one case per error, each with the report the operator sees and what the member file keeps.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/process.h"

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
                      FaultCase{"RecordComesBackShort", "read:member:2:short:315",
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

}  // namespace
