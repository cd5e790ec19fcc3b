// SPDX-License-Identifier: MIT
// The weeks ahead (lapsekeeper --forecast): the rules run in memory over the coming nights, each
// night on the records as the nights before left them and with no renewals, so that an operator
// sees who lapses over the holidays before it happens. Nothing is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"
#include "input/member_record.h"
#include "input/settings.h"
#include "platform/clock.h"
#include "run/options.h"

namespace run {

struct NightCounts {
  platform::DateReading date;
  int32_t granted = 0;
  int32_t lapsed = 0;
  int32_t warned = 0;
};

// The day after `date` on the real calendar, leap days included: the clock's next night.
platform::DateReading NextDay(const platform::DateReading& date);

// Decides `records` night after night for `nights` nights from `first`, making each night's
// changes to them as a run would, and counts each night's events.
std::vector<NightCounts> ForecastNights(std::vector<input::MemberRecord> records,
                                        const input::RunSettings& settings,
                                        platform::DateReading first, int nights);

// One line per night with an event: the date, the counts and a bar of its lapses, the widest
// night's bar reaching column 80; then the totals. LF line ends.
std::string ForecastText(const std::vector<NightCounts>& nights, int32_t records);

// "date,granted,lapsed,warned" and a row for every night, the date as YYYY-MM-DD; LF line ends.
std::string ForecastCsv(const std::vector<NightCounts>& nights);

// Reads the settings and the member file as a preview does, under the member file's shared lock,
// and prints the forecast of `options.forecast_nights` nights from tonight or from
// `options.date`, as text or, with `options.csv`, as CSV. Missing or damaged input ends it as a
// preview ends.
base::Status Forecast(const Options& options);

}  // namespace run
