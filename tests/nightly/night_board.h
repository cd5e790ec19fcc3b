// SPDX-License-Identifier: MIT
// What the job's tests share: the night's clock, the board's own files told from the job's backups
// among the files of the board directory, and the job's steps on the board.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "nightly/night.h"
#include "nightly/night_copies.h"
#include "nightly/night_finish.h"
#include "nightly/night_prune.h"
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
  const base::Status found = nightly::BoardPathsNow(&now);
  EXPECT_TRUE(found.ok()) << found.cause;
  return now;
}

// The job's steps on the board in the working directory, as lapsekeeper-nightly runs them, every
// file call through `files`: the system's, or a recorder that wraps them. A night is named by its
// path from the board directory, backups/NAME.
inline base::Status Prepare(platform::job::Files& files = platform::job::SystemFiles()) {
  nightly::Board board;
  return nightly::PrepareBackups(platform::job::WorkingDirectory(files), kBackups, &board);
}
inline nightly::Board Held(platform::job::Files& files = platform::job::SystemFiles()) {
  nightly::Board board;
  const base::Status held =
      nightly::PrepareBackups(platform::job::WorkingDirectory(files), kBackups, &board);
  EXPECT_TRUE(held.ok()) << held.cause;
  return board;
}
inline base::Status Begin(std::string* night,
                          platform::job::Files& files = platform::job::SystemFiles()) {
  std::string name;
  const base::Status begun = nightly::BeginNight(Held(files), Now(), &name);
  *night = std::string(kBackups) + "/" + name;
  return begun;
}
inline base::Status Open(const std::string& path, nightly::Night* night,
                         platform::job::Files& files = platform::job::SystemFiles()) {
  const std::string name = path.substr(path.find('/') + 1);
  return nightly::OpenNight(Held(files), Now(), name, night);
}
inline base::Status OpenByHand(const std::string& path, nightly::Night* night,
                               platform::job::Files& files = platform::job::SystemFiles()) {
  return nightly::OpenNightByHand(platform::job::WorkingDirectory(files), path, night);
}
inline base::Status FinishCutNights(platform::job::Files& files = platform::job::SystemFiles()) {
  std::string said;
  return nightly::FinishCutNights(Held(files), &said);
}
inline base::Status Prune(platform::job::Files& files = platform::job::SystemFiles()) {
  return nightly::PruneNights(Held(files), 30);
}

}  // namespace nightly_test
