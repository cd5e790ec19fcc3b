// SPDX-License-Identifier: MIT
// A standard error that cannot take the screen, on a full device or closed: a run that would have
// completed ends with the run-time error report at its last step, one that had ended otherwise
// keeps that ending, and every file is as the same run with a writable screen leaves it.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/process.h"

namespace {

using testing_support::Bytes;
using testing_support::MakeMember;
using testing_support::MemberFileBytes;
using testing_support::PackedDate;
using testing_support::ProcessResult;
using testing_support::StandardConfig;
using testing_support::TempBoard;
using testing_support::WriteFile;

struct UnwritableCase {
  const char* name;
  const char* redirect;  // for the shell: what the run's standard streams are
  const char* fault;     // for --fault=, or "" for none
  bool with_config;
  // The report on standard output and the exit status, or "" when the run's own ending stands.
  const char* report;
  int exit_status;
};
void PrintTo(const UnwritableCase& c, std::ostream* out) { *out << c.name; }

// A granted member, one left alone and one who lapses: the report and both kinds of notice.
Bytes Members() {
  return MemberFileBytes({MakeMember("Alice Archer", 20, 0), MakeMember("Bob Baker", 60, 0),
                          MakeMember("Carol Carter", 60, PackedDate(2020, 1, 1))});
}

// Runs the program on a fresh copy of the board with its streams as `redirect` says.
ProcessResult RunBoard(const UnwritableCase& c, const std::string& redirect,
                       std::map<std::string, Bytes>* files) {
  TempBoard board;
  WriteFile("LKUSERS.DAT", Members());
  if (c.with_config) WriteFile("LKEEP.CFG", StandardConfig());
  std::string command =
      "exec '" LAPSEKEEPER_VARIANT "' --date=2026-12-22 --times=10:00:50,10:01:05";
  if (*c.fault != '\0') command += std::string(" --fault=") + c.fault;
  ProcessResult result = testing_support::RunProcess("/bin/sh", {"-c", command + " " + redirect});
  *files = testing_support::FilesUnder();
  return result;
}

class UnwritableScreen : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(UnwritableScreen, EndsTheRunAndKeepsEveryFileAsAWritableOneWould) {
  const UnwritableCase& c = GetParam();
  if (*c.fault != '\0' && testing_support::kUnderWine) {
    GTEST_SKIP() << "a Windows build has no fault switch";
  }
  std::map<std::string, Bytes> written, expected;
  const ProcessResult writable = RunBoard(c, "", &expected);
  const ProcessResult result = RunBoard(c, c.redirect, &written);

  if (*c.report != '\0') {
    ASSERT_EQ(writable.exit_status, 0) << "the run would have completed";
    EXPECT_EQ(result.out, c.report);
    EXPECT_EQ(result.exit_status, c.exit_status);
  } else {
    ASSERT_NE(writable.exit_status, 0) << "the run ends otherwise";
    EXPECT_EQ(result.out, writable.out);
    EXPECT_EQ(result.exit_status, writable.exit_status);
  }
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(written, expected);
}

const UnwritableCase kUnwritableCases[] = {
    {"FullDevice", "2>/dev/full", "", true, "Runtime error 101 at 0001:0010.\r\n", 101},
    {"Closed", "2>&-", "", true, "Runtime error 162 at 0001:0010.\r\n", 162},
    {"FullDeviceAfterAStop", "2>/dev/full", "", false, "", 0},
    {"ClosedAfterAStop", "2>&-", "", false, "", 0},
    {"FullDeviceAfterARuntimeError", "2>/dev/full", "create:notice:2:EACCES", true, "", 0},
    {"ClosedAfterARuntimeError", "2>&-", "create:notice:2:EACCES", true, "", 0},
    {"FullDeviceAfterCtrlBreak", "2>/dev/full", "create:notice:2:SIGINT", true, "", 0},
    {"ClosedAfterCtrlBreak", "2>&-", "create:notice:2:SIGINT", true, "", 0},
};

std::string CaseName(const testing::TestParamInfo<UnwritableCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Streams, UnwritableScreen, testing::ValuesIn(kUnwritableCases), CaseName);

}  // namespace
