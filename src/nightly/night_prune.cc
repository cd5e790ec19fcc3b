// SPDX-License-Identifier: MIT
#include "nightly/night_prune.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "nightly/night_finish.h"

namespace nightly {

using platform::job::Follow;
using platform::job::Handle;

namespace {

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, the year counted from
// March so that the leap day falls at its end.
int64_t DayNumber(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

bool ReadDay(std::string_view text, int64_t* number) {
  unsigned year = 0;
  unsigned month = 0;
  unsigned day = 0;
  const std::string date(text.substr(0, 10));
  if (date.size() != 10 || std::sscanf(date.c_str(), "%4u-%2u-%2u", &year, &month, &day) != 3 ||
      month < 1 || month > 12 || day < 1 || day > 31) {
    return false;
  }
  *number = DayNumber(year, month, day);
  return true;
}

}  // namespace

bool DaysBetween(std::string_view from, std::string_view to, int64_t* days) {
  int64_t start = 0;
  int64_t end = 0;
  if (!ReadDay(from, &start) || !ReadDay(to, &end)) return false;
  *days = end - start;
  return true;
}

Outcome PruneNights(const std::string& backups, int64_t keep_days) {
  const Handle board = platform::job::WorkingDirectory();
  Handle dir;
  std::vector<platform::job::Entry> entries;
  int error = platform::job::OpenDirectory(board, backups, Follow::kNo, &dir);
  if (error == 0) error = platform::job::ListDirectory(dir, &entries);
  if (error != 0) {
    return Failed(kExitCannotCreate,
                  "cannot open the directory for the copies, " + backups +
                      ", to remove old nights: " + platform::job::ErrorWords(error));
  }
  struct Found {
    std::string name;
    std::string started;
  };
  std::vector<Found> nights;
  for (const platform::job::Entry& entry : entries) {
    if (!entry.directory || entry.link) continue;
    Handle night;
    std::string marker;
    if (platform::job::OpenDirectory(dir, entry.name, Follow::kNo, &night) != 0 ||
        ReadFile(night, files::kMarker, Follow::kNo, &marker) != 0 ||
        marker.rfind("lapsekeeper-nightly night\n", 0) != 0) {
      continue;
    }
    // A night cut short waits to be finished; its copies are what finishing needs.
    if (Exists(night, files::kBegan) && !Exists(night, files::kEnded)) continue;
    nights.push_back({entry.name, RecordValue(marker, "started")});
  }
  // Newest first, by when each started as its own file says.
  std::sort(nights.begin(), nights.end(), [](const Found& a, const Found& b) {
    return a.started != b.started ? a.started > b.started : a.name > b.name;
  });
  const std::string today = DateNow();
  for (size_t i = kNewestNightsKept; i < nights.size(); ++i) {
    int64_t age = 0;
    if (!DaysBetween(nights[i].started, today, &age) || age <= keep_days) continue;
    if (int removed = RemoveTree(dir, nights[i].name); removed != 0) {
      return Failed(kExitIoError, "cannot remove the old night " + backups + "/" + nights[i].name +
                                      ": " + platform::job::ErrorWords(removed));
    }
  }
  return Done();
}

}  // namespace nightly
