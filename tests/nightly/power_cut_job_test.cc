// SPDX-License-Identifier: MIT
// A power cut anywhere in the job's own file calls of a whole night, the program run as its child:
// its log appended to, its night begun, its copies, its records and its old nights pruned. The run
// synced all it wrote before it completed, so the board's own files are the run's whatever the
// cut; of the night and the log, the cut keeps what was synced and, of the rest, any mixture of
// pages and names. The next job then runs its night whole: the cut night is never run again, no
// night is lost, and the log goes on after what the cut left of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "nightly/job_night.h"
#include "nightly/job_options.h"
#include "nightly/night.h"
#include "nightly/night_board.h"
#include "support/board.h"
#include "support/recording_job_files.h"

namespace {

using nightly_test::BoardFiles;
using nightly_test::Files;
using nightly_test::InBackups;
using nightly_test::kBackups;
using testing_support::JobCut;
using testing_support::MakeMember;
using testing_support::PackedDate;
using testing_support::PagesKept;

constexpr char kLog[] = "lapsekeeper.log";

// The program as the job starts it, on the night of 2026-12-22 whatever the clock says.
std::string DatedProgram(const std::string& dir) {
  const std::string path = dir + "/dated-lapsekeeper";
  testing_support::WriteFile(path, std::string("#!/bin/sh\nexec '") + LAPSEKEEPER_VARIANT +
                                       "' --date=2026-12-22 \"$@\"\n");
  std::filesystem::permissions(path, std::filesystem::perms(0755));
  return path;
}

nightly::JobOptions Options(const std::string& program) {
  // The board the working directory (a std::string, not a literal assigned: GCC 12 takes such an
  // assignment for an overlapping copy at -O3), the program given, no limit of lapses.
  nightly::JobOptions options;
  options.target = std::string(1, '.');
  options.program = program;
  options.max_lapses.clear();
  return options;
}

// The job's own files as the cut left them: its nights and its log. The board's files are the
// run's, on disk before it completed.
void LeaveAsCut(const JobCut& cut) {
  std::filesystem::remove_all(kBackups);
  std::filesystem::remove(kLog);
  for (const std::string& dir : cut.directories) {
    if (InBackups(dir + "/")) std::filesystem::create_directories(dir);
  }
  for (const auto& [name, bytes] : cut.files) {
    if (InBackups(name) || name == kLog) testing_support::WriteFile(name, bytes);
  }
}

// The nights in the backups directory, by name.
std::set<std::string> Nights() {
  std::set<std::string> nights;
  if (!std::filesystem::exists(kBackups)) return nights;
  for (const auto& entry : std::filesystem::directory_iterator(kBackups)) {
    if (nightly::IsNightName(entry.path().filename().string())) {
      nights.insert(entry.path().filename().string());
    }
  }
  return nights;
}

TEST(PowerCutJob, ACutAnywhereInTheJobsFileCallsLeavesTheNextNightWholeAndTheLogGoingOn) {
  testing_support::TempBoard board;
  const std::string program = DatedProgram(board.path + "/..");
  std::vector<input::MemberRecord> members;
  for (int i = 0; i < 40; ++i) {
    members.push_back(MakeMember("Member " + std::to_string(i + 1), 50,
                                 i % 5 == 0 ? PackedDate(2026, 12, 1) : PackedDate(2027, 6, 1)));
  }
  testing_support::WriteFile("LKUSERS.DAT", testing_support::MemberFileBytes(members));
  testing_support::WriteFile("LKEEP.CFG", testing_support::StandardConfig());
  testing_support::WriteFile(kLog, "--- an earlier night's lines\n");
  nightly_test::SetClock();

  testing_support::JobFileRecorder recorder;
  recorder.Know(kLog);
  ASSERT_EQ(nightly::RunNight(Options(program), recorder), 0);
  recorder.Stop();
  const Files after_night = BoardFiles(testing_support::FilesUnder());
  const std::string log_after = testing_support::ReadFile(kLog);
  ASSERT_NE(log_after.find("record 1 Member 1: lapsed"), std::string::npos) << log_after;

  // Tonight's night after the first, uncut: what every cut must come to.
  const auto board_files = [] {
    Files files = BoardFiles(testing_support::FilesUnder());
    files.erase(kLog);  // the program's screen there has its own clock
    return files;
  };
  const Files whole_backups = [] {
    Files all = testing_support::FilesUnder();
    std::erase_if(all, [](const auto& file) { return !InBackups(file.first); });
    return all;
  }();
  nightly_test::SetClock();
  ASSERT_EQ(nightly::RunNight(Options(program), platform::job::SystemFiles()), 0);
  std::filesystem::current_path(board.path);
  const Files tonight = board_files();
  const std::string night = [] {
    for (const std::string& name : Nights()) return name;
    return std::string();
  }();

  const size_t end = recorder.events().size();
  std::set<size_t> points = {0, end};
  for (size_t sync : recorder.SyncPoints()) {
    points.insert(sync);
    points.insert(sync + 1);
  }
  for (size_t point = 0; point < end; point += 3) points.insert(point);
  const PagesKept none = [](const std::string&, uint32_t) { return false; };
  const PagesKept every_other = [](const std::string&, uint32_t page) { return page % 2 == 1; };
  const PagesKept all = [](const std::string&, uint32_t) { return true; };
  const struct {
    PagesKept pages;
    testing_support::JobFileRecorder::NamesKept names;
  } ways[] = {
      {none, [](size_t) { return false; }},
      {all, [](size_t) { return true; }},
      {every_other, [](size_t event) { return event % 2 == 0; }},
  };
  for (const size_t point : points) {
    for (size_t way = 0; way < std::size(ways); ++way) {
      SCOPED_TRACE("cut after " + std::to_string(point) + " of " + std::to_string(end) +
                   " file calls of the job, way " + std::to_string(way));
      const JobCut cut = recorder.PowerCut(point, ways[way].pages, ways[way].names);
      for (const auto& [name, bytes] : after_night) testing_support::WriteFile(name, bytes);
      LeaveAsCut(cut);
      // What the child wrote in the night's directory is not the job's call: its screen, as the
      // run left it on disk, stands where the cut kept the file.
      for (const auto& [name, bytes] : whole_backups) {
        if (name.ends_with(std::string("/") + nightly::files::kScreen) &&
            testing_support::FileExists(name)) {
          testing_support::WriteFile(name, bytes);
        }
      }
      const bool ended =
          cut.files.count(std::string(kBackups) + "/" + night + "/" + nightly::files::kRan) != 0 ||
          cut.files.count(std::string(kBackups) + "/" + night + "/" + nightly::files::kEnded) != 0;
      const std::string log_cut = testing_support::FileExists(kLog)
                                      ? std::string(testing_support::ReadFile(kLog))
                                      : std::string();
      const std::set<std::string> before = Nights();
      nightly_test::SetClock();
      ASSERT_EQ(nightly::RunNight(Options(program), platform::job::SystemFiles()), 0);
      std::filesystem::current_path(board.path);
      EXPECT_TRUE(board_files() == tonight) << "the board is tonight's over the first night";
      const std::string log = testing_support::ReadFile(kLog);
      EXPECT_EQ(log.rfind(log_cut, 0), 0u) << "the log goes on after what the cut left";
      if (ended) {
        EXPECT_EQ(log.find("finished the night of", log_cut.size()), std::string::npos)
            << "a night whose run's ending is on disk is never run again";
      }
      const std::set<std::string> now = Nights();
      EXPECT_TRUE(std::includes(now.begin(), now.end(), before.begin(), before.end()))
          << "no night was lost";
      EXPECT_EQ(now.size(), before.size() + 1);
      if (HasFailure()) return;
    }
  }
}

}  // namespace
