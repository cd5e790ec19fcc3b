// SPDX-License-Identifier: MIT
// Calendar arithmetic on DOS packed date-times: packing and unpacking, today's date, the end
// date of a free grant, the lapse test and the approximate days left to an end date. The
// approximations (365-day years, 30-day months in DaysLeft, no 29 February, years modulo 128)
// are deliberate: member files and operators rely on the dates they give.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace rules {

struct DateRecord {
  uint16_t year = 0;  // the full year, such as 1994
  uint16_t month = 0;
  uint16_t day = 0;
  uint16_t hours = 0;
  uint16_t minutes = 0;
  uint16_t seconds = 0;
};

// The run's dates, fixed once taken: `today` packed with a time word of 0, and today's year, month
// and day as the clock gave them.
struct Calendar {
  uint32_t today = 0;
  uint16_t today_year = 0;
  uint16_t today_month = 0;
  uint16_t today_day = 0;
};

// Date word in the high half, time word in the low half; fields are neither validated nor
// masked, only the low 16 bits of each word remain.
uint32_t PackDateTime(const DateRecord& date);
DateRecord UnpackDateTime(uint32_t packed);

// "YYYY-MM-DD" and "HH:MM:SS" of `packed` with the fields as unpacked, month 0 or 15 and hour 31
// included: how the preview and the member file tool show an end date.
std::string DateText(uint32_t packed);
// The clock's `date` in the same form.
std::string DateText(const platform::DateReading& date);
std::string TimeText(uint32_t packed);

// The run's calendar for the clock's `date`.
Calendar TakeToday(const platform::DateReading& date);

// True when `date`'s year lies within 1980 to 2107, the years a DOS date holds. Packed, any other
// year would land 128 years away (a clock showing 1970 would run as 2098), so the run refuses it.
bool DateFitsDos(const platform::DateReading& date);

// Today's date advanced by `free_days`, packed with a time word of 0.
uint32_t GrantEndDate(int16_t free_days, const Calendar& calendar);

// True when today is on or after `expiry`, compared as unsigned 32-bit numbers.
bool ExpiryHasCome(uint32_t expiry, const Calendar& calendar);

// The approximate days from today to `expiry`, in 16-bit arithmetic.
int16_t ComputeDaysLeft(uint32_t expiry, const Calendar& calendar);

}  // namespace rules
