// SPDX-License-Identifier: MIT
// A power cut anywhere in the pruning of old nights, with the names removed since their
// directory's last sync kept or lost in any mixture: every night is then whole or no night at
// all, the next job finishes nothing, and the next pruning ends what the cut left.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nightly/night.h"
#include "nightly/night_board.h"
#include "nightly/night_finish.h"
#include "nightly/night_prune.h"
#include "support/board.h"
#include "support/fake_clock.h"
#include "support/recording_job_files.h"
#include "support/seeded_random.h"

namespace {

using nightly_test::Files;
using nightly_test::kBackups;
using testing_support::WriteFile;

namespace fs = std::filesystem;

// Two nights of October, past the 30 days kept, and the seven newest of December.
const std::vector<std::string>& NightNames() {
  static const std::vector<std::string> names = {
      "2026-10-01-030000", "2026-10-02-030000", "2026-12-15-030000",
      "2026-12-16-030000", "2026-12-17-030000", "2026-12-18-030000",
      "2026-12-19-030000", "2026-12-20-030000", "2026-12-21-030000"};
  return names;
}

// A night that ended, with its copies, as the job leaves one.
void MakeNight(const std::string& name) {
  const std::string dir = std::string(kBackups) + "/" + name;
  const std::string started = name.substr(0, 10) + " 03:00:00";
  fs::create_directories(dir + "/" + nightly::files::kNoticesBefore);
  WriteFile(dir + "/" + nightly::files::kMarker,
            std::string(nightly::files::kMarkerHead) + "started=" + started + "\n");
  WriteFile(dir + "/" + nightly::files::kPaths,
            "member_file=LKUSERS.DAT\nsettings_file=LKEEP.CFG\noutput_dir=.\nreport=SUBSLOG.CLR\n");
  WriteFile(dir + "/" + nightly::files::kMembersBefore, "the member file before " + name);
  WriteFile(dir + "/" + nightly::files::kSettingsBefore, testing_support::StandardConfig());
  WriteFile(dir + "/" + nightly::files::kNoticesListed, "lapsekeeper-nightly notices 1\n");
  WriteFile(dir + "/" + nightly::files::kNoticesBefore + "/2.CLR", "an earlier notice\r\n");
  WriteFile(dir + "/" + nightly::files::kBegan,
            "date=" + name.substr(0, 10) + "\ndate_after=\nmax_lapses=\n");
  WriteFile(dir + "/" + nightly::files::kMembersAfter, "the member file after " + name);
  WriteFile(dir + "/" + nightly::files::kNoticesWritten, "lapsekeeper-nightly notices 1\n");
  WriteFile(dir + "/" + nightly::files::kRan, "status=0\n");
  WriteFile(dir + "/" + nightly::files::kEnded, "status=0\n");
}

TEST(PowerCutPrune, ACutAnywhereInPruningLeavesEachNightWholeOrNoNight) {
  testing_support::TempBoard board;
  testing_support::SetFakeDate({2026, 12, 22});
  testing_support::SetFakeTimes({{3, 0, 0, 0}});
  WriteFile("LKUSERS.DAT", testing_support::MemberFileBytes({testing_support::MakeMember(
                               "Ann Lee", 300, testing_support::PackedDate(2026, 12, 1))}));
  WriteFile("LKEEP.CFG", testing_support::StandardConfig());
  for (const std::string& name : NightNames()) MakeNight(name);
  const Files before = testing_support::FilesUnder();
  // Each night's files, by night.
  const auto night_files = [](const Files& all, const std::string& name) {
    Files files;
    const std::string prefix = std::string(kBackups) + "/" + name + "/";
    for (const auto& [path, bytes] : all) {
      if (path.rfind(prefix, 0) == 0) files.emplace(path.substr(prefix.size()), bytes);
    }
    return files;
  };

  testing_support::JobFileRecorder recorder;
  recorder.KnowTree(kBackups);
  const base::Status pruned = nightly_test::Prune(recorder);
  recorder.Stop();
  ASSERT_TRUE(pruned.ok()) << pruned.cause;
  const std::vector<std::string> kept(NightNames().begin() + 2, NightNames().end());
  ASSERT_FALSE(fs::exists(std::string(kBackups) + "/" + NightNames()[0]));
  const size_t end = recorder.events().size();

  // Which names a cut keeps among those since their directory's last sync.
  testing_support::SeededRandom random{1222};
  std::vector<testing_support::JobFileRecorder::NamesKept> ways = {
      [](size_t) { return false; },
      [](size_t) { return true; },
      [](size_t event) { return event % 2 == 0; },
      [](size_t event) { return event % 2 == 1; },
  };
  for (int i = 0; i < 3; ++i) {
    const uint64_t seed = random.Next();
    ways.push_back([seed](size_t event) {
      testing_support::SeededRandom pick{seed ^ (uint64_t{event} << 20)};
      return pick.Next() % 2 == 0;
    });
  }
  const auto all_kept = [](const std::string&, uint32_t) { return true; };
  for (size_t point = 0; point <= end; ++point) {
    for (size_t way = 0; way < ways.size(); ++way) {
      SCOPED_TRACE("cut after " + std::to_string(point) + " of " + std::to_string(end) +
                   " file calls, way " + std::to_string(way));
      const testing_support::JobCut cut = recorder.PowerCut(point, all_kept, ways[way]);
      fs::remove_all(kBackups);
      for (const std::string& dir : cut.directories) fs::create_directories(dir);
      for (const auto& [name, bytes] : cut.files) WriteFile(name, bytes);

      // Each night there is whole; anything else is a removal's, by its name no night.
      const Files now = testing_support::FilesUnder();
      for (const std::string& dir : testing_support::ListDir(kBackups)) {
        if (nightly::IsNightName(dir)) {
          EXPECT_TRUE(night_files(now, dir) == night_files(before, dir)) << dir << " is not whole";
        } else {
          EXPECT_EQ(dir.rfind(nightly::kPruningMark, 0), 0u) << dir;
        }
      }
      // The next job finishes nothing, and its pruning ends the removals.
      const base::Status next = nightly_test::FinishCutNights();
      ASSERT_TRUE(next.ok()) << next.cause;
      EXPECT_TRUE(nightly_test::BoardFiles(testing_support::FilesUnder()) ==
                  nightly_test::BoardFiles(before));
      const base::Status again = nightly_test::Prune();
      ASSERT_TRUE(again.ok()) << again.cause;
      EXPECT_EQ(testing_support::ListDir(kBackups).size(), kept.size());
      const Files after = testing_support::FilesUnder();
      for (const std::string& name : kept) {
        EXPECT_TRUE(night_files(after, name) == night_files(before, name)) << name;
      }
    }
  }
}

// A night cut short waits to be finished, unless a later night ran: it is never finished then,
// and goes as an old night goes.
TEST(PowerCutPrune, ACutNightOlderThanANightThatRanGoesAsAnOldNight) {
  testing_support::TempBoard board;
  testing_support::SetFakeDate({2026, 12, 22});
  for (const std::string& name : NightNames()) MakeNight(name);
  const std::string newest = "2026-12-22-030000";
  MakeNight(newest);
  for (const std::string& name : {NightNames()[0], newest}) {
    fs::remove(std::string(kBackups) + "/" + name + "/" + nightly::files::kRan);
    fs::remove(std::string(kBackups) + "/" + name + "/" + nightly::files::kEnded);
  }
  const base::Status pruned = nightly_test::Prune();
  ASSERT_TRUE(pruned.ok()) << pruned.cause;
  std::vector<std::string> kept(NightNames().begin() + 2, NightNames().end());
  kept.push_back(newest);
  EXPECT_EQ(testing_support::ListDir(kBackups), kept) << "the newest, cut short, waits";
}

}  // namespace
