// SPDX-License-Identifier: MIT
// The nights of a board as the operator looks for one: each night's name, date, how its run
// ended, its totals, whether it was finished or undone, and what its copies take on disk, newest
// first, as a table or as JSON for scripts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "nightly/night.h"

namespace nightly {

struct NightSummary {
  std::string name;           // 2027-01-05-030000
  std::string date;           // the night's date, 2027-01-05
  std::string ending;         // completed, refused, failed, cut, finished, not begun, not a night
  std::optional<int> status;  // the run's exit status, when it is known
  // The run's counts, from its completed line, when it has one.
  std::optional<int64_t> records, granted, lapsed, warned;
  std::string undone;       // when it was undone, "" when it was not
  uint64_t copy_bytes = 0;  // every file of the night's directory
};

// The nights in the board's backups directory, newest first. Reads only.
base::Status ListNights(const Board& board, std::vector<NightSummary>* nights);

// The nights as a table with a header line, and as a JSON array of objects (night, date,
// ending, status, records, granted, lapsed, warned, undone, copy_bytes; null where unknown).
std::string NightsTable(const std::vector<NightSummary>& nights);
std::string NightsJson(const std::vector<NightSummary>& nights);

}  // namespace nightly
