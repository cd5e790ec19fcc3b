// SPDX-License-Identifier: MIT
// What the job's power-cut tests share: the night's clock, and the board's own files told from the
// job's backups among the files of the board directory.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "nightly/night.h"
#include "nightly/night_copies.h"
#include "nightly/night_finish.h"
#include "support/board.h"
#include "support/fake_clock.h"

namespace nightly_test {

using Files = std::map<std::string, testing_support::Bytes>;

constexpr char kBackups[] = "backups";

// The night of 2026-12-22, started at 03:00:00 and ended a second later.
inline void SetClock() {
  testing_support::SetFakeDate({2026, 12, 22});
  testing_support::SetFakeTimes({{3, 0, 0, 0}, {3, 0, 1, 0}});
}

inline bool InBackups(const std::string& name) {
  return name.rfind(std::string(kBackups) + "/", 0) == 0;
}

// The board's own files, those outside the job's backups.
inline Files BoardFiles(const Files& all) {
  Files board;
  for (const auto& [name, bytes] : all) {
    if (!InBackups(name)) board.emplace(name, bytes);
  }
  return board;
}

// The board's paths as the job finds them, in the working directory.
inline nightly::Paths Now() {
  nightly::Paths now;
  const nightly::Outcome found = nightly::BoardPathsNow(&now);
  EXPECT_TRUE(found.ok()) << found.words;
  return now;
}

// The job's steps on the board in the working directory, as lapsekeeper-nightly runs them.
inline nightly::Outcome Begin(std::string* night) {
  return nightly::BeginNight(platform::job::WorkingDirectory(), Now(), kBackups, night);
}
inline nightly::Outcome Open(const std::string& path, nightly::Night* night) {
  return nightly::OpenNight(platform::job::WorkingDirectory(), Now(), path, night);
}
inline nightly::Outcome FinishCutNights() {
  std::string said;
  return nightly::FinishCutNights(platform::job::WorkingDirectory(), kBackups, &said);
}

}  // namespace nightly_test
