// SPDX-License-Identifier: MIT
#include "rules/calendar.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace rules {
namespace {

// Checks the date arithmetic behind memberships: packing a date into 32 bits, reading the clock's
// date, extending it by a grant, and comparing or subtracting an end date. The tables write dates
// as plain fields, which the helpers turn into a record or a calendar. Expected packed values are
// mostly literals in the packing tests, while later tests build their inputs with the packer
// itself, so a packing fault can show up in several tests at once. Nothing is shared between
// tests, and out-of-range dates are deliberate inputs.
struct Ymd {
  uint16_t year;
  uint16_t month;
  uint16_t day;
};

// Goes through TakeToday rather than filling a Calendar by hand, so the packed date and the
// separate year, month and day fields come from one reading and agree.
Calendar CalendarOn(Ymd today) {
  return TakeToday(platform::DateReading{today.year, today.month, today.day});
}

// Does no range check, so a table can hold a day of 32 or a month of 0. The time defaults to
// midnight, which packs to a time word of 0.
DateRecord At(Ymd date, uint16_t hours = 0, uint16_t minutes = 0, uint16_t seconds = 0) {
  return DateRecord{date.year, date.month, date.day, hours, minutes, seconds};
}

// Leaves the time fields unchecked; a caller that cares about them must compare them itself.
void ExpectDate(const DateRecord& got, Ymd want) {
  EXPECT_EQ(got.year, want.year);
  EXPECT_EQ(got.month, want.month);
  EXPECT_EQ(got.day, want.day);
}

// --- Packing and unpacking -----------------------------------------------------------------

struct PackCase {
  const char* what;
  DateRecord date;
  uint32_t packed;
};

// For 15 March 1994 the date word is 14 * 512 + 3 * 32 + 15 = 0x1C6F, and 13:45:31 gives 13 * 2048
// + 45 * 32 + 15 = 0x6DAF. The fields must be added, not ORed: day 32 in January makes 32 + 32 =
// 64, which reads as month 2, day 0. Each word is cut to 16 bits by itself, so hours of 32 do not
// carry into the date.
TEST(PackDateTimeTest, FormsDateWordHighAndTimeWordLow) {
  const PackCase cases[] = {
      {"date and time", At({1994, 3, 15}, 13, 45, 31), 0x1C6F'6DAFu},
      {"the start of the format", At({1980, 1, 1}), 0x0021'0000u},
      {"the last year of the format", At({2107, 12, 31}), 0xFF9F'0000u},
      {"2108 is stored 128 years earlier", At({2108, 1, 1}), 0x0021'0000u},
      {"2173 is stored as 2045", At({2173, 9, 16}), 0x8330'0000u},
      {"a day of 32 spills into the month", At({1994, 1, 32}), 0x1C40'0000u},
      {"hours of 32 wrap within the time word only", At({1994, 1, 1}, 32, 0, 0), 0x1C21'0000u},
      {"odd seconds lose their last bit", At({1994, 1, 1}, 0, 0, 59), 0x1C21'001Du},
  };
  for (const PackCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PackDateTime(c.date), c.packed);
  }
}

struct UnpackCase {
  const char* what;
  uint32_t packed;
  DateRecord date;
};

// Unpacking does not correct anything: with all bits set the fields are 127, 15 and 31, then 31,
// 63 and 31, and the last is doubled to 62 seconds. The year can only come back as 1980 to 2107.
TEST(UnpackDateTimeTest, GivesThePackedFieldsBackAsTheBitsGiveThem) {
  const UnpackCase cases[] = {
      {"zero is day 0 of month 0, 1980", 0, At({1980, 0, 0})},
      {"odd seconds come back one lower", PackDateTime(At({1994, 3, 15}, 13, 45, 31)),
       At({1994, 3, 15}, 13, 45, 30)},
      {"2108 comes back as 1980", PackDateTime(At({2108, 6, 1})), At({1980, 6, 1})},
      {"fields outside the calendar", 0xFFFF'FFFFu, At({2107, 15, 31}, 31, 63, 62)},
  };
  for (const UnpackCase& c : cases) {
    SCOPED_TRACE(c.what);
    const DateRecord date = UnpackDateTime(c.packed);
    ExpectDate(date, {c.date.year, c.date.month, c.date.day});
    EXPECT_EQ(date.hours, c.date.hours);
    EXPECT_EQ(date.minutes, c.date.minutes);
    EXPECT_EQ(date.seconds, c.date.seconds);
  }
}

// --- Today ---------------------------------------------------------------------------------

TEST(TakeTodayTest, KeepsTheClockDateAndPacksItAtTimeZero) {
  const Calendar calendar = TakeToday(platform::DateReading{1994, 3, 15});
  EXPECT_EQ(calendar.today, 0x1C6F'0000u);
  EXPECT_EQ(calendar.today_year, 1994);
  EXPECT_EQ(calendar.today_month, 3);
  EXPECT_EQ(calendar.today_day, 15);
}

// --- The end date of a free grant ----------------------------------------------------------

struct GrantCase {
  Ymd today;
  int16_t free_days;
  Ymd end;  // as stored, so with the year modulo 128
};

// The day and the grant are summed first, and month lengths are taken off while the sum is too
// big. A sum up to 31 is not walked at all, hence 30 February; 31 January + 29 = 60, less 31 is
// 29, less February's 28 is 1 March.
TEST(GrantEndDateTest, AdvancesTodayThroughA365DayCalendar) {
  const GrantCase cases[] = {
      {{1994, 1, 15}, 10, {1994, 1, 25}},
      {{1994, 3, 15}, 0, {1994, 3, 15}},
      {{1994, 2, 10}, 20, {1994, 2, 30}},  // a sum up to 31 stays in a shorter month
      {{1994, 2, 28}, 1, {1994, 2, 29}},
      {{1994, 4, 25}, 6, {1994, 4, 31}},
      {{1994, 1, 20}, 30, {1994, 2, 19}},
      {{1994, 1, 31}, 29, {1994, 3, 1}},
      {{1994, 8, 20}, 30, {1994, 9, 19}},
      {{1994, 6, 10}, 90, {1994, 9, 8}},
      {{1994, 12, 25}, 10, {1995, 1, 4}},
      {{1994, 12, 31}, 1, {1995, 1, 1}},
      {{1994, 11, 20}, 45, {1995, 1, 4}},
      {{1994, 12, 1}, 400, {1996, 1, 5}},
      {{1996, 1, 1}, 365, {1997, 1, 1}},  // no 29 February, leap year or not
      {{1994, 3, 20}, -5, {1994, 3, 15}},
      {{1994, 3, 5}, -5, {1994, 3, 0}},
      // Below day 0 the sum is 65,535: about 179 years ahead, to 16 September 2173, which is
      // stored as 2045.
      {{1994, 3, 5}, -6, {2045, 9, 16}},
  };
  for (const GrantCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.today.day << "." << c.today.month << "." << c.today.year
                                    << " + " << c.free_days);
    const Calendar calendar = CalendarOn(c.today);
    const uint32_t end = GrantEndDate(c.free_days, calendar);
    ExpectDate(UnpackDateTime(end), c.end);
    // ExpectDate looks at the date alone, so the low word needs its own check.
    EXPECT_EQ(end & 0xFFFFu, 0u) << "a granted end date has a time word of 0";
  }
}

// No clock gives a month outside 1 to 12, but the test build takes any date: a grant that has to
// walk past such a month stops where it stands rather than looping for ever.
TEST(GrantEndDateTest, MonthOutsideTheYearStopsTheWalk) {
  // The walk has no month length to subtract here. Month 15 also overflows its four bits: 15 * 32
  // + 50 = 530 carries into the year, so the packed word is compared directly rather than
  // unpacked.
  for (uint16_t month : {uint16_t{0}, uint16_t{13}, uint16_t{15}}) {
    SCOPED_TRACE(month);
    const Calendar calendar = TakeToday({2026, month, 20});
    // The day stays at 20 + 30 in the month it had, packed with 16-bit arithmetic as ever.
    const uint32_t date_word = (46u * 512u + month * 32u + 50u) & 0xFFFFu;
    EXPECT_EQ(GrantEndDate(30, calendar), date_word << 16);
  }
}

TEST(GrantEndDateTest, TimeWordIsZeroAfterAnotherMembersEndDateWithATime) {
  const Calendar calendar = CalendarOn({1994, 3, 15});
  // The result is dropped on purpose; the call comes first so that a time word kept from this
  // expiry would show in the grant below. 15 + 30 = 45, less March's 31, is 14 April.
  ComputeDaysLeft(PackDateTime(At({1994, 5, 1}, 23, 59, 58)), calendar);
  const uint32_t end = GrantEndDate(30, calendar);
  EXPECT_EQ(end, PackDateTime(At({1994, 4, 14})));
}

// --- The lapse test ------------------------------------------------------------------------

struct ComeCase {
  const char* what;
  Ymd today;
  uint32_t expiry;
  bool come;
};

// An expiry has come when it is not greater than today, whose time word is 0. An end date of today
// at midnight has therefore come, while the same date with any time set has not come until
// tomorrow.
TEST(ExpiryHasComeTest, ComparesTodayAndExpiryAsUnsigned32Bit) {
  const ComeCase cases[] = {
      {"today, time word 0", {1994, 3, 15}, PackDateTime(At({1994, 3, 15})), true},
      {"today, time word 1", {1994, 3, 15}, PackDateTime(At({1994, 3, 15})) | 1u, false},
      {"yesterday, late", {1994, 3, 15}, PackDateTime(At({1994, 3, 14}, 23, 59, 58)), true},
      {"tomorrow, midnight", {1994, 3, 15}, PackDateTime(At({1994, 3, 16})), false},
      {"a year ago", {1994, 3, 15}, PackDateTime(At({1993, 3, 15})), true},
      // The date word's top bit is set from 2044 on; a signed comparison would call it past.
      {"2050", {1994, 3, 15}, PackDateTime(At({2050, 1, 1})), false},
      {"the last day of 2107, on it", {2107, 12, 31}, PackDateTime(At({2107, 12, 31})), true},
      {"every bit set", {2107, 12, 31}, 0xFFFF'FFFFu, false},
  };
  for (const ComeCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ExpiryHasCome(c.expiry, CalendarOn(c.today)), c.come);
  }
}

// --- Days left -----------------------------------------------------------------------------

struct DaysLeftCase {
  Ymd today;
  Ymd expiry;
  int16_t days_left;
};

// The count is 365 per year, 30 per month and 1 per day of difference, each signed: 15 March 1994
// to 5 January 1995 is 365 - 60 - 10 = 295. Real month lengths play no part, so 31 January to 1
// February is 30 - 30 = 0. Ninety years make 32,850, which less 65,536 is -32,686: a far future
// date can look long past here.
TEST(ComputeDaysLeftTest, CountsYearsOf365AndMonthsOf30In16Bits) {
  const DaysLeftCase cases[] = {
      {{1994, 3, 15}, {1994, 4, 10}, 25}, {{1994, 3, 15}, {1995, 1, 5}, 295},
      {{1994, 3, 15}, {1994, 3, 15}, 0},  {{1994, 3, 15}, {1994, 2, 28}, -17},
      {{1994, 1, 31}, {1994, 2, 1}, 0},   {{1994, 12, 31}, {1995, 1, 1}, 5},
      {{1994, 2, 10}, {1994, 2, 30}, 20}, {{2000, 1, 1}, {2090, 1, 1}, -32686},  // 32,850 wraps
  };
  for (const DaysLeftCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.expiry.day << "." << c.expiry.month << "." << c.expiry.year);
    // The time of day takes no part.
    const uint32_t expiry = PackDateTime(At(c.expiry, 23, 59, 58));
    EXPECT_EQ(ComputeDaysLeft(expiry, CalendarOn(c.today)), c.days_left);
  }
}

}  // namespace
}  // namespace rules
