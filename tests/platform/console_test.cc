// The console grid, the bytes a terminal is sent live, the plain text anything else receives when
// the program ends, and Ctrl-Break noticed at the next flush.
#include "platform/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "platform/file.h"
#include "support/board.h"
#include "support/faulty_syscalls.h"
#include "support/process.h"
#include "support/screen.h"

namespace {

using testing_support::CellAt;
using testing_support::ExpectCursor;
using testing_support::RowText;

namespace console = platform::console;
using testing_support::Bytes;

// Standard error is a plain file here, so nothing is drawn live and the grid alone tells.
class ConsoleGrid : public ::testing::Test {
 protected:
  platform::Disk disk;  // the test's files are made on it
 public:
  ~ConsoleGrid() override { close(log_fd); }

 protected:
  void SetUp() override { console::Start(); }
  void TearDown() override {
    for (int caught : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(caught, SIG_DFL);
    testing_support::DisarmFaults();
  }

  // What the console has written to standard error so far.
  Bytes Log() { return testing_support::ReadFile(board.path + "/console.log"); }

  testing_support::TempBoard board;
  int log_fd = open("console.log", O_RDWR | O_CREAT | O_TRUNC, 0644);
  testing_support::StderrTo to_log{log_fd};
};

TEST_F(ConsoleGrid, StartsBlankInTheTerminalsOwnColourWithTheCursorHome) {
  EXPECT_EQ(console::View().colour, console::kDefaultColour);
  for (const console::Cell& cell : console::View().cells) {
    ASSERT_EQ(cell.character, ' ');
    ASSERT_EQ(cell.colour, console::kDefaultColour);
  }
  ExpectCursor(1, 1);
}

TEST_F(ConsoleGrid, WritesAtTheCursorInTheCurrentColour) {
  console::SetColour(12);
  console::MoveTo(5, 3);
  console::Put("ab");
  console::SetColour(3);
  console::Put("c");

  EXPECT_EQ(RowText(3), "    abc");
  EXPECT_EQ(CellAt(5, 3).colour, 12);
  EXPECT_EQ(CellAt(6, 3).colour, 12);
  EXPECT_EQ(CellAt(7, 3).colour, 3);
  EXPECT_EQ(CellAt(4, 3).colour, console::kDefaultColour);
  EXPECT_EQ(CellAt(8, 3).colour, console::kDefaultColour);
  ExpectCursor(8, 3);
}

TEST_F(ConsoleGrid, LineEndsAndTheBellMoveTheCursorWithoutWritingACell) {
  struct Case {
    const char* text;
    const char* row1;
    const char* row2;
    int column, row;  // the cursor afterwards
  };
  const Case kCases[] = {
      {"ab\r\ncd", "  ab", "cd", 3, 2},
      {"ab\rX", "X ab", "", 2, 1},         // CR alone: back to column 1 of the same row
      {"ab\ncd", "  ab", "    cd", 7, 2},  // LF alone: down a row, same column
      {"Hal\at\r\n", "  Halt", "", 1, 2},  // the bell is heard, not shown
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    console::Start();
    console::MoveTo(3, 1);
    console::Put(c.text);
    EXPECT_EQ(RowText(1), c.row1);
    EXPECT_EQ(RowText(2), c.row2);
    ExpectCursor(c.column, c.row);
  }
}

TEST_F(ConsoleGrid, ClearBlanksEveryCellInTheCurrentColourAndHomesTheCursor) {
  console::Put("something");
  console::SetColour(3);
  console::MoveTo(40, 20);
  console::Put("more");
  console::Clear();

  for (const console::Cell& cell : console::View().cells) {
    ASSERT_EQ(cell.character, ' ');
    ASSERT_EQ(cell.colour, 3);
  }
  ExpectCursor(1, 1);
  EXPECT_EQ(console::View().colour, 3);
}

TEST_F(ConsoleGrid, WrapsAfterTheLastColumnAndScrollsPastTheLastRow) {
  console::MoveTo(79, 1);
  console::Put("abc");
  EXPECT_EQ(RowText(1), std::string(78, ' ') + "ab");
  EXPECT_EQ(RowText(2), "c");
  ExpectCursor(2, 2);

  console::MoveTo(1, 25);
  console::SetColour(5);
  console::Put("last\r\n");
  EXPECT_EQ(RowText(1), "c");  // the old row 1 went off the top
  EXPECT_EQ(RowText(24), "last");
  EXPECT_EQ(RowText(25), "");
  EXPECT_EQ(CellAt(1, 25).colour, 5);  // the new row is blank in the current colour
  ExpectCursor(1, 25);
}

TEST_F(ConsoleGrid, NothingReachesStandardErrorBeforeTheEnd) {
  console::Clear();
  console::SetColour(8);
  console::Put("banner\r\n");
  EXPECT_EQ(console::Flush(), 0);
  EXPECT_EQ(Log(), "");
}

TEST_F(ConsoleGrid, FinishWritesTheGridOnceAsPlainText) {
  console::Clear();
  console::SetColour(8);
  console::Put("    title   \r\n\r\n");
  console::SetColour(11);
  console::MoveTo(3, 4);
  console::Put("x\a");
  console::MoveTo(70, 4);
  console::Put("y  ");
  console::MoveTo(1, 25);
  console::Put("end");
  console::MoveTo(1, 10);
  ASSERT_EQ(console::Flush(), 0);
  console::Finish(true);

  Bytes expected = "    title\n\n\n  x" + std::string(66, ' ') + "y\n";
  for (int row = 5; row < 25; ++row) expected += "\n";
  expected += "end\n";
  EXPECT_EQ(Log(), expected);
}

TEST_F(ConsoleGrid, FinishOfABlankGridWritesNothing) {
  console::Clear();
  console::SetColour(4);
  console::MoveTo(1, 10);
  console::Put("   ");
  console::Finish(true);
  EXPECT_EQ(Log(), "");
}

TEST_F(ConsoleGrid, CtrlBreakShowsCaretCAtTheEndOfTheNextWriteAndStopsTheDrawing) {
  console::Put("Users\r\n");
  ASSERT_EQ(console::Flush(), 0);
  raise(SIGINT);
  console::SetColour(4);  // neither a colour nor a move is a write
  console::MoveTo(3, 2);
  EXPECT_EQ(RowText(2), "");

  console::Put("Free");
  EXPECT_EQ(RowText(2), "  Free^C");
  EXPECT_EQ(CellAt(7, 2).colour, 4);
  ExpectCursor(1, 3);
  // The rest of the operation draws nothing.
  console::SetColour(11);
  console::MoveTo(1, 10);
  console::Put("Took 1 secs.");
  console::Clear();
  EXPECT_EQ(RowText(1), "Users");
  EXPECT_EQ(RowText(2), "  Free^C");
  EXPECT_EQ(RowText(10), "");
  ExpectCursor(1, 3);
  EXPECT_EQ(console::View().colour, 4);

  EXPECT_EQ(console::Flush(), platform::kInterrupted);
  EXPECT_EQ(console::Flush(), 0);  // the break is taken once
  EXPECT_EQ(Log(), "");
}

TEST_F(ConsoleGrid, ClearIsAWriteThatNoticesCtrlBreak) {
  console::Put("something");
  raise(SIGINT);
  console::Clear();
  EXPECT_EQ(RowText(1), "^C");
  ExpectCursor(1, 2);
  EXPECT_EQ(console::Flush(), platform::kInterrupted);
}

TEST_F(ConsoleGrid, FinishReturnsTheErrorOfThePlainTextsWrite) {
  struct Case {
    const char* name;
    int fd;  // standard error during Finish
    uint16_t error;
  };
  const int full = open("/dev/full", O_WRONLY);
  const int read_only = open("/dev/null", O_RDONLY);
  const Case kCases[] = {{"console.log", log_fd, 0},
                         {"/dev/full", full, platform::kDiskWriteError},
                         {"read only", read_only, platform::kGeneralFailure}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    console::Start();
    console::Put("Took 1 secs.");
    testing_support::StderrTo to(c.fd);
    EXPECT_EQ(console::Finish(true), c.error);
  }
  EXPECT_EQ(Log(), "Took 1 secs.\n");
  close(full);
  close(read_only);
}

// A pseudo-terminal whose slave side is the console; the master side reads what was sent. Raw,
// so the bytes arrive as the console wrote them.
struct PseudoTerminal {
  PseudoTerminal() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    termios mode{};
    tcgetattr(slave, &mode);
    cfmakeraw(&mode);
    // As an ordinary terminal has them: a typed Ctrl-C echoed, and pending output thrown away.
    mode.c_lflag |= ECHOCTL;
    mode.c_lflag &= ~static_cast<tcflag_t>(NOFLSH);
    tcsetattr(slave, TCSANOW, &mode);
  }
  ~PseudoTerminal() {
    close(slave);
    close(master);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // Everything sent since the last call: waits a little for the first bytes, then takes what
  // follows them at once.
  Bytes Take() {
    Bytes bytes;
    pollfd ready{master, POLLIN, 0};
    while (poll(&ready, 1, bytes.empty() ? 100 : 10) > 0) {
      char chunk[4096];
      ssize_t got = read(master, chunk, sizeof chunk);
      if (got <= 0) break;
      bytes.append(chunk, static_cast<size_t>(got));
    }
    return bytes;
  }

  int master = -1;
  int slave = -1;
};

// Standard error is a terminal: every flush sends the operations' drawing.
class ConsoleTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(terminal.slave, 0) << "no pseudo-terminal";
    console::Start();
  }
  void TearDown() override {
    for (int caught : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(caught, SIG_DFL);
    testing_support::DisarmFaults();
  }

  PseudoTerminal terminal;
  testing_support::StderrTo to_terminal{terminal.slave};
};

TEST_F(ConsoleTerminal, ClearClearsInTheTerminalsOwnColourAndHomes) {
  console::Clear();
  EXPECT_EQ(terminal.Take(), "");  // drawn only when flushed
  ASSERT_EQ(console::Flush(), 0);
  EXPECT_EQ(terminal.Take(), "\x1b[0m\x1b[2J\x1b[H");
}

TEST_F(ConsoleTerminal, PcColoursMapOntoAnsiForegrounds) {
  const int kAnsi[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  for (uint8_t colour = 0; colour < 16; ++colour) {
    console::SetColour(colour);
    ASSERT_EQ(console::Flush(), 0);
    EXPECT_EQ(terminal.Take(), "\x1b[" + std::to_string(kAnsi[colour]) + "m")
        << "PC colour " << int{colour};
  }
}

TEST_F(ConsoleTerminal, MovesAreAbsoluteAndTextGoesAsItStands) {
  console::MoveTo(15, 4);
  console::Put("12\r\nHalting!!!\a\r\n");
  ASSERT_EQ(console::Flush(), 0);
  EXPECT_EQ(terminal.Take(), "\x1b[4;15H12\r\nHalting!!!\a\r\n");
}

TEST_F(ConsoleTerminal, EachFlushIsOneWriteAndAFailedOneIsAnError) {
  // Only the second write to the console fails: the first flush must have been a single write.
  testing_support::ArmFault({.call = testing_support::Call::kWrite,
                             .nth = 2,
                             .error = EIO,
                             .role = testing_support::Role::kConsole});
  console::SetColour(11);
  console::MoveTo(14, 4);
  console::Put("      \r\n");
  console::MoveTo(15, 4);
  console::Put("41\r\n");
  EXPECT_EQ(console::Flush(), 0);
  EXPECT_EQ(terminal.Take(), "\x1b[96m\x1b[4;14H      \r\n\x1b[4;15H41\r\n");

  console::Put("40");
  EXPECT_EQ(console::Flush(), platform::kWriteFault);
  EXPECT_EQ(terminal.Take(), "");
}

// A failed write is the run's error even with Ctrl-Break waiting: the break is noticed at the
// end of a write that got out.
TEST_F(ConsoleTerminal, FailedWriteComesBeforeAWaitingCtrlBreak) {
  ASSERT_EQ(raise(SIGINT), 0);
  testing_support::ArmFault({.call = testing_support::Call::kWrite,
                             .nth = 1,
                             .error = EIO,
                             .role = testing_support::Role::kConsole});
  console::Put("12");
  EXPECT_EQ(console::Flush(), platform::kWriteFault);
}

// SIGTERM and SIGHUP are noticed as Ctrl-Break is, at the end of the next write, but show nothing:
// no key was pressed. A write that fails once one has come (the terminal hung up) ends the
// operation as the signal asks, not as a failed write.
TEST_F(ConsoleTerminal, SignalAskingTheRunToEndIsNoticedAtTheNextWriteAndShowsNothing) {
  struct Case {
    const char* name;
    int signal;
    int write_error;  // the flush's write fails with this, or 0
    uint16_t flushed;
    const char* sent;
  };
  const char kBlanked[] = "\x1b[96m\x1b[4;14H      \r\n";
  const Case kCases[] = {
      {"SIGTERM", SIGTERM, 0, platform::EndRequest(SIGTERM), kBlanked},
      {"SIGHUP", SIGHUP, 0, platform::EndRequest(SIGHUP), kBlanked},
      {"SIGHUP, the terminal gone", SIGHUP, EIO, platform::EndRequest(SIGHUP), ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    console::Start();
    console::SetColour(11);
    console::MoveTo(14, 4);
    ASSERT_EQ(raise(c.signal), 0);
    console::Put("      \r\n");
    console::MoveTo(15, 4);
    console::Put("7\r\n");
    if (c.write_error != 0) {
      testing_support::ArmFault({.call = testing_support::Call::kWrite,
                                 .nth = 1,
                                 .error = c.write_error,
                                 .role = testing_support::Role::kConsole});
    }
    EXPECT_EQ(console::Flush(), c.flushed);
    EXPECT_EQ(terminal.Take(), c.sent);
    EXPECT_EQ(RowText(5), "") << "nothing shown, nothing more drawn";
    ExpectCursor(1, 5);
    EXPECT_EQ(console::Flush(), 0) << "noticed once";
    testing_support::DisarmFaults();
  }
}

// A signal that comes while a write is held up (a terminal stopped with Ctrl-S) ends the write.
TEST_F(ConsoleTerminal, WriteHeldUpEndsWhenASignalAsksTheRunToEnd) {
  console::Put("12");
  testing_support::ArmFault({.call = testing_support::Call::kWrite,
                             .nth = 1,
                             .error = EINTR,
                             .role = testing_support::Role::kConsole,
                             .signal = SIGTERM});
  EXPECT_EQ(console::Flush(), platform::EndRequest(SIGTERM));
  EXPECT_EQ(terminal.Take(), "");

  // Without a request to end, an interrupted write is written again.
  testing_support::ArmFault({.call = testing_support::Call::kWrite,
                             .nth = 1,
                             .error = EINTR,
                             .role = testing_support::Role::kConsole});
  console::Put("34");
  EXPECT_EQ(console::Flush(), 0);
  EXPECT_EQ(terminal.Take(), "34");
}

TEST_F(ConsoleTerminal, FinishRestoresTheAttributesAndLeavesTheCursorWhereTheGridHasIt) {
  console::SetColour(4);
  console::MoveTo(1, 7);
  console::Put("Took 3 secs.");
  console::MoveTo(1, 10);
  ASSERT_EQ(console::Flush(), 0);
  terminal.Take();

  console::Finish(true);
  EXPECT_EQ(terminal.Take(), "\x1b[0m\x1b[10;1H");  // no plain copy of the grid
}

// A run that did not complete leaves the cursor below everything the screen shows, wherever its
// own cursor was, so that the lines after it overwrite nothing.
TEST_F(ConsoleTerminal, FinishOfAnEndedRunPutsTheCursorBelowTheLowestRowInUse) {
  struct Case {
    const char* name;
    int text_row;    // where a line was written, 0 for none
    int cursor_row;  // where the run left the cursor
    const char* sent;
  };
  const Case kCases[] = {
      {"cursor above the lowest row", 6, 5, "\x1b[0m\x1b[6;1H\r\n"},
      {"cursor below it", 2, 9, "\x1b[0m\x1b[2;1H\r\n"},
      {"last row, which scrolls", 25, 1, "\x1b[0m\x1b[25;1H\r\n"},
      {"blank screen", 0, 4, "\x1b[0m\x1b[1;1H"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    console::Start();
    if (c.text_row != 0) {
      console::MoveTo(1, c.text_row);
      console::Put("Expired Subscriptions:  1");
    }
    console::MoveTo(1, c.cursor_row);
    ASSERT_EQ(console::Flush(), 0);
    terminal.Take();
    console::Finish(false);
    EXPECT_EQ(terminal.Take(), c.sent);
  }
}

TEST_F(ConsoleTerminal, TerminalLeavesCtrlBreakToTheRunUntilFinish) {
  termios during{};
  ASSERT_EQ(tcgetattr(terminal.slave, &during), 0);
  EXPECT_EQ(during.c_lflag & ECHOCTL, 0u) << "the terminal would echo a second ^C";
  EXPECT_NE(during.c_lflag & NOFLSH, 0u) << "the terminal would drop drawing on Ctrl-C";

  console::Finish(true);
  termios after{};
  ASSERT_EQ(tcgetattr(terminal.slave, &after), 0);
  EXPECT_NE(after.c_lflag & ECHOCTL, 0u);
  EXPECT_EQ(after.c_lflag & NOFLSH, 0u);
}

TEST_F(ConsoleTerminal, CtrlBreakIsSentWithTheOperationsDrawingInOneWrite) {
  // A second write to the console would fail.
  testing_support::ArmFault({.call = testing_support::Call::kWrite,
                             .nth = 2,
                             .error = EIO,
                             .role = testing_support::Role::kConsole});
  console::SetColour(11);
  console::MoveTo(14, 4);
  raise(SIGINT);
  console::Put("      \r\n");
  console::MoveTo(15, 4);
  console::Put("7\r\n");
  EXPECT_EQ(console::Flush(), platform::kInterrupted);
  EXPECT_EQ(terminal.Take(), "\x1b[96m\x1b[4;14H      \r\n^C\r\n");
  EXPECT_EQ(RowText(4), "");
  EXPECT_EQ(RowText(5), "^C");
}

}  // namespace
