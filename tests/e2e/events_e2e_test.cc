// SPDX-License-Identifier: MIT
// A run's events (--events) as a process: night after night, each line is the run's own
// decision for that member, the very line the preview of that night gives, and the records the
// run changed are those its grant and lapse lines name; the totals follow once the run is on disk.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "input/member_record.h"
#include "support/board.h"
#include "support/process.h"

namespace {

using testing_support::Bytes;
using testing_support::MakeMember;
using testing_support::PackedDate;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::TempBoard;
using testing_support::WriteFile;

const std::string kVariant = LAPSEKEEPER_VARIANT;

std::string NightText(std::chrono::sys_days night) {
  const std::chrono::year_month_day day{night};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return text;
}

// The lines of `text` that begin with `prefix`.
std::vector<std::string> LinesStarting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// The numbers of the records whose bytes differ between two member files.
std::set<int> ChangedRecords(const Bytes& before, const Bytes& after) {
  std::set<int> changed;
  for (size_t at = 0; at + input::kRecordSize <= after.size(); at += input::kRecordSize) {
    if (before.compare(at, input::kRecordSize, after, at, input::kRecordSize) != 0) {
      changed.insert(static_cast<int>(at / input::kRecordSize) + 1);
    }
  }
  return changed;
}

// The records that a grant or lapse line names.
std::set<int> GrantedOrLapsed(const std::vector<std::string>& events) {
  std::set<int> named;
  for (const std::string& line : events) {
    int record = 0;
    if (line.find(": granted, ") != std::string::npos ||
        line.find(": lapsed, ") != std::string::npos) {
      if (std::sscanf(line.c_str(), "record %d ", &record) == 1) named.insert(record);
    }
  }
  return named;
}

TEST(EventsEndToEnd, AMonthOfNightsTellsEachDecisionTheRunMade) {
  // Sixty-two starts of the program: under wine, on a machine of two cores, a start now and then
  // ends at once with status 1 and no word, wine's and not the program's. The events are the
  // run's own on every system; the test below starts the Windows build for them.
  if (testing_support::kUnderWine) GTEST_SKIP() << "sixty-two starts under wine";
  using std::chrono::days;
  TempBoard board;
  // Ends over the month, a year's end among them, a name with code page 437 letters, exempt and
  // low members, and new members granted a trial that lapses within the month.
  WriteFile("LKUSERS.DAT", testing_support::MemberFileBytes({
                               MakeMember("Gail Grant", 20, 0),
                               MakeMember("Larry Lapse", 60, PackedDate(2026, 12, 19)),
                               MakeMember("Wanda Warn", 60, PackedDate(2026, 12, 31)),
                               MakeMember("Nina Newyear", 60, PackedDate(2027, 1, 1, 0x4000)),
                               MakeMember("Ed Exempt", 100, PackedDate(2026, 12, 25)),
                               MakeMember("Lou Low", 5, PackedDate(2027, 1, 10)),
                               MakeMember("Z\x81rich M\x81ller", 50, PackedDate(2027, 1, 3)),
                               MakeMember("Una Untouched", 60, PackedDate(2027, 9, 1)),
                           }));
  WriteFile("LKEEP.CFG", testing_support::StandardConfig());
  const std::chrono::sys_days first =
      std::chrono::year{2026} / std::chrono::December / std::chrono::day{18};
  int nights_with_events = 0;
  for (int night = 0; night < 31; ++night) {
    const std::string date = NightText(first + days{night});
    const ProcessResult preview = RunProcess(kVariant, {"--date=" + date, "--dry-run"});
    ASSERT_EQ(preview.exit_status, 0) << date << preview.err;
    const Bytes before = ReadFile("LKUSERS.DAT");
    const ProcessResult run = RunProcess(kVariant, {"--date=" + date, "--events", "--quiet"});
    ASSERT_EQ(run.exit_status, 0) << date << run.err;
    EXPECT_EQ(run.err, "") << date;

    const std::vector<std::string> events = LinesStarting(run.out, "record ");
    EXPECT_EQ(events, LinesStarting(preview.out, "record ")) << date;
    EXPECT_EQ(GrantedOrLapsed(events), ChangedRecords(before, ReadFile("LKUSERS.DAT"))) << date;
    const std::vector<std::string> totals = LinesStarting(run.out, "totals: ");
    ASSERT_EQ(totals.size(), 1u) << date << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - totals[0].size() - 1), totals[0] + "\n")
        << "the totals come last";
    if (!events.empty()) ++nights_with_events;
    if (date == "2027-01-03") {
      EXPECT_EQ(events, std::vector<std::string>{"record 7 Z\u00fcrich M\u00fcller: lapsed, "
                                                 "level 50 -> 10"});
      EXPECT_EQ(totals[0], "totals: 0 granted, 1 lapsed, 0 warned, of 8 records");
    }
  }
  EXPECT_GE(nights_with_events, 8) << "the month's events fall on many nights";
}

TEST(EventsEndToEnd, ARunThatEndsEarlyHasNoTotalsAndAQuietRunPrintsOnlyThem) {
  TempBoard board;
  WriteFile("LKUSERS.DAT", testing_support::MemberFileBytes(
                               {MakeMember("Una Untouched", 60, PackedDate(2027, 9, 1))}));
  WriteFile("LKEEP.CFG", testing_support::StandardConfig());
  const ProcessResult quiet = RunProcess(kVariant, {"--date=2027-01-05", "--events", "--quiet"});
  ASSERT_EQ(quiet.exit_status, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "totals: 0 granted, 0 lapsed, 0 warned, of 1 record\n");

  // The output directory gone: the run stops at its report, and its events have no totals.
  WriteFile("LKEEP.CFG", testing_support::StandardConfigWith(6, "MISSING"));
  const ProcessResult stopped = RunProcess(kVariant, {"--date=2027-01-05", "--events", "--quiet"});
  EXPECT_EQ(stopped.exit_status, 3) << stopped.err;
  EXPECT_TRUE(LinesStarting(stopped.out, "totals: ").empty()) << stopped.out;
}

}  // namespace
