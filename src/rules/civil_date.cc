// SPDX-License-Identifier: MIT
#include "rules/civil_date.h"

namespace rules {
namespace {

// Days since 1 March of year 0, counting years from March so that a leap day ends its year:
// year / 4 - year / 100 + year / 400 counts the leap days IsLeapYear gives up to `year`.
int64_t DayNumber(const CivilDate& date) {
  const int64_t year = date.month <= 2 ? date.year - 1 : date.year;
  const int64_t month_from_march = (date.month + 9) % 12;
  const int64_t day_of_year = (153 * month_from_march + 2) / 5 + date.day - 1;
  return year * 365 + year / 4 - year / 100 + year / 400 + day_of_year;
}

CivilDate FromDayNumber(int64_t number) {
  // Steps through 400-year, 100-year, 4-year and 1-year cycles; the years met here are positive.
  const int64_t era = number / 146097;
  const int64_t day_of_era = number % 146097;
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t month_from_march = (5 * day_of_year + 2) / 153;
  CivilDate date;
  date.day = static_cast<int32_t>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  date.month =
      static_cast<int32_t>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
  date.year = static_cast<int32_t>(era * 400 + year_of_era + (date.month <= 2 ? 1 : 0));
  return date;
}

}  // namespace

bool IsLeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int32_t MonthLength(int32_t year, int32_t month) {
  constexpr int32_t kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kLengths[month - 1];
}

bool IsRealDate(const CivilDate& date) {
  return date.month >= 1 && date.month <= 12 && date.day >= 1 &&
         date.day <= MonthLength(date.year, date.month);
}

CivilDate AddDays(const CivilDate& date, int32_t days) {
  return FromDayNumber(DayNumber(date) + days);
}

int64_t DaysBetween(const CivilDate& from, const CivilDate& to) {
  return DayNumber(to) - DayNumber(from);
}

}  // namespace rules
