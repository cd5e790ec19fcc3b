// SPDX-License-Identifier: MIT
#include "rules/calendar.h"

#include <cstdio>

namespace rules {
namespace {

constexpr uint16_t kBaseYear = 1980;

// The longest month: a day count above it has to walk on through the months.
constexpr uint16_t kLongestMonth = 31;

// The months in the order a pass visits them, December first, with the length each one has
// when a date is advanced: a 365-day year, so February always has 28 days.
struct PassMonth {
  uint16_t month;
  uint16_t length;
};
constexpr PassMonth kPassOrder[] = {
    {12, 31}, {1, 31}, {2, 28}, {3, 31}, {4, 30},  {5, 31},
    {6, 30},  {7, 31}, {8, 31}, {9, 30}, {10, 31}, {11, 30},
};

uint16_t Low16(uint32_t value) { return static_cast<uint16_t>(value); }

}  // namespace

bool DateFitsDos(const platform::DateReading& date) {
  constexpr uint16_t kLastYear = kBaseYear + 127;
  return date.year >= kBaseYear && date.year <= kLastYear;
}

uint32_t PackDateTime(const DateRecord& date) {
  // Each word is formed in unsigned 16-bit arithmetic, fields neither checked nor masked: a
  // field too large for its bits spills into the one above it within the same word, and only
  // the low 16 bits remain. That is what keeps the year modulo 128 (2108 is stored as 1980).
  const uint16_t date_word =
      Low16(Low16(uint32_t{date.year} - kBaseYear) * 512u + uint32_t{date.month} * 32u + date.day);
  const uint16_t time_word =
      Low16(uint32_t{date.hours} * 2048u + uint32_t{date.minutes} * 32u + date.seconds / 2u);
  return (uint32_t{date_word} << 16) | time_word;
}

DateRecord UnpackDateTime(uint32_t packed) {
  const uint16_t date_word = Low16(packed >> 16);
  const uint16_t time_word = Low16(packed);
  DateRecord date;
  date.year = Low16(kBaseYear + (uint32_t{date_word} >> 9));
  date.month = Low16((uint32_t{date_word} >> 5) & 0x0Fu);
  date.day = Low16(date_word & 0x1Fu);
  date.hours = Low16(uint32_t{time_word} >> 11);
  date.minutes = Low16((uint32_t{time_word} >> 5) & 0x3Fu);
  date.seconds = Low16((time_word & 0x1Fu) * 2u);
  return date;
}

std::string DateText(uint32_t packed) {
  const DateRecord date = UnpackDateTime(packed);
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", unsigned{date.year}, unsigned{date.month},
                unsigned{date.day});
  return text;
}

std::string DateText(const platform::DateReading& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", unsigned{date.year}, unsigned{date.month},
                unsigned{date.day});
  return text;
}

std::string TimeText(uint32_t packed) {
  const DateRecord date = UnpackDateTime(packed);
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", unsigned{date.hours}, unsigned{date.minutes},
                unsigned{date.seconds});
  return text;
}

Calendar TakeToday(const platform::DateReading& date) {
  Calendar calendar;
  calendar.today_year = date.year;
  calendar.today_month = date.month;
  calendar.today_day = date.day;
  DateRecord today;
  today.year = date.year;
  today.month = date.month;
  today.day = date.day;
  calendar.today = PackDateTime(today);
  return calendar;
}

uint32_t GrantEndDate(int16_t free_days, const Calendar& calendar) {
  uint16_t year = calendar.today_year;
  uint16_t month = calendar.today_month;
  // The sum is unsigned 16-bit on purpose: a negative grant that goes below day 0 becomes a
  // count of 65,536 plus the sum and walks that far ahead. Like the 28-day February, and a
  // sum of 29 to 31 staying in a shorter month, these are the dates members were given.
  uint16_t day = Low16(uint32_t{calendar.today_day} + static_cast<uint16_t>(free_days));
  while (day > kLongestMonth) {
    bool moved = false;
    for (const PassMonth& visited : kPassOrder) {
      if (month != visited.month || day <= visited.length) continue;
      day = Low16(uint32_t{day} - visited.length);
      month = Low16(visited.month % 12u + 1u);
      if (visited.month == 12) year = Low16(uint32_t{year} + 1u);
      moved = true;
    }
    // A month outside 1 to 12 (no clock gives one) would never move; stop rather than hang.
    if (!moved) break;
  }
  // A granted end date has a time word of 0, so the member lapses on the end date itself.
  DateRecord end;
  end.year = year;
  end.month = month;
  end.day = day;
  return PackDateTime(end);
}

bool ExpiryHasCome(uint32_t expiry, const Calendar& calendar) {
  // Unsigned: date words from 2044 on have their top bit set and must still sort last.
  return calendar.today >= expiry;
}

int16_t ComputeDaysLeft(uint32_t expiry, const Calendar& calendar) {
  const DateRecord end = UnpackDateTime(expiry);
  // Deliberately approximate and 16-bit: 365-day years, 30-day months, and every difference,
  // product and sum keeps only its low 16 bits, so an end date about 90 years ahead wraps to a
  // negative count. Warnings and notices are built on these numbers.
  const uint16_t years = Low16(uint32_t{end.year} - calendar.today_year);
  const uint16_t months = Low16(uint32_t{end.month} - calendar.today_month);
  const uint16_t days = Low16(uint32_t{end.day} - calendar.today_day);
  const uint16_t sum = Low16(Low16(Low16(years * 365u) + Low16(months * 30u)) + days);
  return static_cast<int16_t>(sum);  // wraps: the sum's bits read as two's complement
}

}  // namespace rules
