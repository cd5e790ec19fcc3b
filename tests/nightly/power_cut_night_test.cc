// SPDX-License-Identifier: MIT
// A power cut anywhere in a night of the job's, and the next job's finishing of it: the job's
// copies from before are made and synced, the run's writes and syncs are recorded, and at each
// point of the run the state a cut leaves (whichever of the pages written since the last sync it
// keeps) is put on the board as the job finds it after a reboot. Finishing that night must give
// the member file, the report and the notices of the night run whole, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "nightly/night.h"
#include "nightly/night_board.h"
#include "nightly/night_copies.h"
#include "nightly/night_finish.h"
#include "platform/board_lock.h"
#include "run/run_sequence.h"
#include "support/board.h"
#include "support/fake_clock.h"
#include "support/in_process_run.h"
#include "support/recording_disk.h"
#include "support/seeded_random.h"

namespace {

using testing_support::Bytes;
using testing_support::DiskEvent;
using testing_support::MakeMember;
using testing_support::PackedDate;
using testing_support::PagesKept;
using testing_support::PowerCutFiles;
using testing_support::RecordingDisk;

using nightly_test::BoardFiles;
using nightly_test::Files;
using nightly_test::InBackups;
using nightly_test::kBackups;
using nightly_test::SetClock;

// 2,030 records on 22 December 2026, 156 pages of the member file. A page boundary falls one byte
// further into the record on each page, on every 13th record: those records lapse (their level
// and lapse block change, both bytes of the level) or, further on, are granted a trial (their end
// date changes), so that a cut keeping one page and not the next tears each field the run
// changes. Some warnings between, and the rest quiet.
std::vector<input::MemberRecord> Board() {
  std::vector<input::MemberRecord> members;
  for (int i = 0; i < 2030; ++i) {
    const std::string name = "Member " + std::to_string(i + 1);
    if (i % 13 == 0 && i < 1900) {
      members.push_back(MakeMember(name, 300, PackedDate(2026, 12, 1)));  // lapsed
    } else if (i % 13 == 0) {
      members.push_back(MakeMember(name, 20, 0));  // granted
    } else if (i % 97 == 5) {
      members.push_back(MakeMember(name, 50, PackedDate(2026, 12, 25)));  // warned
    } else {
      members.push_back(MakeMember(name, 50, PackedDate(2027, 6, 1)));
    }
  }
  return members;
}

class PowerCutNightTest : public testing::Test {
 protected:
  void SetUp() override {
    SetClock();
    testing_support::WriteFile("LKUSERS.DAT", testing_support::MemberFileBytes(Board()));
    testing_support::WriteFile("LKEEP.CFG", testing_support::StandardConfig());
    testing_support::WriteFile("SUBSLOG.CLR", "last night's report\r\n");

    // The job's steps before the run: its night with the board's paths, the copies and `began`.
    ASSERT_TRUE(nightly_test::Prepare().ok());
    ASSERT_TRUE(nightly_test::Begin(&night_path_).ok());
    {
      nightly::Night night;
      ASSERT_TRUE(nightly_test::Open(night_path_, &night).ok());
      const base::Status copied = nightly::CopyBefore(night, "");
      ASSERT_TRUE(copied.ok()) << copied.cause;
    }
    prepared_ = testing_support::FilesUnder();

    const run::RunOutcome outcome = testing_support::RunInProcess(&disk_);
    ASSERT_TRUE(outcome.status.ok()) << static_cast<int>(outcome.status.error);
    whole_ = BoardFiles(testing_support::FilesUnder());
    ASSERT_NE(whole_.at("SUBSLOG.CLR"), prepared_.at("SUBSLOG.CLR"));
    ASSERT_GT(whole_.size(), 200u) << "the lapses' and warnings' notices";
  }

  // Makes the board what a cut leaves: the files as they were once the job had synced its
  // copies, with the run's files as `cut` has them.
  void PutOnBoard(const PowerCutFiles& cut) {
    std::filesystem::remove_all(night_path_ + "/" + nightly::files::kWhole);
    for (const auto& [name, bytes] : testing_support::FilesUnder()) {
      if (prepared_.count(name) == 0) std::filesystem::remove(name);
    }
    for (const auto& [name, bytes] : prepared_) testing_support::WriteFile(name, bytes);
    for (const auto& [name, bytes] : cut) {
      if (bytes) {
        testing_support::WriteFile(name, *bytes);
      } else {
        std::filesystem::remove(name);
      }
    }
  }

  // The next job's first step, in-process as lapsekeeper-nightly runs it.
  base::Status FinishCut() {
    SetClock();
    const std::string board = std::filesystem::current_path().string();
    base::Status outcome = nightly_test::FinishCutNights();
    std::filesystem::current_path(board);
    return outcome;
  }

  size_t FirstWriteTo(const std::string& file) const {
    const std::vector<DiskEvent>& events = disk_.events();
    for (size_t i = 0; i < events.size(); ++i) {
      if (events[i].kind == DiskEvent::Kind::kWrite && events[i].file == file) return i;
    }
    return events.size();
  }

  // The points of the run to cut at, each with whether every way of keeping pages is tried there
  // or only a mixed one: the start, before the first write-back and just after it, the middle,
  // each sync (just before "completed") and just after it, a sample between, and the end.
  std::map<size_t, bool> Points() const {
    const size_t end = disk_.events().size();
    const size_t write_back = FirstWriteTo("LKUSERS.DAT");
    std::map<size_t, bool> points = {{0, false},
                                     {write_back, true},
                                     {write_back + 1, false},
                                     {(write_back + end) / 2, true},
                                     {end, true}};
    for (size_t sync : disk_.SyncPoints()) {
      points[sync] = true;
      points.emplace(sync + 1, false);
    }
    for (size_t i = 1; i < 4; ++i) points.emplace(write_back + (end - write_back) * i / 4, false);
    return points;
  }

  testing_support::TempBoard board_;
  RecordingDisk disk_;
  std::string night_path_;
  Files prepared_;  // the whole board once the job's copies were synced
  Files whole_;     // the board's files after the night, run whole
};

TEST_F(PowerCutNightTest, TheNextJobFinishesACutNightAsTheWholeNightWhereverTheCutFell) {
  const std::vector<size_t> syncs = disk_.SyncPoints();
  ASSERT_FALSE(syncs.empty());
  const size_t end = disk_.events().size();
  ASSERT_LT(FirstWriteTo("LKUSERS.DAT"), syncs.back()) << "the write-backs come before the sync";

  testing_support::SeededRandom random{2026};
  std::vector<uint64_t> seeds;
  for (int i = 0; i < 2; ++i) seeds.push_back(random.Next());
  // Lost or kept whole first; then the mixtures, which a point sampled between tries alone.
  struct Way {
    const char* name;
    PagesKept kept;
  };
  std::vector<Way> ways = {
      {"no page kept", [](const std::string&, uint32_t) { return false; }},
      {"every page kept", [](const std::string&, uint32_t) { return true; }},
      {"every other page kept", [](const std::string&, uint32_t page) { return page % 2 == 1; }},
  };
  for (uint64_t seed : seeds) {
    ways.push_back(
        {"a seeded random set of pages kept", [seed](const std::string& file, uint32_t page) {
           testing_support::SeededRandom pick{seed ^ std::hash<std::string>()(file) ^
                                              (uint64_t{page} << 32)};
           return pick.Next() % 2 == 0;
         }});
  }

  for (const auto& [point, every_way] : Points()) {
    for (size_t way_index = every_way ? 0 : 2; way_index < ways.size() - !every_way; ++way_index) {
      const Way& way = ways[way_index];
      SCOPED_TRACE("cut after " + std::to_string(point) + " of " + std::to_string(end) +
                   " disk calls, " + way.name);
      const PowerCutFiles cut = disk_.PowerCut(point, way.kept);
      if (point > syncs.back()) {
        // After "completed" nothing the run wrote is lost, whichever pages the cut keeps.
        for (const auto& [name, bytes] : cut) {
          ASSERT_TRUE(bytes.has_value()) << name;
          EXPECT_TRUE(*bytes == whole_.at(name)) << name << " lost some of what the run wrote";
        }
      }
      PutOnBoard(cut);
      const base::Status finished = FinishCut();
      ASSERT_TRUE(finished.ok()) << finished.cause;
      const Files board = BoardFiles(testing_support::FilesUnder());
      ASSERT_EQ(board.size(), whole_.size());
      for (const auto& [name, bytes] : whole_) {
        ASSERT_EQ(board.count(name), 1u) << name;
        EXPECT_TRUE(board.at(name) == bytes) << name << " is not the whole night's";
      }
      EXPECT_TRUE(testing_support::FileExists(night_path_ + "/" + nightly::files::kEnded))
          << "the night is recorded as ended";
      if (HasFatalFailure() || HasFailure()) return;
    }
  }
}

TEST_F(PowerCutNightTest, ANightCutBeforeItsRunBeganIsNotFinishedAndItsBoardIsUntouched) {
  // A cut before the job's record that the run starts was on disk: the run never started (the
  // job starts it only after the record is synced, and the record is whole or not there).
  PutOnBoard(disk_.PowerCutLosingAll(0));
  std::filesystem::remove(night_path_ + "/" + nightly::files::kBegan);
  const Files before = testing_support::FilesUnder();
  const base::Status finished = FinishCut();
  ASSERT_TRUE(finished.ok()) << finished.cause;
  EXPECT_EQ(testing_support::FilesUnder(), before) << "nothing finished, nothing written";
}

TEST_F(PowerCutNightTest, AFinishingCutBeforeItsRecordIsFinishedAgainAsTheWholeNight) {
  // A second cut, this time while the next job was finishing the night, after its writes but
  // before its record that the night ended, with its scratch run's directory left half made: the
  // job after it finishes the night once more, over a member file already finished, and the
  // night is still the whole one.
  const size_t middle = (FirstWriteTo("LKUSERS.DAT") + disk_.events().size()) / 2;
  PutOnBoard(disk_.PowerCut(middle, [](const std::string&, uint32_t page) { return page % 2; }));
  ASSERT_TRUE(FinishCut().ok());
  std::filesystem::remove(night_path_ + "/" + nightly::files::kEnded);
  const std::string scratch = night_path_ + "/" + nightly::files::kWhole;
  std::filesystem::create_directories(scratch + "/OUT");
  testing_support::WriteFile(scratch + "/LKUSERS.DAT", "cut short");
  testing_support::WriteFile(scratch + "/OUT/1.CLR", "cut short");
  const base::Status again = FinishCut();
  ASSERT_TRUE(again.ok()) << again.cause;
  EXPECT_TRUE(BoardFiles(testing_support::FilesUnder()) == whole_);
  EXPECT_TRUE(testing_support::FileExists(night_path_ + "/" + nightly::files::kEnded));
}

TEST_F(PowerCutNightTest, WhileAnotherHoldsTheBoardDirectoryTheCutNightWaits) {
  // A run holds the board directory, and no more when the member file was replaced under it by a
  // rename: the job finishes nothing then (75), and the next job finishes the night whole.
  const size_t middle = (FirstWriteTo("LKUSERS.DAT") + disk_.events().size()) / 2;
  PutOnBoard(disk_.PowerCutLosingAll(middle));
  const Files cut = testing_support::FilesUnder();
  {
    platform::BoardLock held;
    int64_t holder = 0;
    ASSERT_EQ(platform::LockBoardDirectory(".", platform::Lock::kExclusive, &holder, &held), 0);
    const base::Status refused = FinishCut();
    EXPECT_EQ(refused.error, nightly::kExitTryLater) << refused.cause;
    EXPECT_NE(refused.cause.find("board directory . is in use"), std::string::npos)
        << refused.cause;
    EXPECT_TRUE(testing_support::FilesUnder() == cut) << "nothing finished, nothing written";
  }
  ASSERT_TRUE(FinishCut().ok());
  EXPECT_TRUE(BoardFiles(testing_support::FilesUnder()) == whole_);
}

}  // namespace
