// SPDX-License-Identifier: MIT
#include "nightly/night_prune.h"

#include <algorithm>
#include <vector>

#include "nightly/night_state.h"
#include "rules/civil_date.h"
#include "run/options.h"

namespace nightly {

using platform::job::Follow;
using platform::job::Handle;

namespace {

bool ReadDay(std::string_view text, rules::CivilDate* date) {
  platform::DateReading read;
  if (!run::ReadDate(text.substr(0, 10), &read)) return false;
  *date = {read.year, read.month, read.day};
  return true;
}

base::Status CannotRemove(const std::string& backups, const std::string& name, int error) {
  return Failed(kExitIoError,
                "cannot remove the old night " + backups + "/" + name + ": " + Words(error));
}

}  // namespace

bool DaysBetween(std::string_view from, std::string_view to, int64_t* days) {
  rules::CivilDate start;
  rules::CivilDate end;
  if (!ReadDay(from, &start) || !ReadDay(to, &end)) return false;
  *days = rules::DaysBetween(start, end);
  return true;
}

base::Status PruneNights(const Board& board, int64_t keep_days) {
  const Handle& dir = board.backups;
  const std::string& backups = board.backups_name;
  std::vector<platform::job::Entry> entries;
  int error = platform::job::ListDirectory(dir, &entries);
  if (error != 0) {
    return Failed(kExitCannotCreate,
                  BackupsWords("open", backups, error) + ", to remove old nights");
  }
  struct Found {
    std::string name;
    std::string started;
    bool waits;  // cut short, or its copies from after not taken
  };
  std::vector<Found> nights;
  std::string newest_ended;  // the name of the newest night whose run ended
  for (const platform::job::Entry& entry : entries) {
    if (!entry.directory || entry.link) continue;
    // The removal of a night that a cut left: it is no longer a night, and goes first.
    if (entry.name.rfind(kPruningMark, 0) == 0) {
      if (int removed = RemoveTree(dir, entry.name); removed != 0 && removed != ENOENT) {
        return CannotRemove(backups, entry.name, removed);
      }
      continue;
    }
    if (!IsNightName(entry.name)) continue;
    Night night;
    std::string marker;
    if (platform::job::OpenDirectory(dir, entry.name, Follow::kNo, &night.dir) != 0 ||
        ReadFile(night.dir, files::kMarker, Follow::kNo, &marker) != 0 ||
        marker.rfind(files::kMarkerHead, 0) != 0) {
      continue;
    }
    int status = 0;
    const NightState state = StateOf(night, &status);
    const bool waits = state == NightState::kCutShort || state == NightState::kRan;
    if (!waits && state != NightState::kNotBegun) newest_ended = std::max(newest_ended, entry.name);
    nights.push_back({entry.name, RecordValue(marker, "started"), waits});
  }
  // A night cut short waits to be finished, one that ran for its copies from after, unless a
  // later night ran since: it is never finished then, and goes as any old night goes.
  std::erase_if(nights,
                [&](const Found& night) { return night.waits && night.name > newest_ended; });
  // Newest first, by when each started as its own file says.
  std::sort(nights.begin(), nights.end(), [](const Found& a, const Found& b) {
    return a.started != b.started ? a.started > b.started : a.name > b.name;
  });
  const std::string today = DateNow();
  for (size_t i = kNewestNightsKept; i < nights.size(); ++i) {
    int64_t age = 0;
    if (!DaysBetween(nights[i].started, today, &age) || age <= keep_days) continue;
    // Out of the nights at once, on disk, before the first of its files goes.
    const std::string pruning = kPruningMark + nights[i].name;
    error = platform::job::Rename(dir, nights[i].name, pruning);
    if (error == 0) error = platform::job::Sync(dir);
    if (error == 0) error = RemoveTree(dir, pruning);
    if (error != 0) return CannotRemove(backups, nights[i].name, error);
  }
  return Done();
}

}  // namespace nightly
