// SPDX-License-Identifier: MIT
// Removing old nights' copies: only directories that are the job's own nights (by the file the
// job makes in each, not by a name), only nights whose run ended, and never the newest few,
// whatever the clock shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "nightly/night.h"

namespace nightly {

// The nights kept whatever their age.
constexpr size_t kNewestNightsKept = 7;

// Whole days from the date "YYYY-MM-DD" `from` to `to`; false for a text that is not a date.
bool DaysBetween(std::string_view from, std::string_view to, int64_t* days);

// Removes the nights in `backups` more than `keep_days` days older than today, but the newest
// kNewestNightsKept nights, any night cut short, and anything not a night of the job's.
Outcome PruneNights(const std::string& backups, int64_t keep_days);

}  // namespace nightly
