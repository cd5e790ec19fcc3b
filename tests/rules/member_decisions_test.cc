#include "rules/member_decisions.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/file.h"
#include "support/board.h"

namespace rules {
namespace {

using testing_support::PackedDate;

using testing_support::FileExists;
using testing_support::ReadFile;

// Every visit here runs on 15 March 1994.
constexpr platform::DateReading kToday{1994, 3, 15};
constexpr int16_t kExpiredLevel = 10;

input::RunSettings StandardSettings() {
  input::RunSettings settings;
  settings.expired_level = kExpiredLevel;
  settings.free_level = 20;
  settings.free_days = 30;
  settings.warn_days = 7;
  settings.highlight_colour = 33;
  settings.message_colour = 36;
  settings.text_colour = 37;
  settings.exempt_levels = {255, 250, 100, 99, 90};
  // No directory: the notices land in the board directory as "1.CLR" and "1.BBS".
  settings.output_dir = "";
  settings.report_name = "SUBSLOG";
  settings.clear_on_expiry = "TRUE";
  settings.warning_message = "Please renew soon.";
  settings.expired_message = "Please renew.";
  return settings;
}

// What one visit did, seen from outside.
struct Outcome {
  run::Status status;
  input::MemberRecord record;
  run::RunState state;
  DateRecord working;
  int report_lines = 0;
  bool clr_notice = false;
  bool bbs_notice = false;
  std::string bbs_text;  // the plain notice, empty when there is none
};

int CountLines(const std::string& text) {
  int lines = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) {
    ++lines;
  }
  return lines;
}

class VisitMemberTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { platform::console::Start(); }

  // Visits `record` at `record_index` in the board directory, with the report in SUBSLOG.CLR.
  Outcome RunVisit(const input::RunSettings& settings, const input::MemberRecord& record,
                   int16_t record_index = 0) {
    Outcome out;
    out.record = record;
    out.state.record_count = 1;
    out.state.record_index = record_index;
    Calendar calendar;
    TakeToday(kToday, calendar);
    platform::File report;
    EXPECT_EQ(platform::CreateText("SUBSLOG.CLR", &report), 0);
    const std::string display_name = "MEMBER..........";
    Visit visit{settings, calendar, out.state, report, display_name};
    out.status = VisitMember(out.record, visit);
    EXPECT_EQ(platform::Close(report), 0);
    out.working = calendar.working;
    out.report_lines = CountLines(ReadFile("SUBSLOG.CLR"));
    const std::string number = std::to_string(record_index + 1);
    out.clr_notice = FileExists(number + ".CLR");
    out.bbs_notice = FileExists(number + ".BBS");
    if (out.bbs_notice) out.bbs_text = ReadFile(number + ".BBS");
    return out;
  }

  testing_support::TempBoard board;
};

// --- The decisions, one visit per row ------------------------------------------------------

enum Grant { kNoGrant, kGrant };
enum Lapse { kNoLapse, kLapse };
enum Warning { kNoWarning, kWarning };
enum Block { kKept, kCleared };

struct Want {
  Grant grant;
  Lapse lapse;
  Warning warning;
  int16_t level;
  uint32_t expiry;
  Block block;
};

// The member and what differs from the standard settings (lapsed 10, free 20 for 30 days, warn
// 7, exempt 255 250 100 99 90, clear "TRUE").
struct VisitCase {
  const char* what;
  int16_t level;
  uint32_t expiry;
  Want want;
  int16_t free_level = 20;
  int16_t free_days = 30;
  int16_t warn_days = 7;
  std::array<int16_t, 5> exempt_levels = {255, 250, 100, 99, 90};
  const char* clear_on_expiry = "TRUE";
};

TEST_F(VisitMemberTest, GrantsLapsesAndWarnsByTheDecisionTable) {
  const uint32_t past = PackedDate(1994, 3, 1);
  const uint32_t today = PackedDate(1994, 3, 15);
  const uint32_t today_late = today | 1u;  // 00:00:02 today: comes tomorrow
  const uint32_t in_5_days = PackedDate(1994, 3, 20);
  const uint32_t in_7_days = PackedDate(1994, 3, 22);
  const uint32_t in_8_days = PackedDate(1994, 3, 23);
  const uint32_t far = PackedDate(1994, 5, 15);
  const uint32_t in_96_years = PackedDate(2090, 1, 1);  // 34,966 days wraps to -30,570

  const VisitCase cases[] = {
      // The lapse and the warning.
      {.what = "no end date: nothing, though the days left to 1980 are negative",
       .level = 30, .expiry = 0,
       .want = {kNoGrant, kNoLapse, kNoWarning, 30, 0, kKept}},
      {.what = "at the lapsed level, end date past", .level = 10, .expiry = past,
       .want = {kNoGrant, kNoLapse, kNoWarning, 10, past, kKept}},
      {.what = "at the lapsed level, end date near", .level = 10, .expiry = in_5_days,
       .want = {kNoGrant, kNoLapse, kNoWarning, 10, in_5_days, kKept}},
      {.what = "exempt (slot 3), end date past", .level = 100, .expiry = past,
       .want = {kNoGrant, kNoLapse, kNoWarning, 100, past, kKept}},
      {.what = "exempt (slot 1), end date past", .level = 255, .expiry = past,
       .want = {kNoGrant, kNoLapse, kNoWarning, 255, past, kKept}},
      {.what = "exempt, end date near", .level = 100, .expiry = in_5_days,
       .want = {kNoGrant, kNoLapse, kNoWarning, 100, in_5_days, kKept}},
      {.what = "below the lapsed level, end date past: raised", .level = 5, .expiry = past,
       .want = {kNoGrant, kLapse, kNoWarning, 10, past, kCleared}},
      {.what = "above the lapsed level, end date past: lowered", .level = 30, .expiry = past,
       .want = {kNoGrant, kLapse, kNoWarning, 10, past, kCleared}},
      {.what = "end date today at time 0 has come", .level = 30, .expiry = today,
       .want = {kNoGrant, kLapse, kNoWarning, 10, today, kCleared}},
      {.what = "below the lapsed level, end date near: not warned", .level = 5,
       .expiry = in_5_days, .want = {kNoGrant, kNoLapse, kNoWarning, 5, in_5_days, kKept}},
      {.what = "a negative level is below the lapsed level: not warned", .level = -5,
       .expiry = in_5_days, .want = {kNoGrant, kNoLapse, kNoWarning, -5, in_5_days, kKept}},
      {.what = "above, 5 days left: warned", .level = 30, .expiry = in_5_days,
       .want = {kNoGrant, kNoLapse, kWarning, 30, in_5_days, kKept}},
      {.what = "above, days left equal to WarnDays: warned", .level = 30, .expiry = in_7_days,
       .want = {kNoGrant, kNoLapse, kWarning, 30, in_7_days, kKept}},
      {.what = "above, one day beyond WarnDays", .level = 30, .expiry = in_8_days,
       .want = {kNoGrant, kNoLapse, kNoWarning, 30, in_8_days, kKept}},
      {.what = "above, end date far ahead", .level = 30, .expiry = far,
       .want = {kNoGrant, kNoLapse, kNoWarning, 30, far, kKept}},
      {.what = "end date today with a time word: not come, 0 days left, warned", .level = 30,
       .expiry = today_late, .want = {kNoGrant, kNoLapse, kWarning, 30, today_late, kKept}},
      {.what = "96 years ahead the days left wrap negative: warned", .level = 30,
       .expiry = in_96_years, .want = {kNoGrant, kNoLapse, kWarning, 30, in_96_years, kKept}},
      {.what = "a slot of 0 exempts level 0", .level = 0, .expiry = past,
       .want = {kNoGrant, kNoLapse, kNoWarning, 0, past, kKept},
       .exempt_levels = {255, 250, 100, 99, 0}},
      {.what = "without a slot of 0, level 0 is raised", .level = 0, .expiry = past,
       .want = {kNoGrant, kLapse, kNoWarning, 10, past, kCleared}},
      {.what = "\"true\" keeps the lapse block", .level = 30, .expiry = past,
       .want = {kNoGrant, kLapse, kNoWarning, 10, past, kKept}, .clear_on_expiry = "true"},
      {.what = "\"TRUE \" keeps the lapse block", .level = 30, .expiry = past,
       .want = {kNoGrant, kLapse, kNoWarning, 10, past, kKept}, .clear_on_expiry = "TRUE "},

      // The free grant, alone and followed by the other rules.
      {.what = "grant of 30 days", .level = 20, .expiry = 0,
       .want = {kGrant, kNoLapse, kNoWarning, 20, PackedDate(1994, 4, 14), kKept}},
      {.what = "at the free level with an end date: no grant", .level = 20, .expiry = far,
       .want = {kNoGrant, kNoLapse, kNoWarning, 20, far, kKept}},
      {.what = "exempt at the free level: granted an end date of today, never lapsed or warned",
       .level = 100, .expiry = 0, .want = {kGrant, kNoLapse, kNoWarning, 100, today, kKept},
       .free_level = 100, .free_days = 0},
      {.what = "free level equal to the lapsed level: granted, nothing more", .level = 10,
       .expiry = 0, .want = {kGrant, kNoLapse, kNoWarning, 10, today, kKept},
       .free_level = 10, .free_days = 0},
      {.what = "FreeDays 0: granted and lapsed in one visit", .level = 20, .expiry = 0,
       .want = {kGrant, kLapse, kNoWarning, 10, today, kCleared}, .free_days = 0},
      {.what = "FreeDays -5: granted an end date already past and lapsed", .level = 20,
       .expiry = 0, .want = {kGrant, kLapse, kNoWarning, 10, PackedDate(1994, 3, 10), kCleared},
       .free_days = -5},
      {.what = "FreeDays 7, WarnDays 10: granted and warned", .level = 20, .expiry = 0,
       .want = {kGrant, kNoLapse, kWarning, 20, in_7_days, kKept}, .free_days = 7,
       .warn_days = 10},
  };

  for (const VisitCase& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TempBoard fresh;  // each row starts without notices or report
    input::RunSettings settings = StandardSettings();
    settings.free_level = c.free_level;
    settings.free_days = c.free_days;
    settings.warn_days = c.warn_days;
    settings.exempt_levels = c.exempt_levels;
    settings.clear_on_expiry = c.clear_on_expiry;
    const input::MemberRecord before = testing_support::MakeMember("ALICE SMITH", c.level,
                                                                   c.expiry);

    const Outcome out = RunVisit(settings, before);

    ASSERT_TRUE(out.status.ok());
    EXPECT_EQ(out.state.free_given, c.want.grant == kGrant ? 1 : 0);
    EXPECT_EQ(out.state.expired_count, c.want.lapse == kLapse ? 1 : 0);
    EXPECT_EQ(out.report_lines, (c.want.grant == kGrant) + (c.want.lapse == kLapse));

    const bool notice = c.want.lapse == kLapse || c.want.warning == kWarning;
    EXPECT_EQ(out.clr_notice, notice);
    EXPECT_EQ(out.bbs_notice, notice);
    EXPECT_EQ(out.bbs_text.find("EXPIRED!") != std::string::npos, c.want.lapse == kLapse);
    const DateRecord end = UnpackDateTime(c.want.expiry);
    const std::string ends_on = "ends on: " + std::to_string(end.month) + "-" +
                                std::to_string(end.day) + "-" + std::to_string(end.year);
    EXPECT_EQ(out.bbs_text.find(ends_on) != std::string::npos, c.want.warning == kWarning)
        << out.bbs_text;

    // Only the level, the end date and the lapse block may change.
    input::MemberRecord after = before;
    input::SetSecurityLevel(after, c.want.level);
    input::SetExpiry(after, c.want.expiry);
    if (c.want.block == kCleared) input::ClearLapseBlock(after);
    EXPECT_EQ(out.record.bytes, after.bytes);

    // The working record holds the member's end date, as the warning notice printed it.
    EXPECT_EQ(out.working.year, end.year);
    EXPECT_EQ(out.working.month, end.month);
    EXPECT_EQ(out.working.day, end.day);
  }
}

// --- Record numbers and failures -----------------------------------------------------------

TEST_F(VisitMemberTest, NoticesAreNamedAfterTheRecordCountedFromOne) {
  const Outcome out = RunVisit(StandardSettings(),
                               testing_support::MakeMember("BOB", 30, PackedDate(1994, 3, 1)), 11);
  EXPECT_TRUE(out.status.ok());
  EXPECT_TRUE(out.clr_notice);
  EXPECT_TRUE(out.bbs_notice);
  EXPECT_FALSE(FileExists("11.CLR"));
  EXPECT_FALSE(FileExists("1.CLR"));
}

TEST_F(VisitMemberTest, AFailedExpiredNoticeIsReturnedAsItCame) {
  input::RunSettings settings = StandardSettings();
  settings.output_dir = "NOSUCHDIR\\";
  const Outcome out =
      RunVisit(settings, testing_support::MakeMember("BOB", 30, PackedDate(1994, 3, 1)));
  EXPECT_EQ(out.status.ending, run::Ending::kRuntimeError);
  EXPECT_EQ(out.status.error, 3);
  EXPECT_EQ(out.status.where, run::Where::kExpiredClrCreate);
  // The lapse itself happened in the record in hand; the run will not write it back.
  EXPECT_EQ(out.state.expired_count, 1);
  EXPECT_EQ(out.report_lines, 1);
}

TEST_F(VisitMemberTest, AFailedWarningNoticeIsReturnedAsItCame) {
  input::RunSettings settings = StandardSettings();
  settings.output_dir = "NOSUCHDIR\\";
  const Outcome out =
      RunVisit(settings, testing_support::MakeMember("BOB", 30, PackedDate(1994, 3, 20)));
  EXPECT_EQ(out.status.ending, run::Ending::kRuntimeError);
  EXPECT_EQ(out.status.error, 3);
  EXPECT_EQ(out.status.where, run::Where::kWarningClrCreate);
}

// --- Exempt levels -------------------------------------------------------------------------

TEST(IsExemptTest, EverySlotCountsAndNoValueMarksOneEmpty) {
  input::RunSettings settings;
  settings.exempt_levels = {255, -1, 100, 0, 90};
  const int16_t exempt[] = {255, -1, 100, 0, 90};
  const int16_t not_exempt[] = {1, 10, 254, -255, 89};
  for (int16_t level : exempt) EXPECT_TRUE(IsExempt(level, settings)) << level;
  for (int16_t level : not_exempt) EXPECT_FALSE(IsExempt(level, settings)) << level;
}

}  // namespace
}  // namespace rules
