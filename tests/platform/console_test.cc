// SPDX-License-Identifier: MIT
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

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "platform/file.h"
#include "support/board.h"
#include "support/fake_steady_clock.h"
#include "support/faulty_syscalls.h"
#include "support/process.h"
#include "support/screen.h"
#include "support/terminal_model.h"

namespace {

using testing_support::CellAt;
using testing_support::ExpectCursor;
using testing_support::RowText;

namespace console = platform::console;
using testing_support::Bytes;

// Standard error is a plain file here, so nothing is drawn live and the grid alone tells.
class ConsoleGrid : public ::testing::Test {
 protected:
  platform::RealDisk disk;  // the test's files are made on it
  console::Console con;     // the console under test
 public:
  ~ConsoleGrid() override { close(log_fd); }

 protected:
  void SetUp() override { console::Start(con); }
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
  EXPECT_EQ(console::View(con).colour, console::kDefaultColour);
  for (const console::Cell& cell : console::View(con).cells) {
    ASSERT_EQ(cell.character, ' ');
    ASSERT_EQ(cell.colour, console::kDefaultColour);
  }
  ExpectCursor(con, 1, 1);
}

TEST_F(ConsoleGrid, WritesAtTheCursorInTheCurrentColour) {
  console::SetColour(con, 12);
  console::MoveTo(con, 5, 3);
  console::Put(con, "ab");
  console::SetColour(con, 3);
  console::Put(con, "c");

  EXPECT_EQ(RowText(con, 3), "    abc");
  EXPECT_EQ(CellAt(con, 5, 3).colour, 12);
  EXPECT_EQ(CellAt(con, 6, 3).colour, 12);
  EXPECT_EQ(CellAt(con, 7, 3).colour, 3);
  EXPECT_EQ(CellAt(con, 4, 3).colour, console::kDefaultColour);
  EXPECT_EQ(CellAt(con, 8, 3).colour, console::kDefaultColour);
  ExpectCursor(con, 8, 3);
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
    console::Start(con);
    console::MoveTo(con, 3, 1);
    console::Put(con, c.text);
    EXPECT_EQ(RowText(con, 1), c.row1);
    EXPECT_EQ(RowText(con, 2), c.row2);
    ExpectCursor(con, c.column, c.row);
  }
}

TEST_F(ConsoleGrid, ClearBlanksEveryCellInTheCurrentColourAndHomesTheCursor) {
  console::Put(con, "something");
  console::SetColour(con, 3);
  console::MoveTo(con, 40, 20);
  console::Put(con, "more");
  console::Clear(con);

  for (const console::Cell& cell : console::View(con).cells) {
    ASSERT_EQ(cell.character, ' ');
    ASSERT_EQ(cell.colour, 3);
  }
  ExpectCursor(con, 1, 1);
  EXPECT_EQ(console::View(con).colour, 3);
}

TEST_F(ConsoleGrid, WrapsAfterTheLastColumnAndScrollsPastTheLastRow) {
  console::MoveTo(con, 79, 1);
  console::Put(con, "abc");
  EXPECT_EQ(RowText(con, 1), std::string(78, ' ') + "ab");
  EXPECT_EQ(RowText(con, 2), "c");
  ExpectCursor(con, 2, 2);

  console::MoveTo(con, 1, 25);
  console::SetColour(con, 5);
  console::Put(con, "last\r\n");
  EXPECT_EQ(RowText(con, 1), "c");  // the old row 1 went off the top
  EXPECT_EQ(RowText(con, 24), "last");
  EXPECT_EQ(RowText(con, 25), "");
  EXPECT_EQ(CellAt(con, 1, 25).colour, 5);  // the new row is blank in the current colour
  ExpectCursor(con, 1, 25);
}

// A field (a counter's blanks, then its value, each with a line end) leaves the grid, the cursor
// and what was noticed as the two writes it stands for would: straight where it can, and at the
// last column, the last row, a byte that takes no cell, or a Ctrl-Break or signal waiting.
TEST_F(ConsoleGrid, FieldIsWrittenAsItsTwoWritesWould) {
  struct Case {
    const char* name;
    int blank_column, blank_cells, column, row;
    const char* text;
    int signal;  // raised before the field, or 0
  };
  const Case kCases[] = {
      {"countdown", 14, 6, 15, 4, "32766", 0},
      {"value wider than its blanks", 28, 3, 28, 5, "-32768", 0},
      {"value before its blanks", 20, 4, 18, 3, "123", 0},
      {"blanks to the last column", 75, 6, 74, 4, "9", 0},
      {"value to the last column", 70, 6, 76, 4, "12345", 0},
      {"last row", 14, 6, 15, 25, "7", 0},
      {"a bell in the value", 14, 6, 15, 4, "1\a2", 0},
      {"Ctrl-Break waiting", 14, 6, 15, 4, "32766", SIGINT},
      {"SIGTERM waiting", 14, 6, 15, 4, "32766", SIGTERM},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    console::Console as_writes;
    console::Console as_field;
    uint16_t flushed[2];
    for (console::Console* made : {&as_writes, &as_field}) {
      console::Start(*made);
      // Something on every row for the blanks to wipe, and the cursor away from the field.
      console::SetColour(*made, 2);
      for (int row = 1; row <= console::kRows; ++row) {
        console::MoveTo(*made, 1, row);
        console::Put(*made, std::string(80, static_cast<char>('a' + row % 26)));
      }
      console::MoveTo(*made, 40, 10);
      console::SetColour(*made, 11);
      if (c.signal != 0) {
        ASSERT_EQ(raise(c.signal), 0);
      }
      if (made == &as_writes) {
        console::MoveTo(*made, c.blank_column, c.row);
        console::Put(*made, std::string(static_cast<size_t>(c.blank_cells), ' ') + "\r\n");
        console::MoveTo(*made, c.column, c.row);
        console::Put(*made, std::string(c.text) + "\r\n");
      } else {
        console::PutField(*made, c.blank_column, c.blank_cells, c.column, c.row, c.text);
      }
      flushed[made == &as_field] = console::Flush(*made);
    }
    const console::Screen& want = console::View(as_writes);
    const console::Screen& got = console::View(as_field);
    EXPECT_EQ(got.colour, want.colour);
    for (int row = 1; row <= console::kRows; ++row) {
      EXPECT_EQ(RowText(as_field, row), RowText(as_writes, row)) << "row " << row;
      for (int column = 1; column <= console::kColumns; ++column) {
        ASSERT_EQ(CellAt(as_field, column, row).colour, CellAt(as_writes, column, row).colour)
            << "column " << column << ", row " << row;
      }
    }
    EXPECT_EQ(got.column, want.column);
    EXPECT_EQ(got.row, want.row);
    EXPECT_EQ(flushed[1], flushed[0]);
    if (c.signal != 0) {
      EXPECT_NE(flushed[0], 0) << "the signal was noticed";
    }
  }
}

TEST_F(ConsoleGrid, NothingReachesStandardErrorBeforeTheEnd) {
  console::Clear(con);
  console::SetColour(con, 8);
  console::Put(con, "banner\r\n");
  EXPECT_EQ(console::Flush(con), 0);
  EXPECT_EQ(Log(), "");
}

TEST_F(ConsoleGrid, FinishWritesTheGridOnceAsPlainText) {
  console::Clear(con);
  console::SetColour(con, 8);
  console::Put(con, "    title   \r\n\r\n");
  console::SetColour(con, 11);
  console::MoveTo(con, 3, 4);
  console::Put(con, "x\a");
  console::MoveTo(con, 70, 4);
  console::Put(con, "y  ");
  console::MoveTo(con, 1, 25);
  console::Put(con, "end");
  console::MoveTo(con, 1, 10);
  ASSERT_EQ(console::Flush(con), 0);
  console::Finish(con, true);

  Bytes expected = "    title\n\n\n  x" + std::string(66, ' ') + "y\n";
  for (int row = 5; row < 25; ++row) expected += "\n";
  expected += "end\n";
  EXPECT_EQ(Log(), expected);
}

TEST_F(ConsoleGrid, FinishOfABlankGridWritesNothing) {
  console::Clear(con);
  console::SetColour(con, 4);
  console::MoveTo(con, 1, 10);
  console::Put(con, "   ");
  console::Finish(con, true);
  EXPECT_EQ(Log(), "");
}

TEST_F(ConsoleGrid, CtrlBreakShowsCaretCAtTheEndOfTheNextWriteAndStopsTheDrawing) {
  console::Put(con, "Users\r\n");
  ASSERT_EQ(console::Flush(con), 0);
  raise(SIGINT);
  console::SetColour(con, 4);  // neither a colour nor a move is a write
  console::MoveTo(con, 3, 2);
  EXPECT_EQ(RowText(con, 2), "");

  console::Put(con, "Free");
  EXPECT_EQ(RowText(con, 2), "  Free^C");
  EXPECT_EQ(CellAt(con, 7, 2).colour, 4);
  ExpectCursor(con, 1, 3);
  // The rest of the operation draws nothing.
  console::SetColour(con, 11);
  console::MoveTo(con, 1, 10);
  console::Put(con, "Took 1 secs.");
  console::Clear(con);
  EXPECT_EQ(RowText(con, 1), "Users");
  EXPECT_EQ(RowText(con, 2), "  Free^C");
  EXPECT_EQ(RowText(con, 10), "");
  ExpectCursor(con, 1, 3);
  EXPECT_EQ(console::View(con).colour, 4);

  EXPECT_EQ(console::Flush(con), platform::kInterrupted);
  EXPECT_EQ(console::Flush(con), 0);  // the break is taken once
  EXPECT_EQ(Log(), "");
}

TEST_F(ConsoleGrid, ClearIsAWriteThatNoticesCtrlBreak) {
  console::Put(con, "something");
  raise(SIGINT);
  console::Clear(con);
  EXPECT_EQ(RowText(con, 1), "^C");
  ExpectCursor(con, 1, 2);
  EXPECT_EQ(console::Flush(con), platform::kInterrupted);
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
    console::Start(con);
    console::Put(con, "Took 1 secs.");
    testing_support::StderrTo to(c.fd);
    EXPECT_EQ(console::Finish(con, true), c.error);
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

// A variable of this process's environment for the length of a test, put back after it.
class EnvironmentVariable {
 public:
  explicit EnvironmentVariable(const char* name) : name_(name) {
    const char* value = getenv(name);
    had_ = value != nullptr;
    if (had_) before_ = value;
  }
  ~EnvironmentVariable() { Set(had_ ? before_.c_str() : nullptr); }
  EnvironmentVariable(const EnvironmentVariable&) = delete;
  EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

  // Sets the variable to `value`, or unsets it when `value` is null.
  void Set(const char* value) {
    if (value == nullptr) {
      unsetenv(name_);
    } else {
      setenv(name_, value, 1);
    }
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string before_;
};

// The writes to the console so far, as the fault switch has seen them.
size_t ConsoleWrites() {
  const std::string& trace = testing_support::CallTrace();
  size_t count = 0;
  for (size_t at = trace.find("write console\n"); at != std::string::npos;
       at = trace.find("write console\n", at + 1)) {
    ++count;
  }
  return count;
}

// The countdown as the status screen draws it: blanks, then the number, in light cyan.
void DrawCountdown(console::Console& con, int value) {
  console::SetColour(con, 11);
  console::MoveTo(con, 14, 4);
  console::Put(con, "      \r\n");
  console::MoveTo(con, 15, 4);
  console::Put(con, std::to_string(value) + "\r\n");
}

// Standard error is a terminal that can place the cursor, and colours are wanted: the grid is
// drawn live, each frame in one write.
class ConsoleTerminal : public ::testing::Test {
 protected:
  console::Console con;  // the console under test
  void SetUp() override {
    ASSERT_GE(terminal.slave, 0) << "no pseudo-terminal";
    term.Set("xterm");
    no_colour.Set(nullptr);
    testing_support::SetFakeSteadyStep(1000);
    console::Start(con);
  }
  void TearDown() override {
    for (int caught : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(caught, SIG_DFL);
    testing_support::DisarmFaults();
  }

  // Feeds what the terminal was sent since the last look to the model terminal, and checks that
  // it shows the grid: every character, the colour of every one that is not blank, the cursor.
  void ExpectTerminalShowsTheGrid() {
    ASSERT_TRUE(shown.Take(terminal.Take())) << shown.fault;
    for (int row = 1; row <= console::kRows; ++row) {
      for (int column = 1; column <= console::kColumns; ++column) {
        const console::Cell& want = CellAt(con, column, row);
        const testing_support::ModelTerminal::Cell& got = shown.At(column, row);
        ASSERT_EQ(got.character, static_cast<char>(want.character))
            << "column " << column << ", row " << row;
        if (want.character != ' ') {
          ASSERT_EQ(got.foreground, testing_support::AnsiForeground(want.colour))
              << "column " << column << ", row " << row;
        }
      }
    }
    EXPECT_EQ(shown.column, console::View(con).column);
    EXPECT_EQ(shown.row, console::View(con).row);
  }

  EnvironmentVariable term{"TERM"};
  EnvironmentVariable no_colour{"NO_COLOR"};
  PseudoTerminal terminal;
  testing_support::StderrTo to_terminal{terminal.slave};
  testing_support::ModelTerminal shown;
};

TEST_F(ConsoleTerminal, ClearClearsInTheTerminalsOwnColourAndHomes) {
  console::Clear(con);
  EXPECT_EQ(terminal.Take(), "");  // drawn only when flushed
  ASSERT_EQ(console::Flush(con), 0);
  EXPECT_EQ(terminal.Take(), "\x1b[0m\x1b[2J\x1b[H");
}

TEST_F(ConsoleTerminal, PcColoursMapOntoAnsiForegrounds) {
  const int kAnsi[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  for (uint8_t colour = 0; colour < 16; ++colour) {
    console::SetColour(con, colour);
    console::MoveTo(con, colour + 1, 1);
    console::Put(con, "x");
    ASSERT_EQ(console::Flush(con), 0);
    const std::string sent = terminal.Take();
    const std::string drawn = "\x1b[" + std::to_string(kAnsi[colour]) + "mx";
    EXPECT_EQ(sent.substr(sent.size() - std::min(sent.size(), drawn.size())), drawn)
        << "PC colour " << int{colour};
  }
}

// A frame sends the cells that differ from what the terminal shows, and nothing else: here the
// digits of 999 over those of 1000 and a blank over the last 0, then the cursor where the grid
// has it: the start of the next row, reached by a line end.
TEST_F(ConsoleTerminal, FrameSendsOnlyTheCellsThatChanged) {
  DrawCountdown(con, 1000);
  ASSERT_EQ(console::Flush(con), 0);
  ExpectTerminalShowsTheGrid();
  DrawCountdown(con, 999);
  ASSERT_EQ(console::Flush(con), 0);
  EXPECT_EQ(terminal.Take(), "\x1b[4;15H999 \r\n");
}

// Line ends, the bell, colours, the wrap after the last column and the scroll past the last row,
// a frame after each step.
TEST_F(ConsoleTerminal, EachFrameBringsTheTerminalToTheGrid) {
  console::Clear(con);
  ASSERT_EQ(console::Flush(con), 0);
  ExpectTerminalShowsTheGrid();

  console::SetColour(con, 8);
  console::Put(con, "                Lapsekeeper Version 1.2\r\n\r\n\r\n");
  console::SetColour(con, 7);
  console::Put(con, "Users To Go:  \r\nFree\r\n");
  ASSERT_EQ(console::Flush(con), 0);
  ExpectTerminalShowsTheGrid();

  console::SetColour(con, 4);
  console::MoveTo(con, 78, 3);
  console::Put(con, "wrap");
  console::MoveTo(con, 1, 7);
  console::Put(con, "Halting!!!\a\r\n");
  ASSERT_EQ(console::Flush(con), 0);
  ExpectTerminalShowsTheGrid();
  EXPECT_EQ(shown.bells, 1);

  console::SetColour(con, 14);
  console::MoveTo(con, 1, 25);
  console::Put(con, "bottom\r\nbelow\r\n");
  ASSERT_EQ(console::Flush(con), 0);
  ExpectTerminalShowsTheGrid();
  EXPECT_EQ(shown.RowText(23), "bottom");
  EXPECT_EQ(shown.RowText(24), "below");
}

// Any drawing, flushed at any moment: whatever frames went out and whichever were left unsent,
// the terminal shows the grid after the next frame, looked at every so often, and after Finish.
TEST_F(ConsoleTerminal, RandomDrawingEndsAsTheGrid) {
  uint32_t state = 12345;
  auto below = [&state](uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % n;
  };
  console::Clear(con);
  ASSERT_EQ(console::Flush(con), 0);
  for (int step = 0; step < 3000; ++step) {
    switch (below(5)) {
      case 0:
        console::SetColour(con, static_cast<uint8_t>(below(16)));
        break;
      case 1:
        console::MoveTo(con, static_cast<int>(below(80)) + 1, static_cast<int>(below(25)) + 1);
        break;
      case 2: {
        std::string text;
        for (uint32_t n = below(12); n > 0; --n) text += " AZ09\r\n\a"[below(8)];
        console::Put(con, text);
        break;
      }
      case 3:
        DrawCountdown(con, static_cast<int>(below(40000)));
        ASSERT_EQ(console::FlushWhenDue(con), 0);
        break;
      default:
        ASSERT_EQ(console::Flush(con), 0);
        if (step % 150 < 5) {
          ExpectTerminalShowsTheGrid();
          if (HasFatalFailure()) return;
        }
    }
  }
  console::Finish(con, true);
  ExpectTerminalShowsTheGrid();
}

TEST_F(ConsoleTerminal, CountersGoOutAtTheFrameRateAndTheNextFrameShowsThemAsTheyStand) {
  struct Case {
    const char* name;
    int64_t step;                 // the steady clock's, between readings
    std::vector<int> sent_after;  // the updates after which a frame went out
  };
  // A frame's time is 1/30 s; the clock moves on by `step` at each update and at each Flush.
  const Case kCases[] = {
      {"fast records", 1000, {34}},
      {"records slower than the frames", 40000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"records at about the frame rate", 12000, {3, 6, 9}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    testing_support::SetFakeSteadyStep(c.step);
    console::Start(con);
    console::Clear(con);
    ASSERT_EQ(console::Flush(con), 0);
    terminal.Take();
    shown = {};
    ASSERT_TRUE(shown.Take("\x1b[2J"));
    std::vector<int> sent_after;
    const int updates = c.step == 1000 ? 40 : 10;
    for (int update = 1; update <= updates; ++update) {
      const size_t writes = ConsoleWrites();
      DrawCountdown(con, 32767 - update);
      ASSERT_EQ(console::FlushWhenDue(con), 0);
      if (ConsoleWrites() != writes) {
        sent_after.push_back(update);
        ExpectTerminalShowsTheGrid();
      }
    }
    EXPECT_EQ(sent_after, c.sent_after);
    // The operation after the last counter sends its frame at once, the counter as it stands.
    console::MoveTo(con, 1, 7);
    console::Put(con, "Took 0 secs.");
    ASSERT_EQ(console::Flush(con), 0);
    ExpectTerminalShowsTheGrid();
    EXPECT_EQ(shown.RowText(4), std::string(14, ' ') + std::to_string(32767 - updates));
  }
}

TEST_F(ConsoleTerminal, FinishSendsWhatTheCountersLeftUnsent) {
  console::Clear(con);
  ASSERT_EQ(console::Flush(con), 0);
  for (int update = 1; update <= 5; ++update) {
    DrawCountdown(con, 100 - update);
    ASSERT_EQ(console::FlushWhenDue(con), 0);
  }
  EXPECT_EQ(terminal.Take(), "\x1b[0m\x1b[2J\x1b[H") << "the counters wait for a frame's time";
  ASSERT_TRUE(shown.Take("\x1b[0m\x1b[2J\x1b[H"));
  console::Finish(con, true);
  ExpectTerminalShowsTheGrid();
  EXPECT_EQ(shown.RowText(4), std::string(14, ' ') + "95");
  EXPECT_EQ(shown.foreground, 0) << "the terminal's own colours are given back";
}

TEST_F(ConsoleTerminal, EachFrameIsOneWriteAndAFailedOneIsAnError) {
  // Only the second write to the console fails: the first frame must have been a single write.
  testing_support::ArmFault({.call = testing_support::Call::kWrite,
                             .nth = 2,
                             .error = EIO,
                             .role = testing_support::Role::kConsole});
  DrawCountdown(con, 41);
  EXPECT_EQ(console::Flush(con), 0);
  ExpectTerminalShowsTheGrid();

  console::Put(con, "40");
  EXPECT_EQ(console::Flush(con), platform::kWriteFault);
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
  console::Put(con, "12");
  EXPECT_EQ(console::Flush(con), platform::kWriteFault);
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
  };
  const Case kCases[] = {
      {"SIGTERM", SIGTERM, 0, platform::EndRequest(SIGTERM)},
      {"SIGHUP", SIGHUP, 0, platform::EndRequest(SIGHUP)},
      {"SIGHUP, the terminal gone", SIGHUP, EIO, platform::EndRequest(SIGHUP)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    console::Start(con);
    shown = {};
    console::SetColour(con, 11);
    console::MoveTo(con, 14, 4);
    ASSERT_EQ(raise(c.signal), 0);
    console::Put(con, "      \r\n");
    console::MoveTo(con, 15, 4);
    console::Put(con, "7\r\n");
    if (c.write_error != 0) {
      testing_support::ArmFault({.call = testing_support::Call::kWrite,
                                 .nth = 1,
                                 .error = c.write_error,
                                 .role = testing_support::Role::kConsole});
    }
    for (const bool may_wait : {false, true}) {
      if (may_wait) {
        // A counter update that notices it sends its frame and reports it at once too.
        console::Start(con);
        ASSERT_EQ(raise(c.signal), 0);
        console::Put(con, "      \r\n");
        EXPECT_EQ(console::FlushWhenDue(con), c.flushed);
        terminal.Take();
        continue;
      }
      EXPECT_EQ(console::Flush(con), c.flushed);
      if (c.write_error == 0) {
        ExpectTerminalShowsTheGrid();
      } else {
        EXPECT_EQ(terminal.Take(), "");
      }
      EXPECT_EQ(RowText(con, 5), "") << "nothing shown, nothing more drawn";
      ExpectCursor(con, 1, 5);
      EXPECT_EQ(console::Flush(con), 0) << "noticed once";
      testing_support::DisarmFaults();
    }
  }
}

// A signal that comes while a write is held up (a terminal stopped with Ctrl-S) ends the write.
TEST_F(ConsoleTerminal, WriteHeldUpEndsWhenASignalAsksTheRunToEnd) {
  console::Put(con, "12");
  testing_support::ArmFault({.call = testing_support::Call::kWrite,
                             .nth = 1,
                             .error = EINTR,
                             .role = testing_support::Role::kConsole,
                             .signal = SIGTERM});
  EXPECT_EQ(console::Flush(con), platform::EndRequest(SIGTERM));
  EXPECT_EQ(terminal.Take(), "");

  // A write the signal cuts short ends there too: the rest is not waited for.
  testing_support::ArmFault({.call = testing_support::Call::kWrite,
                             .nth = 1,
                             .short_by = 1,
                             .role = testing_support::Role::kConsole,
                             .signal = SIGHUP});
  console::Put(con, "56");
  EXPECT_EQ(console::Flush(con), platform::EndRequest(SIGHUP));
  EXPECT_EQ(terminal.Take(), "5");

  // Without a request to end, an interrupted write is written again.
  testing_support::ArmFault({.call = testing_support::Call::kWrite,
                             .nth = 1,
                             .error = EINTR,
                             .role = testing_support::Role::kConsole});
  console::Put(con, "34");
  EXPECT_EQ(console::Flush(con), 0);
  EXPECT_EQ(terminal.Take(), "34");
}

// Ctrl-Break that cuts a frame's write short (the terminal slow to take it) shows "^C" at the end
// of that write, and the end of the run draws the whole screen.
TEST_F(ConsoleTerminal, CtrlBreakDuringAFramesWriteShowsCaretCAtTheEnd) {
  console::Clear(con);
  ASSERT_EQ(console::Flush(con), 0);
  console::SetColour(con, 4);
  console::Put(con, "12");
  testing_support::ArmFault({.call = testing_support::Call::kWrite,
                             .nth = 1,
                             .error = EINTR,
                             .role = testing_support::Role::kConsole,
                             .signal = SIGINT});
  EXPECT_EQ(console::Flush(con), platform::kInterrupted);
  EXPECT_EQ(RowText(con, 1), "12^C");
  EXPECT_EQ(CellAt(con, 3, 1).colour, 4);
  ExpectCursor(con, 1, 2);
  console::Finish(con, false);
  ExpectTerminalShowsTheGrid();
}

TEST_F(ConsoleTerminal, FinishRestoresTheAttributesAndLeavesTheCursorWhereTheGridHasIt) {
  console::SetColour(con, 4);
  console::MoveTo(con, 1, 7);
  console::Put(con, "Took 3 secs.");
  console::MoveTo(con, 1, 10);
  ASSERT_EQ(console::Flush(con), 0);
  terminal.Take();

  console::Finish(con, true);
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
    console::Start(con);
    if (c.text_row != 0) {
      console::MoveTo(con, 1, c.text_row);
      console::Put(con, "Expired Subscriptions:  1");
    }
    console::MoveTo(con, 1, c.cursor_row);
    ASSERT_EQ(console::Flush(con), 0);
    terminal.Take();
    console::Finish(con, false);
    EXPECT_EQ(terminal.Take(), c.sent);
  }
}

TEST_F(ConsoleTerminal, TerminalLeavesCtrlBreakToTheRunUntilFinish) {
  termios during{};
  ASSERT_EQ(tcgetattr(terminal.slave, &during), 0);
  EXPECT_EQ(during.c_lflag & ECHOCTL, 0u) << "the terminal would echo a second ^C";
  EXPECT_NE(during.c_lflag & NOFLSH, 0u) << "the terminal would drop drawing on Ctrl-C";

  console::Finish(con, true);
  termios after{};
  ASSERT_EQ(tcgetattr(terminal.slave, &after), 0);
  EXPECT_NE(after.c_lflag & ECHOCTL, 0u);
  EXPECT_EQ(after.c_lflag & NOFLSH, 0u);
}

// Ctrl-Break goes out with the drawing of the operation that noticed it, in one write, also from
// a counter update that would otherwise have waited for its frame.
TEST_F(ConsoleTerminal, CtrlBreakIsSentWithTheOperationsDrawingInOneWrite) {
  for (const bool may_wait : {false, true}) {
    SCOPED_TRACE(may_wait ? "counter update" : "other operation");
    console::Start(con);
    shown = {};
    // A write after the clearing's and the break's would fail.
    testing_support::ArmFault({.call = testing_support::Call::kWrite,
                               .nth = 3,
                               .error = EIO,
                               .role = testing_support::Role::kConsole});
    console::Clear(con);
    ASSERT_EQ(console::Flush(con), 0);
    console::SetColour(con, 11);
    console::MoveTo(con, 14, 4);
    raise(SIGINT);
    console::Put(con, "      \r\n");
    console::MoveTo(con, 15, 4);
    console::Put(con, "7\r\n");
    EXPECT_EQ(may_wait ? console::FlushWhenDue(con) : console::Flush(con), platform::kInterrupted);
    ExpectTerminalShowsTheGrid();
    EXPECT_EQ(shown.RowText(4), "");
    EXPECT_EQ(shown.RowText(5), "^C");
    EXPECT_EQ(shown.At(1, 5).foreground, 96);
  }
}

// NO_COLOR set to anything asks for no colour; set empty, it asks for nothing.
TEST_F(ConsoleTerminal, NoColourDrawsTheScreenWithoutColourSequences) {
  struct Case {
    const char* no_colour;
    bool colours;
  };
  const Case kCases[] = {{"1", false}, {"yes", false}, {"", true}, {nullptr, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.no_colour == nullptr ? "unset" : c.no_colour);
    no_colour.Set(c.no_colour);
    console::Start(con);
    shown = {};
    console::Clear(con);
    console::SetColour(con, 8);
    console::Put(con, "banner\r\n");
    console::SetColour(con, 4);
    console::Put(con, "2");
    ASSERT_EQ(console::Flush(con), 0);
    console::Finish(con, true);
    ASSERT_TRUE(shown.Take(terminal.Take())) << shown.fault;
    EXPECT_EQ(shown.RowText(1), "banner");
    EXPECT_EQ(shown.RowText(2), "2");
    EXPECT_EQ(shown.colour_sequences > 0, c.colours);
  }
}

// A terminal that cannot place the cursor gets the plain log at the end, as a file does.
TEST_F(ConsoleTerminal, TerminalThatCannotPlaceTheCursorGetsThePlainLog) {
  for (const char* name : {static_cast<const char*>(nullptr), "dumb", ""}) {
    SCOPED_TRACE(name == nullptr ? "TERM unset" : name);
    term.Set(name);
    console::Start(con);
    console::Clear(con);
    console::SetColour(con, 8);
    console::Put(con, "banner\r\n");
    ASSERT_EQ(console::Flush(con), 0);
    EXPECT_EQ(terminal.Take(), "");
    EXPECT_EQ(console::Finish(con, true), 0);
    EXPECT_EQ(terminal.Take(), "banner\n");
  }
}

}  // namespace
