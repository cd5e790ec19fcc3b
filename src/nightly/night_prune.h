// SPDX-License-Identifier: MIT
// Removing old nights' copies: only directories that are the job's own nights (by the file the
// job makes in each, not by a name), only nights whose run ended, and never the newest few,
// whatever the clock shows. A night is taken out of the nights in one durable step, a rename to
// a name no night has, before its files go: a cut between two removals never leaves a night
// that looks cut short.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "nightly/night.h"

namespace nightly {

// The nights kept whatever their age.
constexpr size_t kNewestNightsKept = 7;

// The name a night being removed has in the backups directory: ".pruning-" and its own.
constexpr char kPruningMark[] = ".pruning-";

// Whole days from the date "YYYY-MM-DD" that `from` starts with to the one `to` starts with;
// false for a text that does not start with a date the program takes.
bool DaysBetween(std::string_view from, std::string_view to, int64_t* days);

// Removes what a cut left of earlier removals, then the nights of `board` more than
// `keep_days` days older than today, but the newest kNewestNightsKept nights, any night whose
// copies from after are not all taken (but one older than a later night that ran, which is
// never finished), and anything not a night of the job's.
base::Status PruneNights(const Board& board, int64_t keep_days);

}  // namespace nightly
