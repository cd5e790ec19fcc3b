// SPDX-License-Identifier: MIT
// A night's records are input, never orders: its lists, its paths and its records are checked
// before use, as the board user may have written any of them. Each case is run as root would run
// it (--undo, --finish, the next job), in a board directory beside a directory of another's, and
// nothing outside the board is made, changed or removed. A night belongs to the board that holds
// it, a copied or moved board works on itself, and a night whose run ended is never run again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nightly/night.h"
#include "nightly/night_board.h"
#include "nightly/night_copies.h"
#include "nightly/night_finish.h"
#include "nightly/night_state.h"
#include "nightly/night_undo.h"
#include "nightly/notice_list.h"
#include "support/board.h"
#include "support/fake_clock.h"
#include "support/faulty_syscalls.h"
#include "support/in_process_run.h"
#include "support/recording_job_files.h"

namespace {

using nightly_test::Files;
using nightly_test::kBackups;
using testing_support::FileExists;
using testing_support::MakeMember;
using testing_support::PackedDate;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace fs = std::filesystem;

// Record 1 lapses on 22 December 2026, record 2 is warned (its earlier notice is there), record
// 3 is quiet, and record 4 is warned from 23 December on (its earlier notices are there too).
std::vector<input::MemberRecord> Members() {
  return {MakeMember("Ann Lee", 300, PackedDate(2026, 12, 1)),
          MakeMember("Bo Chen", 50, PackedDate(2026, 12, 25)),
          MakeMember("Cy Dorn", 50, PackedDate(2027, 6, 1)),
          MakeMember("Dee Fox", 50, PackedDate(2026, 12, 30))};
}

class NightRecordsTest : public testing::Test {
 protected:
  void SetUp() override {
    top_ = fs::current_path().string();
    MakeBoard();
  }

  // The board, and beside it a directory that is not the board's, made anew.
  void MakeBoard() {
    fs::current_path(top_);
    fs::remove_all("board");
    fs::remove_all("rootonly");
    fs::create_directory("board");
    fs::create_directory("rootonly");
    WriteFile("rootonly/config", "root's own settings\n");
    WriteFile("rootonly/other", "root's other file\n");
    fs::current_path("board");
    board_ = fs::current_path().string();
    WriteFile("LKUSERS.DAT", testing_support::MemberFileBytes(Members()));
    WriteFile("LKEEP.CFG", testing_support::StandardConfig());
    WriteFile("SUBSLOG.CLR", "last night's report\r\n");
    WriteFile("2.CLR", "an earlier notice of record 2\r\n");
    WriteFile("4.CLR", "an earlier notice of record 4\r\n");
    WriteFile("4.BBS", "an earlier notice of record 4\r\n");
    before_ = Board();
  }

  void TearDown() override { fs::current_path(top_); }

  // The board's own files, those outside the job's backups.
  static Files Board() { return nightly_test::BoardFiles(testing_support::FilesUnder()); }
  Files Outside() const { return testing_support::FilesUnder(top_ + "/rootonly"); }

  // A night as the job runs it: the copies on `copies`, the run on `run` (each at 03:00 but the
  // midnight's), the run's ending recorded and the copies from after.
  void RunNight(platform::DateReading copies = {2026, 12, 22},
                platform::DateReading run = {2026, 12, 22}, bool copies_after = true) {
    testing_support::SetFakeDate(copies);
    testing_support::SetFakeTimes({{3, 0, 0, 0}});
    ASSERT_TRUE(nightly_test::Prepare().ok());
    ASSERT_TRUE(nightly_test::Begin(&night_).ok());
    {
      nightly::Night night;
      ASSERT_TRUE(nightly_test::Open(night_, &night).ok());
      const base::Status copied = nightly::CopyBefore(night, "");
      ASSERT_TRUE(copied.ok()) << copied.cause;
    }
    testing_support::SetFakeDate(run);
    const run::RunOutcome outcome = testing_support::RunInProcess();
    ASSERT_TRUE(outcome.status.ok());
    fs::current_path(board_);
    whole_ = Board();
    nightly::Night night;
    ASSERT_TRUE(nightly_test::Open(night_, &night).ok());
    ASSERT_TRUE(nightly::RecordRunEnding(night, 0).ok());
    if (!copies_after) return;
    const base::Status copied = nightly::CopyAfter(night, 0);
    ASSERT_TRUE(copied.ok()) << copied.cause;
  }

  // The board as a cut in the run leaves it: the member file, the report and the notices as
  // they were before, and the night with no record of how its run ended.
  void CutTheNight() {
    for (const auto& [name, bytes] : Board()) {
      if (before_.count(name) == 0) fs::remove(name);
    }
    for (const auto& [name, bytes] : before_) WriteFile(name, bytes);
    fs::remove(night_ + "/" + nightly::files::kRan);
    fs::remove(night_ + "/" + nightly::files::kEnded);
  }

  std::string InNight(const std::string& name) const { return night_ + "/" + name; }

  // --undo and --finish of the night, as given by hand from the board directory, and the next
  // job's finishing of cut nights.
  base::Status Undo(platform::job::Files& files = platform::job::SystemFiles()) {
    nightly::Night night;
    base::Status outcome = nightly_test::OpenByHand(night_, &night, files);
    if (outcome.ok()) outcome = nightly::UndoNight(night, false);
    fs::current_path(board_);
    return outcome;
  }
  base::Status Finish(platform::job::Files& files = platform::job::SystemFiles()) {
    nightly::Night night;
    base::Status outcome = nightly_test::OpenByHand(night_, &night, files);
    std::string said;
    if (outcome.ok()) outcome = nightly::FinishNight(night, &said);
    fs::current_path(board_);
    return outcome;
  }
  base::Status NextJob() {
    const std::string here = fs::current_path().string();
    base::Status outcome = nightly_test::FinishCutNights();
    fs::current_path(here);
    return outcome;
  }

  // A list of notices with `name`, and the identity of the file it names from the output
  // directory (the board's), as a board user can write one.
  static std::string ListNaming(const std::string& name) {
    std::vector<nightly::ListedNotice> listed(1);
    listed[0].name = name;
    EXPECT_EQ(
        platform::job::DescribeIn(platform::job::WorkingDirectory(), name, &listed[0].identity), 0);
    return nightly::EncodeListing(listed);
  }

  testing_support::TempBoard temp_;  // the working directory: the board's and the other's
  std::string top_;
  std::string board_;
  std::string night_;
  Files before_;
  Files whole_;
};

TEST_F(NightRecordsTest, AListNamingAFileOutsideTheOutputDirectoryIsRefusedWhole) {
  ASSERT_NO_FATAL_FAILURE(RunNight());
  const Files outside = Outside();
  const struct {
    const char* list;
    const char* name;
  } cases[] = {
      {nightly::files::kNoticesWritten, "../rootonly/config"},
      {nightly::files::kNoticesWritten, "../rootonly/other"},
      {nightly::files::kNoticesWritten, "LKUSERS.DAT"},
      {nightly::files::kNoticesListed, "../rootonly/config"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.list) + " naming " + c.name);
    const std::string list = ReadFile(InNight(c.list));
    WriteFile(InNight(c.list), ListNaming(c.name));
    // The copy the list's name reaches below notices.before, that a put-back would write.
    fs::create_directories(InNight("rootonly"));
    WriteFile(InNight(nightly::files::kNoticesBefore) + "/" + c.name, "planted\n");
    const Files board = Board();
    const base::Status undone = Undo();
    EXPECT_EQ(undone.error, nightly::kExitRefused) << undone.cause;
    EXPECT_NE(undone.cause.find(InNight(c.list) + " is not a list of notices"), std::string::npos)
        << undone.cause;
    EXPECT_NE(undone.cause.find("nothing was put back"), std::string::npos) << undone.cause;
    EXPECT_TRUE(Outside() == outside) << "nothing outside the board made, changed or removed";
    EXPECT_TRUE(Board() == board) << "nothing put back, the member file's fields neither";
    EXPECT_FALSE(FileExists(InNight(nightly::files::kUndone)));
    WriteFile(InNight(c.list), list);
  }
  // The lists as the job wrote them: the night is put back.
  const base::Status undone = Undo();
  ASSERT_TRUE(undone.ok()) << undone.cause;
  EXPECT_TRUE(Board() == before_);
  EXPECT_TRUE(Outside() == outside);
}

TEST_F(NightRecordsTest, ANightWhosePathsAreNotTheBoardsIsNeitherUndoneNorFinished) {
  ASSERT_NO_FATAL_FAILURE(RunNight());
  const Files outside = Outside();
  const std::string paths = ReadFile(InNight(nightly::files::kPaths));
  const struct {
    const char* paths;
    const char* differs;
  } cases[] = {
      {"member_file=LKUSERS.DAT\nsettings_file=LKEEP.CFG\noutput_dir=../rootonly\n"
       "report=../rootonly/config\n",
       "the output directory ../rootonly, now ."},
      {"member_file=../rootonly/config\nsettings_file=LKEEP.CFG\noutput_dir=.\n"
       "report=SUBSLOG.CLR\n",
       "the member file ../rootonly/config, now LKUSERS.DAT"},
      // The paths of an older night, with the board it named: another board's.
      {"member_file=LKUSERS.DAT\nsettings_file=LKEEP.CFG\noutput_dir=/\nreport=/SUBSLOG.CLR\n"
       "board=/\n",
       "the output directory /, now ."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paths);
    WriteFile(InNight(nightly::files::kPaths), c.paths);
    const Files board = Board();
    for (int step = 0; step < 3; ++step) {
      SCOPED_TRACE(step == 0 ? "undo" : step == 1 ? "finish" : "the next job");
      if (step == 1) {
        fs::remove(InNight(nightly::files::kRan));
        fs::remove(InNight(nightly::files::kEnded));
      }
      const base::Status refused = step == 0 ? Undo() : step == 1 ? Finish() : NextJob();
      EXPECT_EQ(refused.error, nightly::kExitRefused) << refused.cause;
      EXPECT_NE(refused.cause.find("the night of " + night_), std::string::npos) << refused.cause;
      EXPECT_NE(refused.cause.find(c.differs), std::string::npos) << refused.cause;
      EXPECT_NE(refused.cause.find("put the settings back"), std::string::npos) << refused.cause;
      EXPECT_TRUE(Outside() == outside);
      EXPECT_TRUE(Board() == board);
      EXPECT_FALSE(FileExists(InNight(nightly::files::kUndone)));
    }
    WriteFile(InNight(nightly::files::kEnded), "status=0\n");
  }
  // A night with no paths of the job's is refused too.
  WriteFile(InNight(nightly::files::kPaths), "output_dir=.\n");
  EXPECT_EQ(Undo().error, nightly::kExitRefused);
  WriteFile(InNight(nightly::files::kPaths), paths);
  ASSERT_TRUE(Undo().ok());
}

TEST_F(NightRecordsTest, ACopiedOrMovedBoardFinishesItsOwnCutNight) {
  ASSERT_NO_FATAL_FAILURE(RunNight());
  CutTheNight();
  const Files cut = Board();
  fs::current_path(top_);
  fs::copy("board", "copy", fs::copy_options::recursive);
  const Files original = testing_support::FilesUnder(board_);

  // cp -a board copy: the copy's next job finishes the copy's night, in the copy.
  board_ = top_ + "/copy";
  fs::current_path(board_);
  base::Status finished = NextJob();
  ASSERT_TRUE(finished.ok()) << finished.cause;
  EXPECT_TRUE(Board() == whole_) << "the copy holds the whole night";
  EXPECT_TRUE(FileExists(InNight(nightly::files::kEnded)));
  EXPECT_TRUE(testing_support::FilesUnder(top_ + "/board") == original) << "the original untouched";

  // mv board moved: the moved board's next job finishes its night, not passed over.
  fs::current_path(top_);
  fs::rename("board", "moved");
  board_ = top_ + "/moved";
  fs::current_path(board_);
  ASSERT_TRUE(Board() == cut);
  finished = NextJob();
  ASSERT_TRUE(finished.ok()) << finished.cause;
  EXPECT_TRUE(Board() == whole_);
  EXPECT_TRUE(FileExists(InNight(nightly::files::kEnded)));
  EXPECT_FALSE(fs::exists(top_ + "/board")) << "nothing made where the board was";
}

TEST_F(NightRecordsTest, ANightWhoseRunEndedIsNeverRunAgainOnlyItsCopiesAreTaken) {
  ASSERT_NO_FATAL_FAILURE(RunNight());
  const std::string record = ReadFile(InNight(nightly::files::kRan));
  const std::string completed =
      "lapsekeeper: 2026-12-22 03:00:00 completed: 4 records, 0 granted, 1 lapsed, 1 warned, 0 s\n";
  const struct {
    const char* what;
    bool ran;
    std::string screen;
    bool run_again;
  } cases[] = {
      {"the ending recorded", true, "", false},
      {"the completed line on the screen", false, "LKUSERS.DAT\r\n" + completed, false},
      {"a refusal on the screen", false,
       "lapsekeeper: refused: 1 of 4 members would lapse, more than --max-lapses allows\n", false},
      {"no ending anywhere", false, "lapsekeeper: warning: something to look at\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The job was killed after the run ended, before its copies from after; the board has
    // removed a notice the run wrote, and changed a field since.
    for (const char* name :
         {nightly::files::kEnded, nightly::files::kMembersAfter, nightly::files::kNoticesWritten,
          nightly::files::kRan, nightly::files::kScreen}) {
      fs::remove(InNight(name));
    }
    for (const auto& [name, bytes] : whole_) WriteFile(name, bytes);
    if (c.ran) WriteFile(InNight(nightly::files::kRan), record);
    if (!c.screen.empty()) WriteFile(InNight(nightly::files::kScreen), c.screen);
    fs::remove("1.CLR");
    const Files board = Board();
    const base::Status next = NextJob();
    ASSERT_TRUE(next.ok()) << next.cause;
    ASSERT_TRUE(FileExists(InNight(nightly::files::kEnded)));
    if (c.run_again) {
      EXPECT_TRUE(Board() == whole_) << "a night cut short is finished";
      continue;
    }
    EXPECT_TRUE(Board() == board) << "the run is not run again: the removed notice stays gone";
    EXPECT_FALSE(fs::exists(InNight(nightly::files::kWhole)));
    EXPECT_EQ(ReadFile(InNight(nightly::files::kMembersAfter)), whole_.at("LKUSERS.DAT"));
    std::vector<nightly::ListedNotice> written;
    ASSERT_TRUE(
        nightly::DecodeListing(ReadFile(InNight(nightly::files::kNoticesWritten)), &written));
    for (const nightly::ListedNotice& notice : written) EXPECT_NE(notice.name, "1.CLR");
    EXPECT_FALSE(written.empty());
    EXPECT_TRUE(FileExists(InNight(nightly::files::kRan))) << "the ending recorded";
  }
}

TEST_F(NightRecordsTest, ACutNightBeforeALaterNightThatRanIsLeftAndBlocksNothing) {
  ASSERT_NO_FATAL_FAILURE(RunNight());
  const std::string older = night_;
  fs::remove(InNight(nightly::files::kEnded));
  fs::remove(InNight(nightly::files::kRan));
  ASSERT_NO_FATAL_FAILURE(RunNight({2026, 12, 23}, {2026, 12, 23}));
  ASSERT_NE(night_, older);
  const Files board = Board();
  const base::Status next = NextJob();
  ASSERT_TRUE(next.ok()) << next.cause;
  EXPECT_TRUE(Board() == board) << "the older night is not finished over the later one";
  EXPECT_FALSE(FileExists(older + "/" + nightly::files::kEnded));
}

TEST_F(NightRecordsTest, TheMidnightNightsUndoKeepsTheNoticeThatWasThereBefore) {
  // The copies just before midnight, on the 22nd; the run just after, on the 23rd, when record 4
  // is warned.
  ASSERT_NO_FATAL_FAILURE(RunNight({2026, 12, 22}, {2026, 12, 23}));
  ASSERT_TRUE(whole_.at("4.CLR") != before_.at("4.CLR") ||
              whole_.at("4.BBS") != before_.at("4.BBS"))
      << "the run wrote over record 4's earlier notice";
  const base::Status undone = Undo();
  ASSERT_TRUE(undone.ok()) << undone.cause;
  EXPECT_TRUE(Board() == before_) << "the earlier notices back as they were";
}

TEST_F(NightRecordsTest, UndoNeverRemovesANoticeThatWasThereBeforeTheNight) {
  ASSERT_NO_FATAL_FAILURE(RunNight());
  // A night whose copies missed the notices the run wrote over (a night of an older job's).
  fs::remove_all(InNight(nightly::files::kNoticesBefore));
  ASSERT_NE(whole_.at("2.CLR"), before_.at("2.CLR"));
  const base::Status undone = Undo();
  ASSERT_TRUE(undone.ok()) << undone.cause;
  EXPECT_TRUE(FileExists("2.CLR")) << "a member's earlier notice is never removed";
  EXPECT_EQ(ReadFile("2.CLR"), whole_.at("2.CLR"));
  EXPECT_FALSE(FileExists("1.CLR")) << "the notice the night made is removed";
}

TEST_F(NightRecordsTest, AMissingNightIsNamedAsGiven) {
  for (const std::string& path : {std::string("backups/2026-12-22-030000"),
                                  std::string("../rootonly/none/2026-12-22-030000")}) {
    nightly::Night night;
    const base::Status opened = nightly_test::OpenByHand(path, &night);
    EXPECT_EQ(opened.error, nightly::kExitNoInput);
    EXPECT_EQ(opened.cause.rfind("no such directory: " + path + " (", 0), 0u) << opened.cause;
  }
}

// Every sync of the job's in each step failed in turn (the disk gone bad): the step ends with the
// job's failure status and its line, and never with the record that would count on the files.
TEST_F(NightRecordsTest, WhenASyncOfTheJobsFailsItsStepFailsAndRecordsNothing) {
  enum Step { kBefore, kAfter, kFinish, kUndo };
  const struct {
    Step step;
    const char* name;
    int status;
    const char* line;
    const char* record;  // the record the step must not have made
  } steps[] = {
      {kBefore, "the copies from before", nightly::kExitCannotCreate, "cannot copy",
       nightly::files::kBegan},
      {kAfter, "the copies from after", nightly::kExitCannotCreate, "cannot copy",
       nightly::files::kEnded},
      {kFinish, "finishing", nightly::kExitIoError, "cannot finish the night of",
       nightly::files::kEnded},
      {kUndo, "undoing", nightly::kExitIoError, "cannot put back", nightly::files::kUndone},
  };
  // The syncs in the fault switch's trace so far.
  const auto syncs = [] {
    const std::string& trace = testing_support::CallTrace();
    size_t count = 0;
    for (size_t at = trace.find("sync "); at != std::string::npos;
         at = trace.find("sync ", at + 1)) {
      ++count;
    }
    return count;
  };
  // The board built anew up to the step, and the step run with `fault` armed, if any; the syncs
  // the step made at the system's door in `*made`, those the job made in `*asked`.
  const auto run_step = [&](Step step, const testing_support::Fault* fault, size_t* made,
                            size_t* asked) {
    MakeBoard();
    nightly::Night night;
    testing_support::JobFileRecorder recorder;
    if (step == kBefore) {
      testing_support::SetFakeDate({2026, 12, 22});
      EXPECT_TRUE(nightly_test::Prepare().ok());
      EXPECT_TRUE(nightly_test::Begin(&night_).ok());
      EXPECT_TRUE(nightly_test::Open(night_, &night, recorder).ok());
    } else {
      RunNight({2026, 12, 22}, {2026, 12, 22}, step != kAfter);
      if (step == kAfter) {
        EXPECT_TRUE(nightly_test::Open(night_, &night, recorder).ok());
      }
      if (step == kFinish) CutTheNight();
    }
    const size_t start = syncs();
    const size_t recorded = recorder.SyncPoints().size();
    if (fault != nullptr) testing_support::ArmFault(*fault);
    const base::Status outcome = step == kBefore   ? nightly::CopyBefore(night, "")
                                 : step == kAfter  ? nightly::CopyAfter(night, 0)
                                 : step == kFinish ? Finish(recorder)
                                                   : Undo(recorder);
    const bool struck = testing_support::FaultStruck();
    testing_support::DisarmFaults();
    recorder.Stop();
    *asked = recorder.SyncPoints().size() - recorded;
    EXPECT_TRUE(fault == nullptr || struck);
    *made = syncs() - start;
    return outcome;
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    size_t made = 0;
    size_t asked = 0;
    const base::Status whole = run_step(s.step, nullptr, &made, &asked);
    ASSERT_TRUE(whole.ok()) << whole.cause;
    ASSERT_TRUE(FileExists(InNight(s.record)));
    ASSERT_GT(asked, 0u) << "the step syncs what it wrote";
    // Each of the job's syncs reaches the system (finishing's run makes syncs of its own).
    if (s.step == kFinish) {
      EXPECT_GT(made, asked);
    } else {
      EXPECT_EQ(made, asked);
    }
    for (size_t nth = 1; nth <= made; ++nth) {
      SCOPED_TRACE("sync " + std::to_string(nth) + " of " + std::to_string(made));
      testing_support::Fault fault;
      fault.call = testing_support::Call::kSync;
      fault.nth = static_cast<int>(nth);
      fault.error = EIO;
      size_t ignored = 0;
      const base::Status failed = run_step(s.step, &fault, &ignored, &ignored);
      EXPECT_EQ(failed.error, s.status) << failed.cause;
      EXPECT_NE(failed.cause.find(s.line), std::string::npos) << failed.cause;
      EXPECT_FALSE(FileExists(InNight(s.record)));
    }
  }
}

TEST(NightState, TheRunsEndingLinesGiveItsExitStatus) {
  const struct {
    const char* screen;
    bool found;
    int status;
  } cases[] = {
      {"lapsekeeper: 2026-12-22 03:00:01 completed: 4 records, 0 granted, 1 lapsed\n", true, 0},
      {"lapsekeeper: refused: 3 of 4 members would lapse\n", true, 65},
      {"lapsekeeper: interrupted by Ctrl-Break, 2 records written back\n", true, 255},
      {"lapsekeeper: ended by SIGTERM, 2 records written back\n", true, 143},
      {"lapsekeeper: stopped: error 2 (file not found) opening the member file\n", true, 2},
      {"lapsekeeper: runtime error 101 (disk write error) writing the report\n", true, 101},
      {"lapsekeeper: failed: the member file was replaced\n", true, 74},
      // The last ending counts; other lines are none.
      {"lapsekeeper: refused: x\nlapsekeeper: 2026-12-23 00:00:01 completed: 1 record\n", true, 0},
      {"lapsekeeper: warning: two spellings\n", false, 0},
      {"2026-12-22 03:00:01 completed: 4 records\n", false, 0},
      {"lapsekeeper: 2026-12-22 03:00 completed: 4 records\n", false, 0},
      {"lapsekeeper: runtime error 999 (none) here\n", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    int status = -1;
    EXPECT_EQ(nightly::EndingOnScreen(c.screen, &status), c.found) << c.screen;
    if (c.found) {
      EXPECT_EQ(status, c.status) << c.screen;
    }
  }
}

TEST(NightNames, TheJobsNamesForNightsAndTemporaries) {
  const struct {
    const char* name;
    bool night;
    bool temporary;
  } cases[] = {
      {"2026-12-22-030000", true, false},
      {"2026-12-22-030000.2", true, false},
      {"2026-12-22-030000.999", true, false},
      {"2026-12-22-030000.1", false, false},
      {"2026-12-22-030000.02", false, false},
      {"2026-12-22-030000.1000", false, false},
      {".pruning-2026-12-22-030000", false, false},
      {"2026-12-22-03000x", false, false},
      {"2026-12-22", false, false},
      {"1.CLR.lknightly-0", false, true},
      {"1.CLR.lknightly-2", false, true},
      {"1.CLR.lknightly-10", false, true},
      {"1.CLR.lknightly-99", false, true},
      {"1.CLR.lknightly-100", false, false},
      {"1.CLR.lknightly-", false, false},
      {".lknightly-1", false, false},
      {"1.CLR.lknightly-1x", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nightly::IsNightName(c.name), c.night) << c.name;
    EXPECT_EQ(nightly::IsTemporaryName(c.name), c.temporary) << c.name;
  }
}

}  // namespace
