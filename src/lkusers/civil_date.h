// SPDX-License-Identifier: MIT
// The true calendar, for the end dates an operator gives the import: Gregorian leap years, real
// month lengths. The program's own dates follow its deliberately approximate calendar
// (rules/calendar.h); an operator typing "+30" means thirty real days.
#pragma once

#include <cstdint>

namespace lkusers {

struct CivilDate {
  int32_t year = 0;
  int32_t month = 0;  // 1 to 12
  int32_t day = 0;    // 1 to the month's length
};

// True when `date` is a day of the Gregorian calendar.
bool IsRealDate(const CivilDate& date);

// The date `days` days after `date` (before it when negative); `date` must be real.
CivilDate AddDays(const CivilDate& date, int32_t days);

}  // namespace lkusers
