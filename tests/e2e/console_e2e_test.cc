// SPDX-License-Identifier: MIT
// The console as the operator meets it: what a real terminal shows during and after a run, the
// plain text a non-terminal standard error receives, Ctrl-Break in the middle of a long run, and
// a console write that fails.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/board.h"
#include "support/process.h"
#include "support/terminal_model.h"
#include "support/terminal_run.h"

namespace {

using testing_support::Bytes;
using testing_support::FileExists;
using testing_support::GrantedMember;
using testing_support::LapsingMember;
using testing_support::MakeMember;
using testing_support::MemberFileBytes;
using testing_support::PackedDate;
using testing_support::PlainMember;
using testing_support::ReadFile;
using testing_support::StandardConfig;
using testing_support::TempBoard;
using testing_support::WriteFile;

const std::string kVariant = LAPSEKEEPER_VARIANT;
const std::vector<std::string> kClock = {"--date=2026-12-22", "--times=10:00:50,10:01:05"};
constexpr size_t kRecordSize = input::kRecordSize;

// Twelve records, the last of which lapses: every counter moves and the countdown passes from
// two digits to one.
Bytes BusyMembers() {
  std::vector<input::MemberRecord> records;
  for (int i = 0; i < 12; ++i) {
    records.push_back(i == 3              ? GrantedMember(i)
                      : i == 6 || i == 11 ? LapsingMember(i)
                                          : PlainMember(i));
  }
  return MemberFileBytes(records);
}

// `text` in single quotes, for the shell.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += "'";
  return quoted;
}

// One cell of the terminal as tmux shows it: the character and the SGR foreground in effect
// (0 for the terminal's own).
struct Shown {
  char character = ' ';
  int foreground = 0;
};

// An 80 x 25 terminal: the one pane of a tmux server of the test's own, on a socket in the board
// directory, so that no other tmux server is touched. The server goes with the object.
class Terminal {
 public:
  explicit Terminal(const std::string& dir) : dir_(dir), socket_(dir + "/tmux.sock") {
    WriteFile(dir_ + "/tmux.conf", "set -g status off\nset -g default-shell /bin/sh\n");
  }
  ~Terminal() { Tmux("kill-server"); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  static bool Usable() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

  // Starts the program with `args` in the pane, standard output to a file and standard error on
  // the terminal. The shell traps Ctrl-C, so that it outlives a run that a key interrupts (a
  // trap, not an ignore: a program started with SIGINT ignored keeps it ignored), and
  // notes the terminal's modes before and after the run; then it prints "AFTER" wherever the
  // program left the cursor.
  bool Launch(const std::vector<std::string>& args) {
    std::string command = "trap : INT; unset NO_COLOR; cd ";
    command += Quoted(dir_);
    command += " && stty -a >modes_before.txt; ";
    command += Quoted(kVariant);
    for (const auto& arg : args) {
      command += ' ';
      command += Quoted(arg);
    }
    command +=
        " >stdout.txt; echo $? >status.txt; stty -a >modes_after.txt; printf AFTER;"
        " exec sleep 600";
    std::string start = "-f ";
    start += Quoted(dir_ + "/tmux.conf");
    start += " new-session -d -x 80 -y 25 ";
    start += Quoted(command);
    return Tmux(start) == 0;
  }

  // Waits for the run to end and "AFTER" to show; returns the exit status, or -1 when the pane
  // never got that far.
  int AwaitEnd() {
    for (int tries = 0; tries < 800; ++tries) {
      if (FileExists(dir_ + "/status.txt") && CaptureText().find("AFTER") != std::string::npos) {
        return std::atoi(ReadFile(dir_ + "/status.txt").c_str());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return -1;
  }

  int Run(const std::vector<std::string>& args) { return Launch(args) ? AwaitEnd() : -1; }

  // Types `key` (a tmux key name such as "C-c") into the pane.
  void Press(const std::string& key) { Tmux("send-keys " + Quoted(key)); }

  // From now on, copies what the pane's program and terminal send it to the file `path`.
  bool CopyOutput(const std::string& path) {
    return Tmux("pipe-pane -o " + Quoted("cat >>" + Quoted(path))) == 0;
  }

  // The 25 rows of the pane, cell by cell.
  std::vector<std::vector<Shown>> Screen() {
    std::vector<std::vector<Shown>> rows;
    std::vector<Shown> row;
    int foreground = 0;
    const std::string captured = Output("capture-pane -p -e");
    for (size_t i = 0; i < captured.size(); ++i) {
      char c = captured[i];
      if (c == '\n') {
        rows.push_back(row);
        row.clear();
      } else if (c == '\x1b' && i + 1 < captured.size() && captured[i + 1] == '[') {
        size_t end = captured.find('m', i);
        foreground = Foreground(captured.substr(i + 2, end - i - 2), foreground);
        i = end;
      } else {
        row.push_back({c, foreground});
      }
    }
    rows.resize(25);
    for (auto& r : rows) r.resize(80);
    return rows;
  }

  // A tmux format variable of the pane, such as "#{window_bell_flag}".
  std::string Format(const std::string& format) {
    std::string value = Output("display-message -p " + Quoted(format));
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }

 private:
  std::string Base() const { return "env -u TMUX tmux -S " + Quoted(socket_) + " "; }
  int Tmux(const std::string& args) {
    return std::system((Base() + args + " 2>/dev/null").c_str());
  }

  std::string Output(const std::string& args) {
    std::string text;
    FILE* pipe = popen((Base() + args + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return text;
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, got);
    pclose(pipe);
    return text;
  }

  std::string CaptureText() { return Output("capture-pane -p"); }

  // The foreground after the SGR parameters `params`, starting from `foreground`.
  static int Foreground(const std::string& params, int foreground) {
    std::vector<int> numbers;
    size_t start = 0;
    while (start <= params.size()) {
      size_t end = params.find(';', start);
      if (end == std::string::npos) end = params.size();
      numbers.push_back(std::atoi(params.substr(start, end - start).c_str()));
      start = end + 1;
    }
    for (size_t i = 0; i < numbers.size(); ++i) {
      int n = numbers[i];
      if (n == 0 || n == 39) {
        foreground = 0;
      } else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
        foreground = n;
      } else if (n == 38 && i + 2 < numbers.size() && numbers[i + 1] == 5) {
        int index = numbers[i + 2];
        foreground = index < 8 ? 30 + index : index < 16 ? 90 + index - 8 : 1000 + index;
        i += 2;
      }
    }
    return foreground;
  }

  std::string dir_;
  std::string socket_;
};

std::string Text(const std::vector<Shown>& row) {
  std::string text;
  for (const Shown& cell : row) text += cell.character;
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The SGR foreground of every non-blank cell of `row` from `first` to `last` (columns from 1).
void ExpectForeground(const std::vector<Shown>& row, int first, int last, int foreground) {
  for (int column = first; column <= last; ++column) {
    const Shown& cell = row[static_cast<size_t>(column - 1)];
    if (cell.character == ' ') continue;
    EXPECT_EQ(cell.foreground, foreground) << "column " << column << " '" << cell.character << "'";
  }
}

class ConsoleOnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Terminal::Usable()) GTEST_SKIP() << "tmux is not available";
  }

  TempBoard board;
  Terminal terminal{board.path};
};

TEST_F(ConsoleOnTerminal, RunShowsEachPartInItsColourAndGivesTheShellItsOwnBack) {
  WriteFile("LKUSERS.DAT", BusyMembers());
  WriteFile("LKEEP.CFG", StandardConfig());
  ASSERT_EQ(terminal.Run(kClock), 0);
  const auto screen = terminal.Screen();

  EXPECT_EQ(Text(screen[0]), "                Lapsekeeper Version 1.2");
  ExpectForeground(screen[0], 1, 80, 90);  // dark grey
  EXPECT_EQ(Text(screen[1]), "");
  EXPECT_EQ(Text(screen[2]), "");
  EXPECT_EQ(Text(screen[3]), "Users To Go:  0");
  ExpectForeground(screen[3], 1, 13, 37);
  ExpectForeground(screen[3], 14, 80, 96);  // light cyan
  EXPECT_EQ(Text(screen[4]), "Free Subscriptions Given:  1");
  ExpectForeground(screen[4], 1, 26, 37);
  ExpectForeground(screen[4], 27, 80, 96);
  EXPECT_EQ(Text(screen[5]), "Expired Subscriptions:  2");
  ExpectForeground(screen[5], 1, 23, 37);
  ExpectForeground(screen[5], 24, 80, 31);  // red
  EXPECT_EQ(Text(screen[6]), "Took 15 secs.");
  ExpectForeground(screen[6], 1, 80, 31);  // the last record lapsed
  EXPECT_EQ(Text(screen[7]), "");
  EXPECT_EQ(Text(screen[8]), "");
  // The closing log line starts at column 1, row 10, in the terminal's own colours; it fills
  // two rows, and the shell goes on after it.
  EXPECT_EQ(Text(screen[9]).rfind("lapsekeeper: ", 0), 0u) << Text(screen[9]);
  ExpectForeground(screen[9], 1, 80, 0);
  EXPECT_EQ(Text(screen[11]), "AFTER");
  for (size_t row = 12; row < 25; ++row) EXPECT_EQ(Text(screen[row]), "") << "row " << row + 1;

  EXPECT_EQ(terminal.Format("#{window_bell_flag}"), "0") << "an orderly run rings no bell";
  EXPECT_EQ(ReadFile("stdout.txt"), "");
}

TEST_F(ConsoleOnTerminal, EmptyMemberFileShowsTheElapsedLineInLightGrey) {
  WriteFile("LKUSERS.DAT", "");
  WriteFile("LKEEP.CFG", StandardConfig());
  ASSERT_EQ(terminal.Run(kClock), 0);
  const auto screen = terminal.Screen();

  EXPECT_EQ(Text(screen[3]), "Users To Go:");
  EXPECT_EQ(Text(screen[6]), "Took 15 secs.");
  ExpectForeground(screen[6], 1, 80, 37);
  EXPECT_EQ(Text(screen[9]).rfind("lapsekeeper: ", 0), 0u) << Text(screen[9]);
  ExpectForeground(screen[9], 1, 80, 0);
}

TEST_F(ConsoleOnTerminal, StopShowsTwoRowsInTheTerminalsColoursAndRingsTheBell) {
  WriteFile("LKEEP.CFG", StandardConfig());
  terminal.Run(kClock);
  const auto screen = terminal.Screen();

  EXPECT_EQ(Text(screen[0]), "LKUSERS.DAT not found!");
  EXPECT_EQ(Text(screen[1]), "Halting!!!");
  ExpectForeground(screen[0], 1, 80, 0);
  ExpectForeground(screen[1], 1, 80, 0);
  EXPECT_EQ(Text(screen[2]).rfind("lapsekeeper: stopped: ", 0), 0u) << Text(screen[2]);
  EXPECT_EQ(Text(screen[4]), "AFTER");
  // Wine's console keeps the bell from the terminal it draws on.
  if (!testing_support::kUnderWine) {
    EXPECT_EQ(terminal.Format("#{window_bell_flag}"), "1");
  }
  EXPECT_EQ(ReadFile("stdout.txt"), "");
}

TEST_F(ConsoleOnTerminal, FailedConsoleWriteEndsTheRunWithTheRuntimeErrorReport) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "a Windows build has no fault switch";
  WriteFile("LKUSERS.DAT", BusyMembers());
  WriteFile("LKEEP.CFG", StandardConfig());
  std::vector<std::string> args = kClock;
  args.push_back("--fault=write:console:1:EIO");  // the first console write, the clearing
  EXPECT_EQ(terminal.Run(args), 160);

  EXPECT_EQ(ReadFile("stdout.txt"), "Runtime error 160 at 0001:0002.\r\n");
  for (const auto& row : terminal.Screen()) {
    EXPECT_EQ(Text(row).find("Lapsekeeper"), std::string::npos) << "nothing more is done";
  }
  EXPECT_EQ(ReadFile("LKUSERS.DAT"), BusyMembers());
}

TEST_F(ConsoleOnTerminal, CtrlCTypedDuringARunShowsOneCaretCAndLeavesTheTerminalAsItWas) {
  std::vector<input::MemberRecord> records;
  for (int i = 0; i < 30000; ++i)
    records.push_back(i % 10 == 0 ? LapsingMember(i) : PlainMember(i));
  WriteFile("LKUSERS.DAT", MemberFileBytes(records));
  WriteFile("LKEEP.CFG", StandardConfig());
  if (testing_support::kUnderWine) {
    // A Windows build has no fault switch: the key comes once the first record's notice shows
    // that the loop is under way.
    ASSERT_TRUE(terminal.Launch(kClock));
    for (int tries = 0; tries < 20000 && !FileExists("1.BBS"); ++tries) usleep(1000);
    terminal.Press("C-c");
  } else {
    // The run waits at its first write-back until the key has been taken: once the terminal has
    // sent the signal it echoes Ctrl-C, as the byte itself while its "^C" form is turned off.
    const std::string pause = board.path + "/paused";
    std::vector<std::string> args = kClock;
    args.push_back("--fault=write:member:1:pause:" + pause);
    ASSERT_TRUE(terminal.Launch(args));
    for (int tries = 0; tries < 60000 && !FileExists(pause); ++tries) usleep(1000);
    ASSERT_TRUE(FileExists(pause)) << "the run did not reach its first write-back";
    const std::string echoed = board.path + "/echoed";
    ASSERT_TRUE(terminal.CopyOutput(echoed));
    terminal.Press("C-c");
    const auto taken = [&] {
      const Bytes echo = FileExists(echoed) ? ReadFile(echoed) : "";
      return echo.find('\x03') != Bytes::npos || echo.find("^C") != Bytes::npos;
    };
    for (int tries = 0; tries < 60000 && !taken(); ++tries) usleep(1000);
    ASSERT_TRUE(taken()) << "the terminal took no Ctrl-C";
    EXPECT_EQ(ReadFile(echoed).find("^C"), Bytes::npos)
        << "the terminal echoed a \"^C\" of its own";
    std::remove(pause.c_str());
  }
  ASSERT_EQ(terminal.AwaitEnd(), 255);

  int carets = 0;
  for (const auto& row : terminal.Screen()) {
    const std::string text = Text(row);
    for (size_t at = text.find("^C"); at != std::string::npos; at = text.find("^C", at + 1)) {
      ++carets;
    }
  }
  EXPECT_EQ(carets, 1) << "only the run shows the break";
  EXPECT_EQ(ReadFile("stdout.txt"), "");
  EXPECT_EQ(ReadFile("modes_after.txt"), ReadFile("modes_before.txt"));
}

// The screen a run leaves on the terminal, above the row where the program's own line begins, cell
// by cell: each row's 80 characters on one line, then their foregrounds on the next, one letter a
// cell ('.' the terminal's own, 0 to F the PC colour of the ANSI foreground).
std::string ScreenAboveTheLogLine(const std::vector<std::vector<Shown>>& screen) {
  std::string text;
  for (const auto& row : screen) {
    if (Text(row).rfind("lapsekeeper: ", 0) == 0) return text;
    std::string colours;
    for (const Shown& cell : row) {
      text += cell.character;
      const int f = cell.foreground;
      colours += f == 0               ? '.'
                 : f >= 30 && f <= 37 ? "01234567"[f - 30]
                 : f >= 90 && f <= 97 ? "89ABCDEF"[f - 90]
                                      : '?';
    }
    text += "\n" + colours + "\n";
  }
  return "no line of the program's own on the screen\n" + text;
}

input::MemberRecord Warned(int n) {
  return MakeMember("Warned " + std::to_string(n), 51, PackedDate(2026, 12, 26));
}

// Six hundred records, enough for the countdown to change many times within a frame's time.
Bytes QuietMembers() {
  std::vector<input::MemberRecord> records;
  for (int i = 0; i < 600; ++i) records.push_back(PlainMember(i));
  return MemberFileBytes(records);
}

// A few per cent granted, lapsed and warned among six hundred.
Bytes TypicalMembers() {
  std::vector<input::MemberRecord> records;
  for (int i = 0; i < 600; ++i) {
    records.push_back(i % 29 == 3    ? GrantedMember(i)
                      : i % 31 == 7  ? LapsingMember(i)
                      : i % 37 == 11 ? Warned(i)
                                     : PlainMember(i));
  }
  return MemberFileBytes(records);
}

struct FinalScreenCase {
  const char* name;  // also the golden file's, in tests/e2e/golden/screens
  Bytes (*members)();
  const char* fault;  // for --fault=, or ""
  int exit_status;
};
void PrintTo(const FinalScreenCase& c, std::ostream* out) { *out << c.name; }

const FinalScreenCase kFinalScreens[] = {
    {"quiet", QuietMembers, "", 0},
    {"typical", TypicalMembers, "", 0},
    // The notice of the lapse of record 256 cannot be created: the run ends in the middle of the
    // board, with every counter moved.
    {"failing", TypicalMembers, "create:notice:31:EIO", 162},
};

class FinalScreen : public ::testing::TestWithParam<FinalScreenCase> {};

TEST_P(FinalScreen, TerminalShowsTheScreenCellForCellAsKept) {
  if (!Terminal::Usable()) GTEST_SKIP() << "tmux is not available";
  const FinalScreenCase& c = GetParam();
  if (*c.fault != '\0' && testing_support::kUnderWine) {
    GTEST_SKIP() << "a Windows build has no fault switch";
  }
  // Wine's console shows the bytes of a sequence as text in rows of its own and repaints those
  // rows, not the screen: once a long run's frames have scrolled the labels out of its rows, a
  // repaint blanks them. Only the rows of short runs read back through it.
  if (testing_support::kUnderWine) GTEST_SKIP() << "wine's console repaints its own rows";
  TempBoard board;
  Terminal terminal{board.path};
  WriteFile("LKUSERS.DAT", c.members());
  WriteFile("LKEEP.CFG", StandardConfig());
  std::vector<std::string> args = kClock;
  if (*c.fault != '\0') args.push_back(std::string("--fault=") + c.fault);
  ASSERT_EQ(terminal.Run(args), c.exit_status);

  const std::string golden =
      std::string(LAPSEKEEPER_SOURCE_DIR) + "/tests/e2e/golden/screens/" + c.name + ".txt";
  EXPECT_EQ(ScreenAboveTheLogLine(terminal.Screen()), ReadFile(golden));
}

std::string FinalScreenName(const testing::TestParamInfo<FinalScreenCase>& info) {
  return info.param.name;
}
INSTANTIATE_TEST_SUITE_P(Boards, FinalScreen, testing::ValuesIn(kFinalScreens), FinalScreenName);

// Ctrl-Break pressed while the run is held in the open of a chosen file: it takes effect at the
// end of the next console write, and the operation of that write goes no further.
struct BreakCase {
  const char* name;
  const char* fault;              // for --fault=: Ctrl-Break during the creation of a file
  std::vector<std::string> rows;  // the final screen, from row 1; every row below is blank
  int log_row;                    // the row the program's line starts on, below every row used
  int caret_foreground;           // the SGR foreground "^C" is drawn in
  size_t records_written_back;
};

// Record 1 and record 3 lapse. The run creates the report, then the notices 1.CLR, 1.BBS, 3.CLR
// and 3.BBS.
Bytes ThreeMembers() {
  return MemberFileBytes({LapsingMember(1), PlainMember(2), LapsingMember(3)});
}

const BreakCase kBreakCases[] = {
    // The next write is the first label: the other two are never written.
    {"AtTheReportsCreation",
     "create:report:1:SIGINT",
     {"                Lapsekeeper Version 1.2", "", "", "Users To Go:", "^C"},
     6,
     37,
     0},
    // The next write is record 2's blanking of the countdown, not its new value.
    {"AtTheFirstRecordsNotice",
     "create:notice:2:SIGINT",
     {"                Lapsekeeper Version 1.2", "", "",
      "Users To Go:", "^Cee Subscriptions Given:", "Expired Subscriptions:  1"},
     7,
     96,
     1},
    // The next write is the elapsed time, and its cursor move to row 10 is not made.
    {"AtTheLastRecordsNotice",
     "create:notice:4:SIGINT",
     {"                Lapsekeeper Version 1.2", "", "", "Users To Go:  0",
      "Free Subscriptions Given:", "Expired Subscriptions:  2", "Took 15 secs.^C"},
     8,
     31,
     3},
};

std::string BreakCaseName(const testing::TestParamInfo<BreakCase>& info) { return info.param.name; }
void PrintTo(const BreakCase& c, std::ostream* out) { *out << c.name; }

// The program's own line after the screen, for a break with `written_back` records done.
std::string BreakLine(size_t written_back) {
  return "lapsekeeper: interrupted by Ctrl-Break, " + std::to_string(written_back) +
         (written_back == 1 ? " record" : " records") + " written back";
}

// The member file after a break: the first `written_back` records as a whole run leaves them,
// the rest as they were.
Bytes MembersAfterBreak(size_t written_back) {
  Bytes whole_run;
  {
    TempBoard board;
    WriteFile("LKUSERS.DAT", ThreeMembers());
    WriteFile("LKEEP.CFG", StandardConfig());
    if (testing_support::RunProcess(kVariant, kClock).exit_status == 0) {
      whole_run = ReadFile("LKUSERS.DAT");
    }
  }
  const size_t cut = written_back * kRecordSize;
  return whole_run.substr(0, cut) + ThreeMembers().substr(cut);
}

class CtrlBreakAtAWrite : public ::testing::TestWithParam<BreakCase> {
 protected:
  std::vector<std::string> Args() const {
    std::vector<std::string> args = kClock;
    args.push_back(std::string("--fault=") + GetParam().fault);
    return args;
  }
};

TEST_P(CtrlBreakAtAWrite, PlainLogShowsTheScreenAsTheWriteLeftIt) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "a Windows build has no fault switch";
  const BreakCase& c = GetParam();
  const Bytes members_after = MembersAfterBreak(c.records_written_back);
  TempBoard board;
  WriteFile("LKUSERS.DAT", ThreeMembers());
  WriteFile("LKEEP.CFG", StandardConfig());
  testing_support::ProcessResult result = testing_support::RunProcess(kVariant, Args());

  EXPECT_EQ(result.exit_status, 255);
  EXPECT_EQ(result.out, "");
  Bytes log;
  for (const std::string& row : c.rows) log += row + "\n";
  EXPECT_EQ(testing_support::ScreenOf(result.err), log);
  EXPECT_EQ(testing_support::LogLinesOf(result.err), BreakLine(c.records_written_back) + "\n");
  EXPECT_EQ(ReadFile("LKUSERS.DAT"), members_after);
}

TEST_P(CtrlBreakAtAWrite, TerminalShowsTheScreenAsTheWriteLeftIt) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "a Windows build has no fault switch";
  if (!Terminal::Usable()) GTEST_SKIP() << "tmux is not available";
  const BreakCase& c = GetParam();
  const Bytes members_after = MembersAfterBreak(c.records_written_back);
  TempBoard board;
  Terminal terminal{board.path};
  WriteFile("LKUSERS.DAT", ThreeMembers());
  WriteFile("LKEEP.CFG", StandardConfig());
  ASSERT_EQ(terminal.Run(Args()), 255);

  // The program's own line goes below the lowest row the screen used, never over it, and the
  // shell's "AFTER" below the line.
  std::vector<std::string> expected = c.rows;
  expected.resize(25);
  expected[static_cast<size_t>(c.log_row - 1)] = BreakLine(c.records_written_back);
  std::string& after_row = expected[static_cast<size_t>(c.log_row)];
  after_row.replace(0, std::min<size_t>(5, after_row.size()), "AFTER");
  const auto screen = terminal.Screen();
  for (size_t row = 0; row < 25; ++row) {
    EXPECT_EQ(Text(screen[row]), expected[row]) << "row " << row + 1;
  }
  for (size_t row = 0; row < 25; ++row) {
    const size_t at = Text(screen[row]).find("^C");
    if (at == std::string::npos) continue;
    EXPECT_EQ(screen[row][at].foreground, c.caret_foreground) << "row " << row + 1;
  }
  EXPECT_EQ(ReadFile("stdout.txt"), "");
  EXPECT_EQ(ReadFile("LKUSERS.DAT"), members_after);
}

INSTANTIATE_TEST_SUITE_P(Points, CtrlBreakAtAWrite, testing::ValuesIn(kBreakCases), BreakCaseName);

TEST(ConsolePlainLog, NonTerminalGetsTheFinalGridAsPlainText) {
  TempBoard board;
  WriteFile("LKUSERS.DAT", BusyMembers());
  WriteFile("LKEEP.CFG", StandardConfig());
  testing_support::ProcessResult result = testing_support::RunProcess(kVariant, kClock);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "                Lapsekeeper Version 1.2\n"
            "\n"
            "\n"
            "Users To Go:  0\n"
            "Free Subscriptions Given:  1\n"
            "Expired Subscriptions:  2\n"
            "Took 15 secs.\n"
            "lapsekeeper: 2026-12-22 10:00:50 completed: 12 records, 1 granted, 2 lapsed, "
            "0 warned, 15 s\n");
}

// Standard error on a pseudo-terminal: what the terminal receives, fed to a model terminal.
// Those CR LF line ends the terminal makes of the program's own LF are its own doing.
std::string WithTerminalLineEnds(const std::string& text) {
  std::string converted;
  for (char c : text) {
    if (c == '\n') converted += '\r';
    converted += c;
  }
  return converted;
}

// The plain log of the busy board, as a run with standard error on a file writes it.
const char kBusyLog[] =
    "                Lapsekeeper Version 1.2\n"
    "\n"
    "\n"
    "Users To Go:  0\n"
    "Free Subscriptions Given:  1\n"
    "Expired Subscriptions:  2\n"
    "Took 15 secs.\n"
    "lapsekeeper: 2026-12-22 10:00:50 completed: 12 records, 1 granted, 2 lapsed, 0 warned, 15 s\n";

TEST(ConsoleTerminalConventions, TerminalThatCannotPlaceTheCursorGetsThePlainLog) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "a Windows console has no TERM";
  for (const char* term : {static_cast<const char*>(nullptr), "dumb"}) {
    SCOPED_TRACE(term == nullptr ? "TERM unset" : term);
    TempBoard board;
    WriteFile("LKUSERS.DAT", BusyMembers());
    WriteFile("LKEEP.CFG", StandardConfig());
    testing_support::ProcessResult result =
        testing_support::RunOnTerminal(kVariant, kClock, {{"TERM", term}});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, WithTerminalLineEnds(kBusyLog));
  }
}

TEST(ConsoleTerminalConventions, NoColourDrawsTheLiveScreenWithoutColours) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "wine's console draws in colours of its own";
  struct Case {
    const char* no_colour;
    bool colours;
  };
  const Case kCases[] = {{"1", false}, {"", true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string("NO_COLOR=") + c.no_colour);
    TempBoard board;
    WriteFile("LKUSERS.DAT", BusyMembers());
    WriteFile("LKEEP.CFG", StandardConfig());
    testing_support::ProcessResult result =
        testing_support::RunOnTerminal(kVariant, kClock, {{"NO_COLOR", c.no_colour}});
    EXPECT_EQ(result.exit_status, 0);
    testing_support::ModelTerminal shown;
    ASSERT_TRUE(shown.Take(result.err)) << shown.fault;
    EXPECT_EQ(shown.colour_sequences > 0, c.colours);
    // The live screen, not the plain log: the same rows, and the program's own line at row 10.
    EXPECT_EQ(shown.RowText(4), "Users To Go:  0");
    EXPECT_EQ(shown.RowText(6), "Expired Subscriptions:  2");
    EXPECT_EQ(shown.RowText(7), "Took 15 secs.");
    EXPECT_EQ(shown.RowText(8), "");
    EXPECT_EQ(shown.RowText(10).rfind("lapsekeeper: ", 0), 0u);
  }
}

// The countdown of a large quiet board goes out at the terminal's frame rate, not once a record,
// and the terminal ends with the whole screen. The shipped program, on the real clock.
TEST(ConsoleFrames, LargeQuietBoardSendsTheTerminalLittle) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "wine's console draws in its own way";
  TempBoard board;
  std::vector<input::MemberRecord> records;
  for (int i = 0; i < 32767; ++i) records.push_back(PlainMember(i));
  WriteFile("LKUSERS.DAT", MemberFileBytes(records));
  WriteFile("LKEEP.CFG", StandardConfig());
  testing_support::ProcessResult result = testing_support::RunOnTerminal(LAPSEKEEPER_PROGRAM, {});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_LT(result.err.size(), size_t{64 * 1024});
  testing_support::ModelTerminal shown;
  ASSERT_TRUE(shown.Take(result.err)) << shown.fault;
  EXPECT_EQ(shown.RowText(1), "                Lapsekeeper Version 1.2");
  EXPECT_EQ(shown.RowText(4), "Users To Go:  0");
  EXPECT_EQ(shown.RowText(5), "Free Subscriptions Given:");
  EXPECT_EQ(shown.RowText(6), "Expired Subscriptions:");
  EXPECT_EQ(shown.RowText(7).rfind("Took ", 0), 0u) << shown.RowText(7);
  EXPECT_EQ(shown.RowText(10).rfind("lapsekeeper: ", 0), 0u) << shown.RowText(10);
  // Counted as the refusal of a larger file counts its limit.
  EXPECT_NE(result.err.find(" completed: 32,767 records, 0 granted, 0 lapsed, 0 warned, "),
            std::string::npos);
}

// Every member record is either as it was or as a whole run leaves it, and those a run would
// change were changed in file order up to the interruption.
struct Progress {
  size_t changed = 0;    // records in their after-image that differ from their before-image
  size_t unchanged = 0;  // records still in a before-image that the run would change
};

Progress CompareRecords(const Bytes& now, const Bytes& before, const Bytes& after) {
  Progress progress;
  EXPECT_EQ(now.size(), before.size());
  if (now.size() != before.size() || after.size() != before.size()) return progress;
  for (size_t offset = 0; offset < now.size(); offset += kRecordSize) {
    const Bytes record = now.substr(offset, kRecordSize);
    const Bytes was = before.substr(offset, kRecordSize);
    const Bytes will_be = after.substr(offset, kRecordSize);
    if (was == will_be) {
      EXPECT_EQ(record, was) << "record " << offset / kRecordSize + 1;
    } else if (record == will_be) {
      EXPECT_EQ(progress.unchanged, 0u)
          << "record " << offset / kRecordSize + 1 << " changed after an unchanged one";
      ++progress.changed;
    } else {
      EXPECT_EQ(record, was) << "record " << offset / kRecordSize + 1 << " half written";
      ++progress.unchanged;
    }
  }
  return progress;
}

// Ctrl-Break (SIGINT), SIGTERM and SIGHUP sent from outside during a long run: it ends at the next
// console write with every record as read or as a whole run leaves it, the records up to the
// interruption written back in order, and a line that says which signal ended it.
TEST(ConsoleCtrlBreak, SignalEndsALongRunAtTheNextConsoleWrite) {
  struct Case {
    int signal;
    int exit_status;
    const char* shown;  // on the screen, or "" for nothing
    const char* line;
  };
  const Case kCases[] = {{SIGINT, 255, "\n^C", "lapsekeeper: interrupted by Ctrl-Break, "},
                         {SIGTERM, 143, "", "lapsekeeper: ended by SIGTERM, "},
                         {SIGHUP, 129, "", "lapsekeeper: ended by SIGHUP, "}};
  std::vector<input::MemberRecord> records;
  for (int i = 0; i < 30000; ++i) {
    records.push_back(i % 10 == 0   ? LapsingMember(i)
                      : i % 10 == 5 ? GrantedMember(i)
                                    : PlainMember(i));
  }
  const Bytes before = MemberFileBytes(records);
  Bytes after;
  {
    TempBoard whole_run;
    WriteFile("LKUSERS.DAT", before);
    WriteFile("LKEEP.CFG", StandardConfig());
    ASSERT_EQ(testing_support::RunProcess(kVariant, kClock).exit_status, 0);
    after = ReadFile("LKUSERS.DAT");
  }
  ASSERT_NE(after, before);

  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    // Windows has Ctrl-Break alone; wine ends a process on SIGTERM or SIGHUP as it will.
    if (testing_support::kUnderWine && c.signal != SIGINT) continue;
    TempBoard board;
    WriteFile("LKUSERS.DAT", before);
    WriteFile("LKEEP.CFG", StandardConfig());
    // The signal comes while the run waits in its loop.
    const testing_support::PausedRun run =
        testing_support::StartPausedInLoop(kVariant, kClock, board.path);
    kill(run.pid, c.signal);
    std::remove(run.pause.c_str());
    ASSERT_EQ(testing_support::WaitProcess(run.pid), c.exit_status);
    ASSERT_TRUE(run.under_way) << "the signal came before the first record";

    EXPECT_EQ(ReadFile("stdout.txt"), "") << "no run-time error report";
    const Bytes log = ReadFile("stderr.txt");
    const Bytes screen = testing_support::ScreenOf(log);
    if (*c.shown != '\0') {
      EXPECT_NE(screen.find(c.shown), std::string::npos) << log;
    } else {
      EXPECT_EQ(screen.find("^C"), std::string::npos) << log;
    }
    EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
    EXPECT_EQ(log.find("Took"), std::string::npos) << log;
    EXPECT_EQ(log.find("Users To Go:  0\n"), std::string::npos) << "the run was cut short";

    Progress progress = CompareRecords(ReadFile("LKUSERS.DAT"), before, after);
    EXPECT_GT(progress.changed, 0u);
    EXPECT_GT(progress.unchanged, 0u);
    const Bytes lines = testing_support::LogLinesOf(log);
    EXPECT_EQ(lines.rfind(c.line, 0), 0u) << lines;
  }
}

}  // namespace

namespace {

// A run started with SIGINT ignored (in the background) or SIGHUP ignored (under nohup) keeps it
// ignored, and goes on to the end when it comes.
TEST(ConsoleCtrlBreak, RunStartedWithASignalIgnoredKeepsItIgnored) {
  // Windows has no SIGINT to ignore: a run started with Ctrl-C ignored, as a new process group is,
  // is never called for it. Wine turns SIGINT into Ctrl-C whatever the run was started with.
  if (testing_support::kUnderWine) GTEST_SKIP() << "wine delivers an ignored SIGINT as Ctrl-C";
  struct Case {
    const char* trapped;
    int signal;
  };
  const Case kCases[] = {{"INT", SIGINT}, {"HUP", SIGHUP}};
  std::vector<input::MemberRecord> records;
  for (int i = 0; i < 30000; ++i)
    records.push_back(i % 10 == 0 ? LapsingMember(i) : PlainMember(i));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.trapped);
    TempBoard board;
    WriteFile("LKUSERS.DAT", MemberFileBytes(records));
    WriteFile("LKEEP.CFG", StandardConfig());
    // The signal comes while the run waits at its first write-back.
    const std::string pause = board.path + "/paused";
    std::string command = std::string("trap '' ") + c.trapped + "; exec '" + kVariant + "'";
    for (const auto& arg : kClock) command += " '" + arg + "'";
    command += " '--fault=write:member:1:pause:" + pause + "'";
    int pid = testing_support::StartProcess("/bin/sh", {"-c", command}, "stdout.txt", "stderr.txt");
    for (int tries = 0; tries < 60000 && !FileExists(pause); ++tries) usleep(1000);
    EXPECT_TRUE(FileExists(pause)) << "the run did not reach its first write-back";
    kill(pid, c.signal);
    std::remove(pause.c_str());
    EXPECT_EQ(testing_support::WaitProcess(pid), 0);
    EXPECT_NE(ReadFile("stderr.txt").find("Users To Go:  0\n"), std::string::npos);
  }
}

}  // namespace
