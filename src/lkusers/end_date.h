// SPDX-License-Identifier: MIT
// End dates as an operator gives them to lkusers, on the true calendar (rules/civil_date.h), packed
// for the member record with a time word of 0: a day, a number of days from today, none, or a
// renewal from the later of today and the end a member has.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace lkusers {

// The years a DOS packed date holds.
constexpr int32_t kFirstYear = 1980;
constexpr int32_t kLastYear = 2107;

// What ParseEndDate takes, for messages: "a date from 1980-01-01 to 2107-12-31 as ...".
extern const char kEndDateForms[];

// The packed end date of `text`: "YYYY-MM-DD", "+N" or "-N" days from `today`, or "none" (0).
// Nullopt for any other text, a day that is not on the calendar, and a date outside 1980 to 2107.
std::optional<uint32_t> ParseEndDate(std::string_view text, const platform::DateReading& today);

// The end date `days` days after the later of `today` and the date of `expiry`, or nullopt with
// `*why` saying what stands in the way: no end date, an end date that is not on the calendar, a
// result outside 1980 to 2107.
std::optional<uint32_t> RenewedEndDate(uint32_t expiry, int32_t days,
                                       const platform::DateReading& today, std::string* why);

}  // namespace lkusers
