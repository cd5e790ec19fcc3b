// SPDX-License-Identifier: MIT
// The true calendar: Gregorian leap years and real month lengths, for the dates the clock and the
// operator give (a --date, a forecast's nights, the end dates lkusers takes). The run's own
// member dates follow its deliberately approximate calendar (calendar.h); an operator typing
// "+30" means thirty real days.
#pragma once

#include <cstdint>

namespace rules {

struct CivilDate {
  int32_t year = 0;
  int32_t month = 0;  // 1 to 12
  int32_t day = 0;    // 1 to the month's length
};

// The Gregorian rule: every fourth year, but not a century's unless it divides by 400.
bool IsLeapYear(int32_t year);

// The days of `month` (1 to 12) in `year`: 28 to 31.
int32_t MonthLength(int32_t year, int32_t month);

// True when `date` is a day of the Gregorian calendar.
bool IsRealDate(const CivilDate& date);

// The date `days` days after `date` (before it when negative); `date` must be real and the
// result's year positive.
CivilDate AddDays(const CivilDate& date, int32_t days);

// The days from `from` to `to`, negative when `to` comes first; both must be real.
int64_t DaysBetween(const CivilDate& from, const CivilDate& to);

}  // namespace rules
