// SPDX-License-Identifier: MIT
#include "lkusers/end_date.h"

#include "input/digits.h"
#include "rules/calendar.h"
#include "rules/civil_date.h"

namespace lkusers {
namespace {

using rules::CivilDate;

// Relative end dates are kept within reach of the packed dates' years.
constexpr int32_t kMostDaysAway = 999999;

// The number the digits `text` make, at most `most`; false for anything else.
bool DigitsUpTo(std::string_view text, int32_t most, int32_t* value) {
  // `most` must not be negative, as it is cast to unsigned for the limit. `*value` is left as it
  // was on failure.
  uint64_t number = 0;
  if (!input::ReadDigits(text, 10, static_cast<uint64_t>(most), &number)) return false;
  *value = static_cast<int32_t>(number);
  return true;
}

bool InRange(const CivilDate& date) { return date.year >= kFirstYear && date.year <= kLastYear; }

uint32_t Packed(const CivilDate& date) {
  rules::DateRecord packed;
  packed.year = static_cast<uint16_t>(date.year);
  packed.month = static_cast<uint16_t>(date.month);
  packed.day = static_cast<uint16_t>(date.day);
  return rules::PackDateTime(packed);
}

// Pads values from 0 to 99: 7 gives "07" and 12 gives "12".
std::string TwoDigits(int32_t value) {
  return std::string(value < 10 ? "0" : "") + std::to_string(value);
}

// As rules::DateText shows a date, for one that a packed date may not hold.
std::string DateOf(const CivilDate& date) {
  return std::to_string(date.year) + "-" + TwoDigits(date.month) + "-" + TwoDigits(date.day);
}

}  // namespace

const char kEndDateForms[] =
    "a date from 1980-01-01 to 2107-12-31 as YYYY-MM-DD, +N or -N days from today, or none";

// 0 is a result here, meaning no end date, and differs from nullopt, which means the text was
// refused.
std::optional<uint32_t> ParseEndDate(std::string_view text, const platform::DateReading& today) {
  if (text == "none") return 0;
  CivilDate date;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    const std::string_view digits = text.substr(1);
    int32_t days = 0;
    // Six digits at most, so "+0000030" is refused though its number is small.
    if (digits.size() > 6 || !DigitsUpTo(digits, kMostDaysAway, &days)) return std::nullopt;
    if (text[0] == '-') days = -days;
    date = rules::AddDays({today.year, today.month, today.day}, days);
  } else {
    // The length is tested first, which makes the fixed positions after it valid to read.
    // IsRealDate comes last, once all three parts are filled: "2027-02-29" has the right form but
    // is refused, as 2027 is no leap year.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
        !DigitsUpTo(text.substr(0, 4), 9999, &date.year) ||
        !DigitsUpTo(text.substr(5, 2), 99, &date.month) ||
        !DigitsUpTo(text.substr(8, 2), 99, &date.day) || !rules::IsRealDate(date)) {
      return std::nullopt;
    }
  }
  // Both forms meet here, since a count of days can also lead outside the years that can be
  // packed.
  if (!InRange(date)) return std::nullopt;
  return Packed(date);
}

std::optional<uint32_t> RenewedEndDate(uint32_t expiry, int32_t days,
                                       const platform::DateReading& today, std::string* why) {
  // Tested before unpacking, because 0 stands for no end date and would otherwise be reported as a
  // day not on the calendar.
  if (expiry == 0) {
    *why = "has no end date to renew from";
    return std::nullopt;
  }
  const rules::DateRecord stored = rules::UnpackDateTime(expiry);
  const CivilDate end{stored.year, stored.month, stored.day};
  // The packed form has room for days that do not exist, such as 30 February, and AddDays needs a
  // real date to count from.
  if (!rules::IsRealDate(end)) {
    *why = "ends on " + rules::DateText(expiry) + ", which is not a day of the calendar";
    return std::nullopt;
  }
  const CivilDate now{today.year, today.month, today.day};
  const auto later = [](const CivilDate& a, const CivilDate& b) {
    if (a.year != b.year) return a.year > b.year;
    if (a.month != b.month) return a.month > b.month;
    return a.day > b.day;
  };
  // With 30 days and today 2027-01-10, an end of 2027-01-31 gives 2027-03-02, so days still left
  // are kept. An end of 2026-12-01 has passed, so the count starts today and gives 2027-02-09.
  const CivilDate from = later(end, now) ? end : now;
  const CivilDate renewed = rules::AddDays(from, days);
  // Checked before packing: one day after 2107-12-31 falls in 2108, which the packed year cannot
  // hold.
  if (!InRange(renewed)) {
    *why = "would end on " + DateOf(renewed) +
           ", outside the years 1980 to 2107 that a member record holds";
    return std::nullopt;
  }
  return Packed(renewed);
}

}  // namespace lkusers
