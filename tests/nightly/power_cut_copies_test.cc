// SPDX-License-Identifier: MIT
// A power cut anywhere in the job's own file work around the run: every file and directory the
// job makes, each write, rename and sync of its backups directory, its night, its copies and its
// records that the run starts and ended are recorded, and at each point the tree a cut leaves
// (writes since their file's last sync lost or kept page by page, names made since their
// directory's last sync lost) is put on the board. Before the run, the next job must either find
// no night begun and leave the board's files as they were, or finish the night to the whole night
// exactly; once the job's steps are done, the night must survive as begun. After the run, the
// board keeps the whole night and the night its whole copy from after. A cut while the next job
// finishes a night leaves it to be finished whole again, never recorded as ended before it is;
// an undo cut anywhere and run again ends as one whole undo.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "nightly/night.h"
#include "nightly/night_board.h"
#include "nightly/night_copies.h"
#include "nightly/night_finish.h"
#include "nightly/night_undo.h"
#include "run/run_sequence.h"
#include "support/board.h"
#include "support/fake_clock.h"
#include "support/in_process_run.h"
#include "support/recording_job_files.h"
#include "support/seeded_random.h"

namespace {

using testing_support::Bytes;
using testing_support::JobCut;
using testing_support::MakeMember;
using testing_support::PackedDate;
using testing_support::PagesKept;

using nightly_test::BoardFiles;
using nightly_test::Files;
using nightly_test::InBackups;
using nightly_test::kBackups;
using nightly_test::SetClock;

// 1,200 records, 93 pages of the member file's copy: every 7th of the first 140 lapses and a few
// are warned (a few notices, as each finishing writes and syncs them one by one), so that the
// night overwrites a notice already there and its copy is made too.
std::vector<input::MemberRecord> Board() {
  std::vector<input::MemberRecord> members;
  for (int i = 0; i < 1200; ++i) {
    const std::string name = "Member " + std::to_string(i + 1);
    if (i % 7 == 0 && i < 140) {
      members.push_back(MakeMember(name, 300, PackedDate(2026, 12, 1)));
    } else if (i % 97 == 5) {
      members.push_back(MakeMember(name, 50, PackedDate(2026, 12, 25)));
    } else {
      members.push_back(MakeMember(name, 50, PackedDate(2027, 6, 1)));
    }
  }
  return members;
}

// The job's steps before the run, as lapsekeeper-nightly orders them, through `files`.
void JobStepsBefore(std::string* night_path_out, platform::job::Files& files) {
  ASSERT_TRUE(nightly_test::Prepare(files).ok());
  ASSERT_TRUE(nightly_test::FinishCutNights(files).ok());
  std::string& night_path = *night_path_out;
  ASSERT_TRUE(nightly_test::Begin(&night_path, files).ok());
  nightly::Night night;
  ASSERT_TRUE(nightly_test::Open(night_path, &night, files).ok());
  const base::Status copied = nightly::CopyBefore(night, "");
  ASSERT_TRUE(copied.ok()) << copied.cause;
}

class PowerCutCopiesTest : public testing::Test {
 protected:
  void SetUp() override {
    SetClock();
    testing_support::WriteFile("LKUSERS.DAT", testing_support::MemberFileBytes(Board()));
    testing_support::WriteFile("LKEEP.CFG", testing_support::StandardConfig());
    testing_support::WriteFile("SUBSLOG.CLR", "last night's report\r\n");
    testing_support::WriteFile("1.CLR", "an earlier notice of record 1\r\n");
    board_before_ = testing_support::FilesUnder();
    recorder_ = std::make_unique<testing_support::JobFileRecorder>();
    ASSERT_NO_FATAL_FAILURE(JobStepsBefore(&night_path_, *recorder_));
    before_end_ = recorder_->events().size();
    const JobCut done = recorder_->PowerCut(before_end_, Ways()[0].pages);
    ASSERT_EQ(done.files.count(NightOf(done) + "/" + nightly::files::kNoticesBefore + "/1.CLR"), 1u)
        << "the night overwrites a notice that is there, and copies it";

    // The whole night, run as the job runs it once its steps are done.
    const run::RunOutcome outcome = testing_support::RunInProcess();
    ASSERT_TRUE(outcome.status.ok());
    whole_ = BoardFiles(testing_support::FilesUnder());
    ASSERT_NE(whole_.at("1.CLR"), board_before_.at("1.CLR"));

    // The job's steps after the run: its copies from after and the record that the run ended.
    nightly::Night night;
    ASSERT_TRUE(nightly_test::Open(night_path_, &night, *recorder_).ok());
    const base::Status copied = nightly::CopyAfter(night, 0);
    ASSERT_TRUE(copied.ok()) << copied.cause;
    recorder_->Stop();
  }

  // Which pages written since their file's last sync a cut keeps, and whether it keeps the names
  // made since their directory's last sync.
  struct Way {
    PagesKept pages;
    bool names_kept;
  };

  // Pages lost or kept whole, every other page, and seeded random sets of pages; names lost, and
  // kept where the pages are lost or mixed.
  static std::vector<Way> Ways() {
    const PagesKept none = [](const std::string&, uint32_t) { return false; };
    const PagesKept every_other = [](const std::string&, uint32_t page) { return page % 2 == 1; };
    std::vector<Way> ways = {
        {none, false},
        {none, true},
        {[](const std::string&, uint32_t) { return true; }, false},
        {every_other, false},
        {every_other, true},
    };
    testing_support::SeededRandom random{2027};
    for (int i = 0; i < 2; ++i) {
      const uint64_t seed = random.Next();
      ways.push_back({[seed](const std::string& file, uint32_t page) {
                        testing_support::SeededRandom pick{seed ^ std::hash<std::string>()(file) ^
                                                           (uint64_t{page} << 32)};
                        return pick.Next() % 2 == 0;
                      },
                      false});
    }
    return ways;
  }

  // The night's directory in a cut, "" when the cut left none.
  static std::string NightOf(const JobCut& cut) {
    for (const std::string& dir : cut.directories) {
      if (InBackups(dir) && dir.find('/', sizeof kBackups) == std::string::npos) return dir;
    }
    return "";
  }

  // The board as the reboot finds it: its own files as `own`, and what the cut left of the
  // job's.
  static void PutOnBoard(const Files& own, const JobCut& cut) {
    std::filesystem::remove_all(kBackups);
    for (const auto& [name, bytes] : testing_support::FilesUnder()) {
      if (own.count(name) == 0) std::filesystem::remove(name);
    }
    for (const auto& [name, bytes] : own) testing_support::WriteFile(name, bytes);
    for (const std::string& dir : cut.directories) std::filesystem::create_directories(dir);
    for (const auto& [name, bytes] : cut.files) testing_support::WriteFile(name, bytes);
  }

  // The next job's steps up to its run, through `files`: the backups directory, then any cut
  // night finished.
  base::Status NextJob(platform::job::Files& files = platform::job::SystemFiles()) {
    SetClock();
    const std::string board = std::filesystem::current_path().string();
    base::Status outcome = nightly_test::Prepare(files);
    if (outcome.ok()) outcome = nightly_test::FinishCutNights(files);
    std::filesystem::current_path(board);
    return outcome;
  }

  testing_support::TempBoard board_;
  Files board_before_;
  std::unique_ptr<testing_support::JobFileRecorder> recorder_;
  std::string night_path_;
  size_t before_end_ = 0;  // the job's calls before the run; those after it follow
  Files whole_;
};

TEST_F(PowerCutCopiesTest, ACutInTheJobsStepsLeavesNoNightOrOneFinishedWhole) {
  ASSERT_GE(recorder_->SyncPoints().size(), 3u)
      << "the night's directory, the copies and the record that it began";
  const size_t end = before_end_;
  const std::vector<Way> ways = Ways();
  size_t begun = 0;
  // Every point: the job's steps make a few dozen calls.
  for (size_t point = 0; point <= end; ++point) {
    for (size_t way = 0; way < ways.size(); ++way) {
      SCOPED_TRACE("cut after " + std::to_string(point) + " of " + std::to_string(end) +
                   " file calls, way " + std::to_string(way));
      const JobCut cut = recorder_->PowerCut(point, ways[way].pages, ways[way].names_kept);
      const std::string night = NightOf(cut);
      const bool began =
          !night.empty() && cut.files.count(night + "/" + nightly::files::kBegan) != 0;
      if (point == end) {
        EXPECT_TRUE(began) << "the job's steps done, the night is begun";
      }
      PutOnBoard(board_before_, cut);
      const base::Status next = NextJob();
      ASSERT_TRUE(next.ok()) << next.cause;
      const Files board = BoardFiles(testing_support::FilesUnder());
      if (began) {
        ++begun;
        EXPECT_TRUE(board == whole_) << "a begun night is finished to the whole night";
        EXPECT_TRUE(testing_support::FileExists(night + "/" + nightly::files::kEnded));
      } else {
        EXPECT_TRUE(board == board_before_) << "a night not begun leaves the board as it was";
      }
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(begun, 0u);
}

TEST_F(PowerCutCopiesTest, ACutInTheJobsStepsAfterTheRunLeavesTheWholeNightAndItsCopies) {
  // The run completed, so its files are on disk whole; the cut falls in the job's copies from
  // after. The next job finds the night ended, with copies from after that are the whole
  // night's (those --undo puts back from), or finishes it again to the same.
  const std::string ended = night_path_ + "/" + nightly::files::kEnded;
  const std::string after = night_path_ + "/" + nightly::files::kMembersAfter;
  const size_t end = recorder_->events().size();
  ASSERT_GT(end, before_end_);
  const std::vector<Way> ways = Ways();
  // Every way at each sync and just after it and at the end; between, a lost and a mixed one:
  // each point here finishes a whole night again.
  std::set<size_t> every_way = {end};
  for (size_t sync : recorder_->SyncPoints()) {
    every_way.insert(sync);
    every_way.insert(sync + 1);
  }
  for (size_t point = before_end_; point <= end; ++point) {
    for (size_t way = 0; way < ways.size(); way += every_way.count(point) != 0 ? 1u : 2u) {
      SCOPED_TRACE("cut after " + std::to_string(point) + " of " + std::to_string(end) +
                   " file calls, way " + std::to_string(way));
      const JobCut cut = recorder_->PowerCut(point, ways[way].pages, ways[way].names_kept);
      ASSERT_EQ(cut.files.count(night_path_ + "/" + nightly::files::kBegan), 1u);
      if (point == end) {
        EXPECT_EQ(cut.files.count(ended), 1u) << "the job's steps done, the night ended";
      }
      if (cut.files.count(ended) != 0) {
        ASSERT_EQ(cut.files.count(after), 1u);
        EXPECT_TRUE(cut.files.at(after) == whole_.at("LKUSERS.DAT")) << "a torn copy from after";
      }
      PutOnBoard(whole_, cut);
      const base::Status next = NextJob();
      ASSERT_TRUE(next.ok()) << next.cause;
      EXPECT_TRUE(BoardFiles(testing_support::FilesUnder()) == whole_);
      EXPECT_TRUE(testing_support::FileExists(ended));
      EXPECT_TRUE(testing_support::ReadFile(after) == whole_.at("LKUSERS.DAT"));
      if (HasFailure()) return;
    }
  }
}

TEST_F(PowerCutCopiesTest, ACutWhileTheNextJobFinishesTheNightLeavesItToBeFinishedWhole) {
  // The night begun and cut before its run; the next job's finishing of it is recorded, over the
  // board's files and the night's directory as the reboot left them, and cut in turn. Wherever
  // that cut falls, the night recorded as ended is the whole night already, and the job after
  // finishes any other to the whole night.
  const JobCut begun = recorder_->PowerCut(before_end_, Ways()[0].pages);
  PutOnBoard(board_before_, begun);
  const std::string ended = night_path_ + "/" + nightly::files::kEnded;
  testing_support::JobFileRecorder finishing;
  for (const auto& [name, bytes] : board_before_) finishing.Know(name);
  for (const std::string& dir : begun.directories) finishing.Know(dir);
  ASSERT_TRUE(NextJob(finishing).ok());
  finishing.Stop();
  ASSERT_TRUE(BoardFiles(testing_support::FilesUnder()) == whole_);

  // Each sync, just after it, every 8th call and the end; one way at each point, the ways in
  // turn (each point here finishes a whole night again), and every way at the end.
  const size_t end = finishing.events().size();
  std::set<size_t> points = {0, end};
  for (size_t sync : finishing.SyncPoints()) {
    points.insert(sync);
    points.insert(sync + 1);
  }
  for (size_t point = 0; point < end; point += 8) points.insert(point);
  const std::vector<Way> ways = Ways();
  size_t turn = 0;
  for (const size_t point : points) {
    const size_t first = point == end ? 0 : turn++ % ways.size();
    const size_t last = point == end ? ways.size() : first + 1;
    for (size_t way = first; way < last; ++way) {
      SCOPED_TRACE("cut after " + std::to_string(point) + " of " + std::to_string(end) +
                   " file calls of the finishing, way " + std::to_string(way));
      JobCut cut = finishing.PowerCut(point, ways[way].pages, ways[way].names_kept);
      cut.directories.insert(cut.directories.begin(), begun.directories.begin(),
                             begun.directories.end());
      cut.files.insert(begun.files.begin(), begun.files.end());  // those it did not replace
      PutOnBoard(board_before_, cut);
      if (cut.files.count(ended) != 0) {
        EXPECT_TRUE(BoardFiles(testing_support::FilesUnder()) == whole_)
            << "recorded as ended before the whole night was on disk";
      }
      const base::Status next = NextJob();
      ASSERT_TRUE(next.ok()) << next.cause;
      const Files board = BoardFiles(testing_support::FilesUnder());
      for (const auto& [name, bytes] : board) {
        EXPECT_TRUE(whole_.count(name) != 0 && whole_.at(name) == bytes) << name;
      }
      EXPECT_EQ(board.size(), whole_.size());
      EXPECT_TRUE(testing_support::FileExists(ended));
      if (HasFailure()) return;
    }
  }
}

}  // namespace

namespace {

// Every file and directory of the board, the job's backups among them, known to `recorder`, so
// that what it changes, renames and removes anywhere is cut as what it makes is.
void KnowTheBoard(testing_support::JobFileRecorder& recorder) {
  for (const std::string& name : testing_support::ListDir(".")) {
    if (std::filesystem::is_directory(name)) {
      recorder.KnowTree(name);
    } else {
      recorder.Know(name);
    }
  }
}

// The night of the fixture made again from the start, unrecorded: the board's files, the job's
// steps before the run, the run, its ending and the copies from after. The notices the night
// writes are new files, as the night's list of them records.
void MakeTheNightAgain(const std::string& night_path, const Files& before) {
  for (const std::string& name : testing_support::ListDir(".")) std::filesystem::remove_all(name);
  for (const auto& [name, bytes] : before) testing_support::WriteFile(name, bytes);
  SetClock();
  std::string path;
  ASSERT_NO_FATAL_FAILURE(JobStepsBefore(&path, platform::job::SystemFiles()));
  ASSERT_EQ(path, night_path);
  const std::string board = std::filesystem::current_path().string();
  ASSERT_TRUE(testing_support::RunInProcess().status.ok());
  std::filesystem::current_path(board);
  nightly::Night night;
  ASSERT_TRUE(nightly_test::Open(night_path, &night).ok());
  ASSERT_TRUE(nightly::CopyAfter(night, 0).ok());
}

// What a cut of an undo leaves, made of the board as it is: a file the cut left as it was keeps
// its inode and times, as after a real cut; one it changed is written, one it lost removed. Of
// the night's files, only the undo's record (and its temporary) is the undo's: the others, the
// lists with the identities of this board's notices among them, stay as they are.
void LeaveAsCut(JobCut cut) {
  const auto undos = [](const std::string& name) {
    return !InBackups(name) ||
           name.find(std::string("/") + nightly::files::kUndone) != std::string::npos;
  };
  std::erase_if(cut.files, [&](const auto& file) { return !undos(file.first); });
  for (const std::string& dir : cut.directories) std::filesystem::create_directories(dir);
  for (const auto& [name, bytes] : testing_support::FilesUnder()) {
    if (!undos(name)) continue;
    const auto kept = cut.files.find(name);
    if (kept == cut.files.end()) {
      std::filesystem::remove(name);
    } else if (kept->second != bytes) {
      std::filesystem::remove(name);
      testing_support::WriteFile(name, kept->second);
    }
  }
  for (const auto& [name, bytes] : cut.files) {
    if (!testing_support::FileExists(name)) testing_support::WriteFile(name, bytes);
  }
}

TEST_F(PowerCutCopiesTest, AnUndoCutAnywhereAndRunAgainEndsAsOneWholeUndo) {
  // The whole undo, recorded: the board as it was before the night, and the night undone.
  const std::string undone = night_path_ + "/" + nightly::files::kUndone;
  testing_support::JobFileRecorder undoing;
  KnowTheBoard(undoing);
  {
    nightly::Night night;
    ASSERT_TRUE(nightly_test::OpenByHand(night_path_, &night, undoing).ok());
    const base::Status put = nightly::UndoNight(night, false);
    ASSERT_TRUE(put.ok()) << put.cause;
  }
  undoing.Stop();
  ASSERT_TRUE(BoardFiles(testing_support::FilesUnder()) == board_before_)
      << "the whole undo gives the board back as it was before the night";
  ASSERT_TRUE(testing_support::FileExists(undone));

  // Each sync, just after it, every 8th call and the end, the ways in turn and every way just
  // after the syncs: the undo run again after the cut ends where the whole undo ended.
  const size_t end = undoing.events().size();
  ASSERT_GE(undoing.SyncPoints().size(), 2u) << "the member file, the notices, the record";
  std::set<size_t> points = {0, end};
  std::set<size_t> every_way = {end};
  for (size_t sync : undoing.SyncPoints()) {
    points.insert(sync);
    points.insert(sync + 1);
    every_way.insert(sync + 1);
  }
  for (size_t point = 0; point < end; point += 8) points.insert(point);
  const std::vector<Way> ways = Ways();
  size_t turn = 0;
  for (const size_t point : points) {
    const bool all = every_way.count(point) != 0;
    const size_t first = all ? 0 : turn++ % ways.size();
    const size_t last = all ? ways.size() : first + 1;
    for (size_t way = first; way < last; ++way) {
      SCOPED_TRACE("cut after " + std::to_string(point) + " of " + std::to_string(end) +
                   " file calls of the undo, way " + std::to_string(way));
      ASSERT_NO_FATAL_FAILURE(MakeTheNightAgain(night_path_, board_before_));
      const JobCut cut = undoing.PowerCut(point, ways[way].pages, ways[way].names_kept);
      LeaveAsCut(cut);
      const bool was_undone = cut.files.count(undone) != 0;
      if (was_undone) {
        EXPECT_TRUE(BoardFiles(testing_support::FilesUnder()) == board_before_)
            << "recorded as undone before the whole undo was on disk";
      }
      nightly::Night night;
      const base::Status opened = nightly_test::OpenByHand(night_path_, &night);
      ASSERT_TRUE(opened.ok()) << opened.cause;
      const base::Status again = nightly::UndoNight(night, false);
      std::filesystem::current_path(board_.path);
      EXPECT_TRUE(again.ok() || (was_undone && again.error == nightly::kExitRefused))
          << again.cause;
      const Files board = BoardFiles(testing_support::FilesUnder());
      for (const auto& [name, bytes] : board) {
        EXPECT_TRUE(board_before_.count(name) != 0 && board_before_.at(name) == bytes) << name;
      }
      EXPECT_EQ(board.size(), board_before_.size());
      EXPECT_TRUE(testing_support::FileExists(undone));
      if (HasFailure()) return;
    }
  }
}

}  // namespace
