// SPDX-License-Identifier: MIT
#include "rules/member_decisions.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "support/board.h"

namespace rules {
namespace {

using testing_support::PackedDate;

// Every visit here is decided on 15 March 1994.
constexpr platform::DateReading kToday{1994, 3, 15};

// --- The decisions, one visit per row -----------------------------------------------------

enum Grant { kNoGrant, kGrant };
// Distinct enums do not convert into one another, so a Want row with its lapse and warning columns
// swapped fails to compile, where two bools would pass unnoticed.
enum Lapse { kNoLapse, kLapse };
enum Warning { kNoWarning, kWarning };
// kCleared is expected where a lapse meets a clear_on_expiry of exactly "TRUE"; the rows with
// "true" and "TRUE " lapse just the same and keep the block.
enum Block { kKept, kCleared };

// The member as the visit must leave it. Level and end date are spelled out even where nothing
// changes, because the loop writes both into the record it compares against.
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
  // A row that overrides this must list five values: a shorter list would be filled up with 0, and
  // a slot of 0 exempts level 0.
  std::array<int16_t, 5> exempt_levels = {255, 250, 100, 99, 90};
  const char* clear_on_expiry = "TRUE";
};

// Runs each row through DecideMember and ApplyToRecord and checks the decision and the changed
// record separately, so a right decision applied wrongly shows up too. The lapse and the warning
// see the end date just granted: level 20 with no end date and FreeDays 7 gets 22 March, 7 days
// off, which WarnDays 10 then turns into a warning.
TEST(DecideMemberTest, GrantsLapsesAndWarnsByTheDecisionTable) {
  const uint32_t past = PackedDate(1994, 3, 1);
  const uint32_t today = PackedDate(1994, 3, 15);
  // The packed value is now greater than today's at time 0, so the end date has not come, yet it
  // is 0 days off and therefore within WarnDays.
  const uint32_t today_late = today | 1u;  // 00:00:02 today: comes tomorrow
  const uint32_t in_5_days = PackedDate(1994, 3, 20);
  // The edge of the default warning: 22 - 15 = 7 days, equal to WarnDays and still warned, where
  // 23 March gives 8 and is not.
  const uint32_t in_7_days = PackedDate(1994, 3, 22);
  const uint32_t in_8_days = PackedDate(1994, 3, 23);
  const uint32_t far = PackedDate(1994, 5, 15);
  // Days left wrap at 16 bits: 34,966 - 65,536 = -30,570, which is not more than WarnDays, so this
  // distant date is warned about.
  const uint32_t in_96_years = PackedDate(2090, 1, 1);  // 34,966 days wraps to -30,570

  const VisitCase cases[] = {
      // The lapse and the warning.
      {.what = "no end date: nothing, though the days left to 1980 are negative",
       .level = 30,
       .expiry = 0,
       .want = {kNoGrant, kNoLapse, kNoWarning, 30, 0, kKept}},
      {.what = "at the lapsed level, end date past",
       .level = 10,
       .expiry = past,
       .want = {kNoGrant, kNoLapse, kNoWarning, 10, past, kKept}},
      {.what = "at the lapsed level, end date near",
       .level = 10,
       .expiry = in_5_days,
       .want = {kNoGrant, kNoLapse, kNoWarning, 10, in_5_days, kKept}},
      {.what = "exempt (slot 3), end date past",
       .level = 100,
       .expiry = past,
       .want = {kNoGrant, kNoLapse, kNoWarning, 100, past, kKept}},
      {.what = "exempt (slot 1), end date past",
       .level = 255,
       .expiry = past,
       .want = {kNoGrant, kNoLapse, kNoWarning, 255, past, kKept}},
      {.what = "exempt, end date near",
       .level = 100,
       .expiry = in_5_days,
       .want = {kNoGrant, kNoLapse, kNoWarning, 100, in_5_days, kKept}},
      {.what = "below the lapsed level, end date past: raised",
       .level = 5,
       .expiry = past,
       .want = {kNoGrant, kLapse, kNoWarning, 10, past, kCleared}},
      {.what = "above the lapsed level, end date past: lowered",
       .level = 30,
       .expiry = past,
       .want = {kNoGrant, kLapse, kNoWarning, 10, past, kCleared}},
      {.what = "end date today at time 0 has come",
       .level = 30,
       .expiry = today,
       .want = {kNoGrant, kLapse, kNoWarning, 10, today, kCleared}},
      {.what = "below the lapsed level, end date near: not warned",
       .level = 5,
       .expiry = in_5_days,
       .want = {kNoGrant, kNoLapse, kNoWarning, 5, in_5_days, kKept}},
      {.what = "a negative level is below the lapsed level: not warned",
       .level = -5,
       .expiry = in_5_days,
       .want = {kNoGrant, kNoLapse, kNoWarning, -5, in_5_days, kKept}},
      {.what = "above, 5 days left: warned",
       .level = 30,
       .expiry = in_5_days,
       .want = {kNoGrant, kNoLapse, kWarning, 30, in_5_days, kKept}},
      {.what = "above, days left equal to WarnDays: warned",
       .level = 30,
       .expiry = in_7_days,
       .want = {kNoGrant, kNoLapse, kWarning, 30, in_7_days, kKept}},
      {.what = "above, one day beyond WarnDays",
       .level = 30,
       .expiry = in_8_days,
       .want = {kNoGrant, kNoLapse, kNoWarning, 30, in_8_days, kKept}},
      {.what = "above, end date far ahead",
       .level = 30,
       .expiry = far,
       .want = {kNoGrant, kNoLapse, kNoWarning, 30, far, kKept}},
      {.what = "end date today with a time word: not come, 0 days left, warned",
       .level = 30,
       .expiry = today_late,
       .want = {kNoGrant, kNoLapse, kWarning, 30, today_late, kKept}},
      {.what = "96 years ahead the days left wrap negative: warned",
       .level = 30,
       .expiry = in_96_years,
       .want = {kNoGrant, kNoLapse, kWarning, 30, in_96_years, kKept}},
      {.what = "a slot of 0 exempts level 0",
       .level = 0,
       .expiry = past,
       .want = {kNoGrant, kNoLapse, kNoWarning, 0, past, kKept},
       .exempt_levels = {255, 250, 100, 99, 0}},
      {.what = "without a slot of 0, level 0 is raised",
       .level = 0,
       .expiry = past,
       .want = {kNoGrant, kLapse, kNoWarning, 10, past, kCleared}},
      {.what = "\"true\" keeps the lapse block",
       .level = 30,
       .expiry = past,
       .want = {kNoGrant, kLapse, kNoWarning, 10, past, kKept},
       .clear_on_expiry = "true"},
      {.what = "\"TRUE \" keeps the lapse block",
       .level = 30,
       .expiry = past,
       .want = {kNoGrant, kLapse, kNoWarning, 10, past, kKept},
       .clear_on_expiry = "TRUE "},

      // The free grant, alone and followed by the other rules.
      {.what = "grant of 30 days",
       .level = 20,
       .expiry = 0,
       .want = {kGrant, kNoLapse, kNoWarning, 20, PackedDate(1994, 4, 14), kKept}},
      {.what = "at the free level with an end date: no grant",
       .level = 20,
       .expiry = far,
       .want = {kNoGrant, kNoLapse, kNoWarning, 20, far, kKept}},
      {.what = "exempt at the free level: granted an end date of today, never lapsed or warned",
       .level = 100,
       .expiry = 0,
       .want = {kGrant, kNoLapse, kNoWarning, 100, today, kKept},
       .free_level = 100,
       .free_days = 0},
      {.what = "free level equal to the lapsed level: granted, nothing more",
       .level = 10,
       .expiry = 0,
       .want = {kGrant, kNoLapse, kNoWarning, 10, today, kKept},
       .free_level = 10,
       .free_days = 0},
      {.what = "FreeDays 0: granted and lapsed in one visit",
       .level = 20,
       .expiry = 0,
       .want = {kGrant, kLapse, kNoWarning, 10, today, kCleared},
       .free_days = 0},
      {.what = "FreeDays -5: granted an end date already past and lapsed",
       .level = 20,
       .expiry = 0,
       .want = {kGrant, kLapse, kNoWarning, 10, PackedDate(1994, 3, 10), kCleared},
       .free_days = -5},
      {.what = "FreeDays 7, WarnDays 10: granted and warned",
       .level = 20,
       .expiry = 0,
       .want = {kGrant, kNoLapse, kWarning, 20, in_7_days, kKept},
       .free_days = 7,
       .warn_days = 10},
  };

  const Calendar calendar = TakeToday(kToday);
  for (const VisitCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Built afresh for each row, so that an override such as FreeDays 0 does not reach the rows
    // after it.
    input::RunSettings settings = testing_support::StandardSettings();
    settings.free_level = c.free_level;
    settings.free_days = c.free_days;
    settings.warn_days = c.warn_days;
    settings.exempt_levels = c.exempt_levels;
    settings.clear_on_expiry = c.clear_on_expiry;
    const input::MemberRecord before =
        testing_support::MakeMember("ALICE SMITH", c.level, c.expiry);

    const MemberDecision d = DecideMember(before, settings, calendar);

    EXPECT_EQ(d.grant, c.want.grant == kGrant);
    EXPECT_EQ(d.lapse, c.want.lapse == kLapse);
    EXPECT_EQ(d.warn, c.want.warning == kWarning);
    EXPECT_EQ(d.level, c.want.level);
    // The end date after the visit, which a warning notice shows.
    EXPECT_EQ(d.expiry, c.want.expiry);
    // The expected count starts from the end date after the visit, not from the one the member
    // came with: a grant of 7 days must give 7, although the record held 0. ComputeDaysLeft
    // supplies the number itself, so this line settles which date was used and not the arithmetic.
    EXPECT_EQ(d.days_left, ComputeDaysLeft(c.want.expiry, calendar));

    // Only the level, the end date and the lapse block may change.
    input::MemberRecord after = before;
    // The expected record is made with the single-field setters and not with ApplyToRecord, so the
    // code under test has no part in its own answer. For a row without changes these calls must
    // leave the bytes as they were.
    input::SetSecurityLevel(after, c.want.level);
    input::SetExpiry(after, c.want.expiry);
    if (c.want.block == kCleared) input::ClearLapseBlock(after);
    input::MemberRecord applied = before;
    ApplyToRecord(d, applied);
    // Comparing the raw bytes also catches a change to a field that no expectation above looks at,
    // such as the name.
    EXPECT_EQ(applied.bytes, after.bytes);
  }
}

// --- Exempt levels -------------------------------------------------------------------------

TEST(IsExemptTest, EverySlotCountsAndNoValueMarksOneEmpty) {
  input::RunSettings settings;
  // -1 and 0 are values one might take for an unused slot; both have to match like the others. The
  // 0 has a slot behind it, so a search that stopped there would miss 90.
  settings.exempt_levels = {255, -1, 100, 0, 90};
  const int16_t exempt[] = {255, -1, 100, 0, 90};
  // Near misses: 254 and 89 lie one below a slot, 1 lies one above the slot of 0, and -255 is a
  // slot with its sign turned.
  const int16_t not_exempt[] = {1, 10, 254, -255, 89};
  for (int16_t level : exempt) EXPECT_TRUE(IsExempt(level, settings)) << level;
  for (int16_t level : not_exempt) EXPECT_FALSE(IsExempt(level, settings)) << level;
}

}  // namespace
}  // namespace rules
