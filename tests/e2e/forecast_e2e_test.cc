// SPDX-License-Identifier: MIT
// The forecast as a process: its counts are those of real runs made night after night on a copy
// of the board, it starts from the clock's night or from --date, and it writes nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/outcome_check.h"
#include "support/process.h"

namespace {

using testing_support::Bytes;
using testing_support::FilesUnder;
using testing_support::MakeMember;
using testing_support::PackedDate;
using testing_support::ProcessResult;
using testing_support::RunProcess;
using testing_support::TempBoard;
using testing_support::WriteFile;

const std::string kVariant = LAPSEKEEPER_VARIANT;

// Members whose ends fall over the coming weeks, across a year's end and February: lapses on
// their night or the next (a time of day), warnings before them, grants that lapse 30 nights on,
// exempt members, members below the lapsed level; then a part-record.
Bytes ComingWeeksBoard() {
  std::vector<input::MemberRecord> records = {
      MakeMember("Gail Grant", 20, 0),
      MakeMember("Larry Lapse", 60, PackedDate(2026, 12, 19)),
      MakeMember("Wanda Warn", 60, PackedDate(2026, 12, 31)),
      MakeMember("Nina Newyear", 60, PackedDate(2027, 1, 1, 0x4000)),
      MakeMember("Ed Exempt", 100, PackedDate(2026, 12, 25)),
      MakeMember("Lou Low", 5, PackedDate(2027, 1, 10)),
      MakeMember("Fay February", 50, PackedDate(2027, 2, 28)),
      MakeMember("Mark March", 50, PackedDate(2027, 3, 1)),
      MakeMember("Una Untouched", 60, PackedDate(2027, 9, 1)),
      MakeMember("Ace Already", 10, PackedDate(2026, 1, 1)),
      MakeMember("Greg Grant", 20, 0),
  };
  return testing_support::MemberFileBytes(records) + "tail";
}

std::string NightText(std::chrono::year_month_day day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return text;
}

TEST(ForecastEndToEnd, CountsAreThoseOfRealRunsNightAfterNight) {
  using std::chrono::days;
  using std::chrono::sys_days;
  const std::chrono::year_month_day first{std::chrono::year{2026}, std::chrono::December,
                                          std::chrono::day{20}};
  constexpr int kNights = 75;  // to early March

  TempBoard board;
  WriteFile("LKUSERS.DAT", ComingWeeksBoard());
  WriteFile("LKEEP.CFG", testing_support::StandardConfig());
  const auto before = FilesUnder();
  // The variant's clock says 1 June; --date names the first night.
  const ProcessResult forecast =
      RunProcess(kVariant, {"--date=2027-06-01", "--forecast", std::to_string(kNights), "--date",
                            NightText(first), "--csv"});
  ASSERT_EQ(forecast.exit_status, 0) << forecast.err;
  EXPECT_EQ(forecast.err, "");
  EXPECT_EQ(FilesUnder(), before) << "a forecast writes nothing";

  // The real runs, one a night on the board itself, each counted from its closing line.
  std::string expected = "date,granted,lapsed,warned\n";
  int lapsed_in_all = 0;
  for (int night = 0; night < kNights; ++night) {
    const std::string date = NightText(sys_days{first} + days{night});
    const ProcessResult run = RunProcess(kVariant, {"--date=" + date, "--times=02:00:00"});
    ASSERT_EQ(run.exit_status, 0) << date << run.err;
    const size_t at = run.err.find(" completed: ");
    ASSERT_NE(at, std::string::npos) << run.err;
    int records = 0, granted = 0, lapsed = 0, warned = 0;
    ASSERT_EQ(std::sscanf(run.err.c_str() + at,
                          " completed: %d records, %d granted, %d lapsed, %d warned", &records,
                          &granted, &lapsed, &warned),
              4)
        << run.err;
    expected += date + "," + std::to_string(granted) + "," + std::to_string(lapsed) + "," +
                std::to_string(warned) + "\n";
    lapsed_in_all += lapsed;
  }
  EXPECT_EQ(forecast.out, expected);
  EXPECT_GE(lapsed_in_all, 8) << "the board lapses over the weeks, not all on one night";
}

TEST(ForecastEndToEnd, StartsTonightOrOnTheDateGivenAndShowsOnlyNightsWithEvents) {
  TempBoard board;
  WriteFile("LKUSERS.DAT", ComingWeeksBoard());
  WriteFile("LKEEP.CFG", testing_support::StandardConfig());
  const ProcessResult tonight = RunProcess(kVariant, {"--date=2027-02-26", "--forecast", "7"});
  const ProcessResult dated =
      RunProcess(kVariant, {"--date=2026-01-01", "--forecast", "7", "--date", "2027-02-26"});
  ASSERT_EQ(tonight.exit_status, 0) << tonight.err;
  EXPECT_EQ(dated.out, tonight.out);
  // The first night lapses the four past their end (Lou Low raised) and grants the two new
  // members; Fay February is warned from 26 February and lapses on the 28th, Mark March on
  // 1 March. The bars: the widest night's 4 lapses fill the line, 1 lapse takes a quarter of it.
  const std::string widest = "2027-02-26  granted 2  lapsed 4  warned 2  ";
  const size_t room = 80 - widest.size();
  EXPECT_EQ(tonight.out,
            "forecast of 7 nights from 2027-02-26, 11 records, no renewals:\n" + widest +
                std::string(room, '#') + "\n" + "2027-02-27  granted 0  lapsed 0  warned 2\n" +
                "2027-02-28  granted 0  lapsed 1  warned 1  " + std::string((room + 3) / 4, '#') +
                "\n" + "2027-03-01  granted 0  lapsed 1  warned 0  " +
                std::string((room + 3) / 4, '#') + "\n" +
                "in all: 2 granted, 6 lapsed, 5 warned; nothing was written\n");
}

// A forecast and the paths make nothing but their standard output: one that takes nothing fails
// them as it fails a preview.
TEST(ForecastEndToEnd, StandardOutputThatCannotBeWrittenFailsTheForecastAndThePaths) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "wine's own standard streams stand between";
  struct Case {
    std::vector<std::string> args;
    const char* line;
  };
  const Case cases[] = {
      {{"--forecast", "30"},
       "lapsekeeper: error 101 (disk write error) writing the forecast to standard output\n"},
      {{"--forecast", "30", "--csv"},
       "lapsekeeper: error 101 (disk write error) writing the forecast to standard output\n"},
      {{"-n", "--paths"},
       "lapsekeeper: error 101 (disk write error) writing the paths to standard output\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    TempBoard board;
    WriteFile("LKUSERS.DAT", ComingWeeksBoard());
    WriteFile("LKEEP.CFG", testing_support::StandardConfig());
    const auto before = FilesUnder();
    int err_pipe[2];
    ASSERT_EQ(pipe(err_pipe), 0);
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      testing_support::ExecWithStreams(kVariant, c.args, open("/dev/null", O_RDONLY), full,
                                       err_pipe[1]);
    }
    close(err_pipe[1]);
    close(full);
    ProcessResult result;
    testing_support::ReadToEnds(open("/dev/null", O_RDONLY), err_pipe[0], &result);
    result.exit_status = testing_support::WaitProcess(pid);
    EXPECT_EQ(result.exit_status, 74);
    EXPECT_EQ(result.err, c.line);
    EXPECT_EQ(FilesUnder(), before);
  }
}

}  // namespace
