// SPDX-License-Identifier: MIT
// A system clock that shows a date the member file cannot hold (a dead battery shows 1970) is
// refused, by the run and the preview alike, before anything is shown or written; the years at
// the two ends of what a DOS date holds run as any other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/board.h"
#include "support/process.h"

namespace {

using testing_support::Bytes;
using testing_support::ListDir;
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

// A member the run would grant, one it would lapse and one it would warn, whatever the year.
Bytes Members() {
  return MemberFileBytes({MakeMember("Gail Grant", 20, 0),
                          MakeMember("Larry Lapse", 60, PackedDate(1980, 1, 1)),
                          MakeMember("Wanda Warn", 60, PackedDate(2107, 12, 31))});
}

struct ClockCase {
  const char* date;
  bool refused;
};

const ClockCase kClockCases[] = {
    {"1979-12-31", true},   // would run as 2107
    {"1970-01-01", true},   // would run as 2098
    {"2108-01-01", true},   // would run as 1980
    {"1980-01-01", false},  // the first day a DOS date holds
    {"2107-12-31", false},  // and the last
};

TEST(ClockEndToEnd, DateOutsideTheDosYearsIsRefusedBeforeAnythingIsWritten) {
  for (const ClockCase& c : kClockCases) {
    for (const bool preview : {false, true}) {
      SCOPED_TRACE(std::string(c.date) + (preview ? " --dry-run" : ""));
      TempBoard board;
      WriteFile("LKUSERS.DAT", Members());
      WriteFile("LKEEP.CFG", StandardConfig());
      std::vector<std::string> args = {std::string("--date=") + c.date, "--times=10:00:00"};
      if (preview) args.push_back("--dry-run");
      const ProcessResult result = RunProcess(kVariant, args);
      if (!c.refused) {
        EXPECT_EQ(result.exit_status, 0) << result.err;
        continue;
      }
      EXPECT_EQ(result.exit_status, 65);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(testing_support::ScreenOf(result.err), "") << "not even the banner";
      EXPECT_EQ(testing_support::LogLinesOf(result.err),
                std::string("lapsekeeper: refused: the system clock shows ") + c.date +
                    ", outside 1980-01-01 to 2107-12-31, the dates a member file holds; set the "
                    "clock and run again (nothing was written)\n");
      EXPECT_EQ(ReadFile("LKUSERS.DAT"), Members());
      EXPECT_EQ(ListDir(), (std::vector<std::string>{"LKEEP.CFG", "LKUSERS.DAT"}));
    }
  }
}

}  // namespace
