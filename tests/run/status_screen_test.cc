// SPDX-License-Identifier: MIT
// The status screen: each operation's texts, cells, blanking and colours, the colour carried
// from one operation to the next, and the screen a whole run leaves behind.
#include "run/status_screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/file.h"
#include "run/input_stop.h"
#include "run/run_sequence.h"
#include "run/run_state.h"
#include "support/board.h"
#include "support/fake_clock.h"
#include "support/faulty_syscalls.h"
#include "support/process.h"
#include "support/screen.h"

namespace {

using testing_support::CellAt;
using testing_support::ExpectCursor;
using testing_support::RowText;

namespace console = platform::console;
using testing_support::MakeMember;
using testing_support::PackedDate;

constexpr uint8_t kDefault = console::kDefaultColour;
// Sixteen blanks and 23 characters of text make 39 cells, the stretch that the banner's colour
// covers.
constexpr char kBannerRow[] = "                Lapsekeeper Version 1.2";

// Every cell of `row` from `first` to `last` is in `colour`.
void ExpectColour(const console::Console& con, int row, int first, int last, uint8_t colour) {
  for (int column = first; column <= last; ++column) {
    EXPECT_EQ(CellAt(con, column, row).colour, colour) << "column " << column << ", row " << row;
  }
}

// Rows 1 to rows.size() read `rows`, and every row below is blank.
void ExpectRows(const console::Console& con, const std::vector<std::string>& rows) {
  // Goes on past the listed rows to the foot of the screen, so a stray write further down fails
  // too. RowText gives a row without its trailing blanks, which is why a blank row reads "".
  for (int row = 1; row <= console::kRows; ++row) {
    size_t index = static_cast<size_t>(row - 1);
    EXPECT_EQ(RowText(con, row), index < rows.size() ? rows[index] : "") << "row " << row;
  }
}

// A board directory with standard error on a plain file, so that nothing is drawn live and the
// grid is all there is to see.
class ScreenTest : public ::testing::Test {
 protected:
  platform::RealDisk disk;  // the test's files are made on it
  console::Console con;     // the console under test
  run::StatusScreen screen{con, disk};

 public:
  ~ScreenTest() override { close(log_fd); }

 protected:
  // ScreenAfterRun overrides this without calling it; its tests start the console themselves,
  // through Run or directly.
  void SetUp() override { console::Start(con); }
  // The signal handler and the armed faults belong to the process and not to the fixture, so left
  // alone they would reach the next test.
  void TearDown() override {
    signal(SIGINT, SIG_DFL);
    testing_support::DisarmFaults();
  }

  // Stands before log_fd, so that the relative name console.log is opened once the board directory
  // is in place; to_log in turn needs the open descriptor.
  testing_support::TempBoard board;
  int log_fd = open("console.log", O_RDWR | O_CREAT | O_TRUNC, 0644);
  testing_support::StderrTo to_log{log_fd};
  run::RunState state;
};

// The screen operations one by one, from a cleared screen.

TEST_F(ScreenTest, BannerFillsRowOneInDarkGreyAndLeavesTheCursorOnRowFour) {
  ASSERT_TRUE(run::ClearScreen(screen).ok());
  ASSERT_TRUE(run::ShowBanner(screen).ok());
  ExpectRows(con, {kBannerRow});
  ExpectColour(con, 1, 1, 39, 8);
  ExpectColour(con, 1, 40, 80, kDefault);
  ExpectColour(con, 2, 1, 80, kDefault);
  ExpectCursor(con, 1, 4);
}

TEST_F(ScreenTest, LabelsStandAtTheCursorInLightGreyWithTheirTwoBlanks) {
  ASSERT_TRUE(run::ClearScreen(screen).ok());
  ASSERT_TRUE(run::ShowBanner(screen).ok());
  ASSERT_TRUE(run::ShowLabels(screen).ok());
  ExpectRows(con, {kBannerRow, "", "",
                   "Users To Go:", "Free Subscriptions Given:", "Expired Subscriptions:"});
  ExpectColour(con, 4, 1, 14, 7);
  ExpectColour(con, 4, 15, 80, kDefault);
  ExpectColour(con, 5, 1, 27, 7);
  ExpectColour(con, 5, 28, 80, kDefault);
  ExpectColour(con, 6, 1, 24, 7);
  ExpectColour(con, 6, 25, 80, kDefault);
  ExpectCursor(con, 1, 7);
}

// Row 4 with `number` shown: the label, the number from column 15, blanks up to column 19 and
// the marker the test left in column 20, outside the blanking.
std::string CountdownRow(const std::string& number) {
  std::string row = "Users To Go:  " + number;
  // The label with its blanks and a count of up to 32767 fill at most 14 + 5 = 19 columns, so this
  // pads and does not cut. For 9 it adds four blanks.
  row.resize(19, ' ');
  return row + "#";
}

TEST_F(ScreenTest, CountdownBlanksCellsFourteenToNineteenBeforeEachValue) {
  struct Case {
    int16_t users_to_go;  // before the first update
    const char* first;    // shown by it
    const char* second;   // shown by the next
  };
  const Case kCases[] = {{11, "10", "9"}, {1001, "1000", "999"}, {2, "1", "0"}, {-8, "-9", "-10"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.users_to_go);
    console::Start(con);
    ASSERT_TRUE(run::ClearScreen(screen).ok());
    console::MoveTo(con, 1, 4);
    ASSERT_TRUE(run::ShowLabels(screen).ok());
    // Something in every cell the blanking must reach, and in the next one, which it must not.
    console::MoveTo(con, 14, 4);
    console::Put(con, "#######");
    state.users_to_go = c.users_to_go;

    ASSERT_TRUE(run::ShowUsersToGo(screen, --state.users_to_go).ok());
    EXPECT_EQ(RowText(con, 4), CountdownRow(c.first));
    ASSERT_TRUE(run::ShowUsersToGo(screen, --state.users_to_go).ok());
    EXPECT_EQ(RowText(con, 4), CountdownRow(c.second));
    EXPECT_EQ(state.users_to_go, c.users_to_go - 2);
    ExpectColour(con, 4, 1, 13, 7);
    ExpectColour(con, 4, 14, 19, 11);
    ExpectCursor(con, 1, 5);
  }
}

// The counters' digits are made by the screen itself: every value a counter can hold, each
// digit in its place, counting down as the countdown does (from -10000 on the number runs one
// cell past the blanks, to column 20).
TEST_F(ScreenTest, CountdownShowsEveryValueACounterCanHold) {
  ASSERT_TRUE(run::ClearScreen(screen).ok());
  console::MoveTo(con, 1, 4);
  ASSERT_TRUE(run::ShowLabels(screen).ok());
  for (int value = 32767; value >= -32768; --value) {
    ASSERT_TRUE(run::ShowUsersToGo(screen, static_cast<int16_t>(value)).ok());
    ASSERT_EQ(RowText(con, 4), "Users To Go:  " + std::to_string(value)) << value;
  }
}

// ShowFreeGiven sets no colour of its own, so the counter shows whichever was set last. The three
// grants here follow a countdown, a lapse and another countdown, which gives 11, 4 and 11 from
// column 28 on.
TEST_F(ScreenTest, FreeGrantCounterTakesTheColourInEffect) {
  ASSERT_TRUE(run::ClearScreen(screen).ok());
  console::MoveTo(con, 1, 4);
  ASSERT_TRUE(run::ShowLabels(screen).ok());
  state.users_to_go = 3;

  ASSERT_TRUE(run::ShowUsersToGo(screen, --state.users_to_go).ok());
  ASSERT_TRUE(run::ShowFreeGiven(screen, ++state.free_given).ok());
  EXPECT_EQ(RowText(con, 5), "Free Subscriptions Given:  1");
  ExpectColour(con, 5, 28, 30, 11);
  ExpectCursor(con, 1, 6);

  // After a lapse, red stays in effect until a countdown sets light cyan again.
  ASSERT_TRUE(run::ShowExpiredCount(screen, ++state.expired_count).ok());
  ASSERT_TRUE(run::ShowFreeGiven(screen, ++state.free_given).ok());
  EXPECT_EQ(RowText(con, 5), "Free Subscriptions Given:  2");
  ExpectColour(con, 5, 28, 30, 4);
  ASSERT_TRUE(run::ShowUsersToGo(screen, --state.users_to_go).ok());
  ASSERT_TRUE(run::ShowFreeGiven(screen, ++state.free_given).ok());
  EXPECT_EQ(RowText(con, 5), "Free Subscriptions Given:  3");
  ExpectColour(con, 5, 28, 30, 11);
  EXPECT_EQ(state.free_given, 3);
}

TEST_F(ScreenTest, LapseCounterIsRedAndBlanksThreeCells) {
  ASSERT_TRUE(run::ClearScreen(screen).ok());
  console::MoveTo(con, 1, 4);
  ASSERT_TRUE(run::ShowLabels(screen).ok());
  // Four marks in columns 25 to 28; the blanking takes three, so the one in column 28 stays behind
  // both values.
  console::MoveTo(con, 25, 6);
  console::Put(con, "####");
  state.expired_count = 8;

  ASSERT_TRUE(run::ShowExpiredCount(screen, ++state.expired_count).ok());
  EXPECT_EQ(RowText(con, 6), "Expired Subscriptions:  9  #");
  ASSERT_TRUE(run::ShowExpiredCount(screen, ++state.expired_count).ok());
  EXPECT_EQ(RowText(con, 6), "Expired Subscriptions:  10 #");
  EXPECT_EQ(state.expired_count, 10);
  ExpectColour(con, 6, 1, 24, 7);
  ExpectColour(con, 6, 25, 27, 4);
  EXPECT_EQ(console::View(con).colour, 4);
  ExpectCursor(con, 1, 7);
}

TEST_F(ScreenTest, ElapsedLineHasNoLineEndAndLeavesTheCursorOnRowTen) {
  ASSERT_TRUE(run::ClearScreen(screen).ok());
  console::SetColour(con, 11);
  ASSERT_TRUE(run::ShowElapsed(screen, 0).ok());
  EXPECT_EQ(RowText(con, 7), "Took 0 secs.");
  ExpectColour(con, 7, 1, 12, 11);
  ExpectColour(con, 7, 13, 80, kDefault);
  ExpectCursor(con, 1, 10);

  // 86,399 is the last second of a day, 24 x 3,600 - 1. The cursor now stands on row 10, yet the
  // line lands on row 7 again, so its place is fixed and not taken from the cursor.
  ASSERT_TRUE(run::ShowElapsed(screen, 86399).ok());
  EXPECT_EQ(RowText(con, 7), "Took 86399 secs.");
  EXPECT_EQ(RowText(con, 8), "");
}

TEST_F(ScreenTest, ElapsedLineIsNotShownWhileAClosingFailureIsPending) {
  platform::File report;
  ASSERT_EQ(platform::CreateText(disk, "SUBSLOG.CLR", &report), 0);
  testing_support::ArmFault({testing_support::Call::kClose, 1, EIO});
  platform::CloseTestedLater(report);

  base::Status status = run::ShowElapsed(screen, 15);
  EXPECT_EQ(status.ending, base::Ending::kRuntimeError);
  EXPECT_NE(status.error, 0);
  EXPECT_EQ(status.where, run::kElapsed);
  EXPECT_EQ(RowText(con, 7), "") << "the line is a text write, skipped";
  ExpectCursor(con, 1, 10);  // the cursor moves all the same
}

// A counter's blanks and value are text writes too: skipped while a closing failure is pending,
// the cursor moved all the same, to where the value would have started.
TEST_F(ScreenTest, CounterIsNotShownWhileAClosingFailureIsPending) {
  ASSERT_TRUE(run::ClearScreen(screen).ok());
  console::MoveTo(con, 1, 4);
  ASSERT_TRUE(run::ShowLabels(screen).ok());
  ASSERT_TRUE(run::ShowUsersToGo(screen, 7).ok());
  platform::File report;
  ASSERT_EQ(platform::CreateText(disk, "SUBSLOG.CLR", &report), 0);
  testing_support::ArmFault({testing_support::Call::kClose, 1, EIO});
  platform::CloseTestedLater(report);

  base::Status status = run::ShowUsersToGo(screen, 6);
  EXPECT_EQ(status.ending, base::Ending::kRuntimeError);
  EXPECT_EQ(status.where, run::kUsersToGo);
  EXPECT_EQ(RowText(con, 4), "Users To Go:  7") << "neither blanked nor written";
  ExpectCursor(con, 15, 4);
}

// The stop for a settings file that cannot be opened.
base::Status ShowStop(run::StatusScreen& screen) {
  platform::File config(platform::FileRole::kSettingsFile);
  config.name = "LKEEP.CFG";
  return run::ShowInputMissing(screen, run::StopLines(config.name), config, run::kSettingsFileStop);
}

TEST_F(ScreenTest, InputMissingStopWritesTwoRowsAndTheBellTakesNoCell) {
  ASSERT_TRUE(run::ClearScreen(screen).ok());
  base::Status status = ShowStop(screen);
  EXPECT_TRUE(status.ok());
  ExpectRows(con, {"LKEEP.CFG not found!", "Halting!!!"});
  ExpectColour(con, 1, 1, 80, kDefault);
  ExpectColour(con, 2, 1, 80, kDefault);
  ExpectCursor(con, 1, 3);
}

// Ctrl-Break pressed before an operation: its first write is finished, "^C" and a line end follow
// at the cursor, and the rest of the operation, moves included, is not done.
enum class Operation {
  kClearScreen,
  kBanner,
  kLabels,
  kUsersToGo,
  kFreeGiven,
  kExpiredCount,
  kElapsed,
  kInputMissing
};

base::Status Show(run::StatusScreen& screen, Operation operation) {
  switch (operation) {
    case Operation::kClearScreen:
      return run::ClearScreen(screen);
    case Operation::kBanner:
      return run::ShowBanner(screen);
    case Operation::kLabels:
      return run::ShowLabels(screen);
    case Operation::kUsersToGo:
      return run::ShowUsersToGo(screen, 1);
    case Operation::kFreeGiven:
      return run::ShowFreeGiven(screen, 2);
    case Operation::kExpiredCount:
      return run::ShowExpiredCount(screen, 2);
    case Operation::kElapsed:
      return run::ShowElapsed(screen, 15);
    case Operation::kInputMissing:
      return ShowStop(screen);
  }
  return base::Ok();
}

TEST_F(ScreenTest, CtrlBreakEndsEachOperationAtTheEndOfItsFirstWrite) {
  struct Case {
    Operation operation;
    base::Where where;
    std::vector<std::string> rows;  // rows 4 to 8 of the screen afterwards
    int cursor_row;                 // at column 1
  };
  const Case kCases[] = {
      {Operation::kClearScreen, run::kClearScreen, {"", "", "", "", ""}, 2},
      {Operation::kBanner,
       run::kBanner,
       {"Users To Go:  2", "Free Subscriptions Given:  1", "Expired Subscriptions:  1", kBannerRow,
        "^C"},
       9},
      {Operation::kLabels,
       run::kLabels,
       {"Users To Go:  2", "Free Subscriptions Given:  1", "Expired Subscriptions:  1",
        "Users To Go:", "^C"},
       9},
      // The countdown is blanked but its new value never shown.
      {Operation::kUsersToGo,
       run::kUsersToGo,
       {"Users To Go:", "^Cee Subscriptions Given:  1", "Expired Subscriptions:  1", "", ""},
       6},
      {Operation::kFreeGiven,
       run::kFreeGiven,
       {"Users To Go:  2", "Free Subscriptions Given:", "^Cpired Subscriptions:  1", "", ""},
       7},
      {Operation::kExpiredCount,
       run::kExpiredCount,
       {"Users To Go:  2", "Free Subscriptions Given:  1", "Expired Subscriptions:", "^C", ""},
       8},
      // The cursor is not moved to row 10.
      {Operation::kElapsed,
       run::kElapsed,
       {"Users To Go:  2", "Free Subscriptions Given:  1", "Expired Subscriptions:  1",
        "Took 15 secs.^C", ""},
       8},
      {Operation::kInputMissing,
       run::kSettingsFileStop,
       {"Users To Go:  2", "Free Subscriptions Given:  1", "Expired Subscriptions:  1",
        "LKEEP.CFG not found!", "^C"},
       9},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.operation));
    console::Start(con);
    ASSERT_TRUE(run::ClearScreen(screen).ok());
    ASSERT_TRUE(run::ShowBanner(screen).ok());
    ASSERT_TRUE(run::ShowLabels(screen).ok());
    ASSERT_TRUE(run::ShowUsersToGo(screen, 2).ok());
    ASSERT_TRUE(run::ShowFreeGiven(screen, 1).ok());
    ASSERT_TRUE(run::ShowExpiredCount(screen, 1).ok());
    raise(SIGINT);

    base::Status status = Show(screen, c.operation);
    EXPECT_EQ(status.ending, base::Ending::kInterrupted);
    EXPECT_EQ(status.where, c.where);
    const std::string first_row = c.operation == Operation::kClearScreen ? "^C" : kBannerRow;
    std::vector<std::string> rows = {first_row, "", ""};
    rows.insert(rows.end(), c.rows.begin(), c.rows.end());
    ExpectRows(con, rows);
    ExpectCursor(con, 1, c.cursor_row);
  }
}

// Whole runs on a board, the screen inspected when the run is over.
class ScreenAfterRun : public ScreenTest {
 protected:
  // Two clock readings 15 seconds apart across a minute, 10:00:50 and 10:01:05, are what makes the
  // later rows say "Took 15 secs."
  void SetUp() override {
    testing_support::SetFakeDate({2026, 12, 22});
    testing_support::SetFakeTimes({{10, 0, 50, 0}, {10, 1, 5, 0}});
  }

  // Writes both input files, clears what an earlier call left on the console and does a whole run.
  base::Status Run(const std::vector<input::MemberRecord>& members) {
    testing_support::WriteFile("LKUSERS.DAT", testing_support::MemberFileBytes(members));
    testing_support::WriteFile("LKEEP.CFG", testing_support::StandardConfig());
    console::Start(con);
    return run::RunSequence(con).status;
  }

  // Levels of the standard configuration: 20 is granted, 50 neither exempt nor lapsed.
  const input::MemberRecord lapses = MakeMember("ALICE LAPSES", 50, PackedDate(2020, 1, 1));
  const input::MemberRecord granted = MakeMember("BOB GRANTED", 20, 0);
  // No end date and a level other than the free one, so a visit moves the countdown and nothing
  // else.
  const input::MemberRecord plain = MakeMember("CAROL PLAIN", 50, 0);
};

TEST_F(ScreenAfterRun, EmptyMemberFileShowsTheLabelsOnlyAndTheElapsedLineInLightGrey) {
  ASSERT_TRUE(Run({}).ok());
  ExpectRows(con, {kBannerRow, "", "", "Users To Go:", "Free Subscriptions Given:",
                   "Expired Subscriptions:", "Took 15 secs."});
  ExpectColour(con, 1, 1, 39, 8);
  ExpectColour(con, 4, 1, 14, 7);
  ExpectColour(con, 7, 1, 13, 7);
  ExpectColour(con, 7, 14, 80, kDefault);
  ExpectColour(con, 8, 1, 80, kDefault);
  ExpectCursor(con, 1, 10);
}

TEST_F(ScreenAfterRun, OneRecordCountsDownToZero) {
  ASSERT_TRUE(Run({plain}).ok());
  ExpectRows(con, {kBannerRow, "", "", "Users To Go:  0",
                   "Free Subscriptions Given:", "Expired Subscriptions:", "Took 15 secs."});
  ExpectColour(con, 4, 1, 13, 7);
  ExpectColour(con, 4, 14, 19, 11);
  ExpectColour(con, 4, 20, 80, kDefault);
  ExpectColour(con, 7, 1, 13, 11);
  ExpectCursor(con, 1, 10);
}

TEST_F(ScreenAfterRun, CountdownLeavesNoStrayDigit) {
  // From 11 the count of users to go passes from 10 to 9, and from 1001 also from 1000 to 999 and
  // from 100 to 99, losing a digit at each of these steps.
  for (size_t count : {11u, 1001u}) {
    SCOPED_TRACE(count);
    ASSERT_TRUE(Run(std::vector<input::MemberRecord>(count, plain)).ok());
    EXPECT_EQ(RowText(con, 4), "Users To Go:  0");
    EXPECT_EQ(RowText(con, 7), "Took 15 secs.");
    // The run has used both readings, so the next pass needs its own.
    testing_support::SetFakeTimes({{10, 0, 50, 0}, {10, 1, 5, 0}});
  }
}

TEST_F(ScreenAfterRun, LastRecordThatLapsesLeavesTheElapsedLineRed) {
  ASSERT_TRUE(Run({plain, lapses}).ok());
  ExpectRows(con, {kBannerRow, "", "", "Users To Go:  0",
                   "Free Subscriptions Given:", "Expired Subscriptions:  1", "Took 15 secs."});
  ExpectColour(con, 6, 1, 24, 7);
  ExpectColour(con, 6, 25, 27, 4);
  ExpectColour(con, 7, 1, 13, 4);
  ExpectCursor(con, 1, 10);
}

TEST_F(ScreenAfterRun, FreeGrantAfterALapseIsShownInLightCyan) {
  ASSERT_TRUE(Run({lapses, granted}).ok());
  ExpectRows(con, {kBannerRow, "", "", "Users To Go:  0", "Free Subscriptions Given:  1",
                   "Expired Subscriptions:  1", "Took 15 secs."});
  ExpectColour(con, 5, 28, 30, 11);
  ExpectColour(con, 6, 25, 27, 4);
  ExpectColour(con, 7, 1, 13, 11);  // the last record's countdown set light cyan again
  ExpectCursor(con, 1, 10);
}

TEST_F(ScreenAfterRun, MissingMemberFileStopsOnRowsOneAndTwo) {
  testing_support::WriteFile("LKEEP.CFG", testing_support::StandardConfig());
  console::Start(con);
  base::Status status = run::RunSequence(con).status;
  EXPECT_EQ(status.ending, base::Ending::kInputMissing);
  ExpectRows(con, {"LKUSERS.DAT not found!", "Halting!!!"});
  ExpectColour(con, 1, 1, 80, kDefault);
  ExpectCursor(con, 1, 3);
}

TEST_F(ScreenAfterRun, MissingConfigurationStopsOnRowsOneAndTwo) {
  // Both members would be changed by a complete run, one lapsed and one granted, so unchanged
  // bytes at the end show that nothing was written.
  const testing_support::Bytes members = testing_support::MemberFileBytes({lapses, granted});
  testing_support::WriteFile("LKUSERS.DAT", members);
  console::Start(con);
  base::Status status = run::RunSequence(con).status;
  EXPECT_EQ(status.ending, base::Ending::kInputMissing);
  ExpectRows(con, {"LKEEP.CFG not found!", "Halting!!!"});
  ExpectColour(con, 2, 1, 80, kDefault);
  ExpectCursor(con, 1, 3);
  EXPECT_EQ(testing_support::ReadFile("LKUSERS.DAT"), members);
}

}  // namespace
