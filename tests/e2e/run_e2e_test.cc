// SPDX-License-Identifier: MIT
// The program run as a process in a temporary board directory: the run as a whole, its two stops,
// its arguments and the run-time errors that real faults give.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/process.h"

namespace {

using testing_support::Bytes;
using testing_support::ConfigText;
using testing_support::FileExists;
using testing_support::ListDir;
using testing_support::MakeMember;
using testing_support::MemberFileBytes;
using testing_support::PackedDate;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::StandardConfig;
using testing_support::StandardConfigWith;
using testing_support::TempBoard;
using testing_support::WriteFile;

const std::string kProgram = LAPSEKEEPER_PROGRAM;
const std::string kVariant = LAPSEKEEPER_VARIANT;

// Members that no rule touches: no end date and not at the free level.
Bytes UntouchedMembers(int count) {
  std::vector<input::MemberRecord> records;
  for (int i = 0; i < count; ++i) {
    records.push_back(MakeMember("Member " + std::to_string(i), static_cast<int16_t>(50 + i), 0));
  }
  return MemberFileBytes(records);
}

ProcessResult RunAt(const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args = {"--date=2026-12-22", "--times=10:00:50,10:01:05"};
  args.insert(args.end(), extra.begin(), extra.end());
  return RunProcess(kVariant, args);
}

// Runs `command` through the shell, for what needs a shell around the program (a limit, a
// terminal).
ProcessResult RunShell(const std::string& command) {
  return RunProcess("/bin/sh", {"-c", command});
}

TEST(RunEndToEnd, EmptyMemberFileRunsToTheEnd) {
  TempBoard board;
  WriteFile("LKUSERS.DAT", "");
  WriteFile("LKEEP.CFG", StandardConfig());
  ProcessResult result = RunAt();
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(ReadFile("LKUSERS.DAT"), "");
  EXPECT_TRUE(FileExists("SUBSLOG.CLR"));
  EXPECT_NE(result.err.find("Took 15 secs."), std::string::npos) << result.err;
}

TEST(RunEndToEnd, WholeRecordsWrittenBackAndPartRecordLeftAlone) {
  TempBoard board;
  Bytes tail(100, '\0');
  for (size_t i = 0; i < tail.size(); ++i) tail[i] = static_cast<char>(0xA0 + i % 50);
  const Bytes before = UntouchedMembers(3) + tail;
  WriteFile("LKUSERS.DAT", before);
  WriteFile("LKEEP.CFG", StandardConfig());
  ProcessResult result = RunAt();
  EXPECT_EQ(result.exit_status, 0) << result.out;
  EXPECT_EQ(ReadFile("LKUSERS.DAT"), before);
}

TEST(RunEndToEnd, LowerCaseMemberFileIsFound) {
  TempBoard board;
  const Bytes before = UntouchedMembers(2);
  WriteFile("lkusers.dat", before);
  WriteFile("lkeep.cfg", StandardConfig());
  ProcessResult result = RunAt();
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(ReadFile("lkusers.dat"), before);
  EXPECT_FALSE(FileExists("LKUSERS.DAT")) << "no second member file may appear";
}

TEST(RunEndToEnd, ElapsedTimeAcrossMidnight) {
  TempBoard board;
  WriteFile("LKUSERS.DAT", UntouchedMembers(1));
  WriteFile("LKEEP.CFG", StandardConfig());
  ProcessResult result =
      RunProcess(kVariant, {"--date=2026-12-22", "--times=23:59:50.99,00:00:05.00"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_NE(result.err.find("Took 15 secs."), std::string::npos) << result.err;
}

enum class SettingsFile { kMissing, kPresent, kDirectory };

struct StopCase {
  const char* name;
  bool member_file;
  bool member_file_read_only;
  SettingsFile settings_file;
  int file_limit;  // the open-file limit the run starts under, or 0 for none
  const char* screen;
  int exit_status;
};

// The case's name in test names and failure messages.
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class InputStopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(InputStopTest, ShowsTheStopAndLeavesEverythingAlone) {
  const StopCase& c = GetParam();
  if (c.file_limit != 0 && testing_support::kUnderEmulator) {
    GTEST_SKIP() << "the emulator holds descriptors of its own";
  }
  TempBoard board;
  const Bytes members = UntouchedMembers(2);
  if (c.member_file) WriteFile("LKUSERS.DAT", members);
  if (c.member_file_read_only) chmod("LKUSERS.DAT", 0444);
  if (c.settings_file == SettingsFile::kPresent) WriteFile("LKEEP.CFG", StandardConfig());
  if (c.settings_file == SettingsFile::kDirectory) std::filesystem::create_directory("LKEEP.CFG");
  const std::vector<std::string> before = ListDir();

  ProcessResult result = c.file_limit == 0
                             ? RunAt()
                             : RunShell("ulimit -n " + std::to_string(c.file_limit) + " && exec " +
                                        kVariant + " --date=2026-12-22 --times=10:00:00");
  EXPECT_EQ(result.exit_status, c.exit_status);
  EXPECT_EQ(testing_support::ScreenOf(result.err), c.screen);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(ListDir(), before) << "nothing may be written";
  if (c.member_file) {
    EXPECT_EQ(ReadFile("LKUSERS.DAT"), members);
  }
}

const char kMemberStop[] = "LKUSERS.DAT not found!\nHalting!!!\n";
const char kSettingsStop[] = "LKEEP.CFG not found!\nHalting!!!\n";

// Descriptors 0 to 2 are the standard streams, 3 the member file and 4 the board directory held
// for its lock: a limit of 4 leaves no room for the lock, and 5 none for the settings file.
INSTANTIATE_TEST_SUITE_P(
    Stops, InputStopTest,
    ::testing::Values(
        StopCase{"MemberFileMissing", false, false, SettingsFile::kPresent, 0, kMemberStop, 2},
        StopCase{"BothMissing", false, false, SettingsFile::kMissing, 0, kMemberStop, 2},
        StopCase{"MemberFileReadOnly", true, true, SettingsFile::kPresent, 0, kMemberStop, 5},
        StopCase{"SettingsFileMissing", true, false, SettingsFile::kMissing, 0, kSettingsStop, 2},
        StopCase{"SettingsFileIsADirectory", true, false, SettingsFile::kDirectory, 0,
                 kSettingsStop, 5},
        StopCase{"TooFewFileHandlesForTheBoardLock", true, false, SettingsFile::kPresent, 4,
                 kMemberStop, 4},
        StopCase{"TooFewFileHandlesForTheSettingsFile", true, false, SettingsFile::kPresent, 5,
                 kSettingsStop, 4}),
    [](const ::testing::TestParamInfo<StopCase>& stop) { return std::string(stop.param.name); });

TEST(RunEndToEnd, StopRingsTheBellOnATerminal) {
  TempBoard board;
  // script gives the program a terminal, one that places the cursor; its output is what the
  // terminal received.
  ProcessResult result = RunShell("unset NO_COLOR; TERM=xterm script -qec '" + kProgram +
                                  "' /dev/null; echo \"status=$?\"");
  EXPECT_NE(result.out.find("LKUSERS.DAT not found!"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Halting!!!"), std::string::npos) << result.out;
  // Wine's console keeps the bell from the terminal it draws on.
  if (!testing_support::kUnderWine) {
    EXPECT_NE(result.out.find('\a'), std::string::npos) << result.out;
  }
  EXPECT_NE(result.out.find("status=2"), std::string::npos) << result.out;
}

TEST(RunEndToEnd, MalformedNumberEndsWithError106AndWritesNothing) {
  TempBoard board;
  const Bytes members = UntouchedMembers(2);
  WriteFile("LKUSERS.DAT", members);
  WriteFile("LKEEP.CFG", StandardConfigWith(3, "7x"));
  const std::vector<std::string> before = ListDir();
  ProcessResult result = RunAt();
  EXPECT_EQ(result.exit_status, 106);
  EXPECT_EQ(result.out, "Runtime error 106 at 0002:0003.\r\n");
  EXPECT_EQ(ListDir(), before);
  EXPECT_EQ(ReadFile("LKUSERS.DAT"), members);
  EXPECT_EQ(result.err.find("Lapsekeeper Version"), std::string::npos) << "no banner yet";
}

TEST(RunEndToEnd, ErrorReportIntoAClosedPipeStillEndsWithTheErrorNumber) {
  TempBoard board;
  WriteFile("LKUSERS.DAT", UntouchedMembers(1));
  WriteFile("LKEEP.CFG", ConfigText({"10x"}));
  // The reader of standard output is gone before the report is written: the write fails, and
  // the program must not die of SIGPIPE for it.
  ProcessResult result = RunProcess("/bin/bash", {"-c", "{ sleep 0.2; '" + kVariant +
                                                            "' --date=2026-12-22 --times=10:00:00;"
                                                            " echo \"status=$?\" >&2; } | true"});
  EXPECT_NE(result.err.find("status=106"), std::string::npos) << result.err;
}

TEST(RunEndToEnd, MissingOutputDirEndsWithError3BeforeAnyRecord) {
  TempBoard board;
  const Bytes members = UntouchedMembers(2);
  WriteFile("LKUSERS.DAT", members);
  WriteFile("LKEEP.CFG", StandardConfigWith(6, "C:\\BOARD\\NEWS"));
  ProcessResult result = RunAt();
  EXPECT_EQ(result.exit_status, 3);
  EXPECT_EQ(result.out, "Runtime error 003 at 0005:0001.\r\n");
  EXPECT_NE(result.err.find("Lapsekeeper Version 1.2"), std::string::npos) << "banner shown";
  EXPECT_EQ(result.err.find("Users To Go"), std::string::npos);
  EXPECT_EQ(ReadFile("LKUSERS.DAT"), members);
}

// A member file of more records than the counters hold is refused before the report is made:
// last night's report and notices stay as they were, and the preview ends the same way.
TEST(RunEndToEnd, TooManyRecordsIsRefusedBeforeAnythingIsWritten) {
  for (const bool preview : {false, true}) {
    SCOPED_TRACE(preview ? "--dry-run" : "run");
    TempBoard board;
    Bytes members = UntouchedMembers(1);
    WriteFile("LKUSERS.DAT", members);
    // 32,768 whole records; sparse, so the file costs no disk.
    std::filesystem::resize_file("LKUSERS.DAT", 32768u * 315u);
    members = ReadFile("LKUSERS.DAT");
    WriteFile("LKEEP.CFG", StandardConfig());
    WriteFile("SUBSLOG.CLR", "last night's report");
    WriteFile("12.CLR", "last night's notice");
    ProcessResult result =
        RunAt(preview ? std::vector<std::string>{"--dry-run"} : std::vector<std::string>{});
    EXPECT_EQ(result.exit_status, 201);
    EXPECT_EQ(result.out.substr(result.out.size() - 33), "Runtime error 201 at 0003:0002.\r\n");
    if (!preview) {
      EXPECT_EQ(testing_support::ScreenOf(result.err), "                Lapsekeeper Version 1.2\n");
    }
    EXPECT_EQ(ReadFile("SUBSLOG.CLR"), "last night's report");
    EXPECT_EQ(ReadFile("12.CLR"), "last night's notice");
    EXPECT_EQ(ReadFile("LKUSERS.DAT"), members);
    EXPECT_EQ(ListDir(),
              (std::vector<std::string>{"12.CLR", "LKEEP.CFG", "LKUSERS.DAT", "SUBSLOG.CLR"}));
  }
}

// A standard stream closed at start is filled with /dev/null before anything is opened; when that
// open fails, nothing is opened at all, so no file of the run can take the stream's place.
TEST(RunEndToEnd, ClosedStandardStreamThatCannotBeFilledEndsTheRunBeforeAnyOpen) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "a Windows build has no fault switch";
  TempBoard board;
  const Bytes members = UntouchedMembers(2);
  WriteFile("LKUSERS.DAT", members);
  WriteFile("LKEEP.CFG", StandardConfig());
  const ProcessResult result =
      RunShell("exec '" + kVariant +
               "' --date=2026-12-22 --fault=open:any:1:ENOENT --fault-note=note.txt >&- 2>err.txt");
  EXPECT_EQ(result.exit_status, 71);
  EXPECT_EQ(ReadFile("err.txt"),
            "lapsekeeper: a standard stream is closed and /dev/null cannot be opened in its "
            "place; nothing was done\n");
  // The failed open and the line on standard error are the only calls the run made.
  EXPECT_EQ(ReadFile("note.txt"), "struck\nopen any\nwrite console\n");
  EXPECT_EQ(ReadFile("LKUSERS.DAT"), members);
  EXPECT_EQ(ListDir(),
            (std::vector<std::string>{"LKEEP.CFG", "LKUSERS.DAT", "err.txt", "note.txt"}));
}

TEST(RunEndToEnd, FullDiskAtTheReportsClosingIsReportedAtTheElapsedTime) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "a Windows build has no fault switch";
  TempBoard board;
  const Bytes members = UntouchedMembers(3);
  WriteFile("LKUSERS.DAT", members);
  WriteFile("LKEEP.CFG", StandardConfig());
  // The report is short: its one write is the closing's.
  ProcessResult result = RunAt({"--fault=write:report:1:ENOSPC"});
  EXPECT_EQ(result.exit_status, 101);
  EXPECT_EQ(result.out, "Runtime error 101 at 0001:0010.\r\n");
  EXPECT_EQ(result.err.find("Took"), std::string::npos) << "the elapsed time is not shown";
  EXPECT_EQ(ReadFile("LKUSERS.DAT"), members) << "every record was written back";
}

TEST(RunEndToEnd, ArgumentsNeverStartARun) {
  struct Case {
    std::vector<std::string> args;
    int exit_status;
    bool usage_on_stderr;
  };
  const Case cases[] = {{{"--help"}, 0, false},
                        {{"--version"}, 0, false},
                        {{"-x"}, 64, true},
                        {{"--version", "--help"}, 0, false},
                        {{"LKUSERS.DAT"}, 64, true}};
  for (const Case& c : cases) {
    TempBoard board;
    const Bytes members = UntouchedMembers(1);
    WriteFile("LKUSERS.DAT", members);
    WriteFile("LKEEP.CFG", StandardConfig());
    ProcessResult result = RunProcess(kProgram, c.args);
    SCOPED_TRACE(c.args.front());
    EXPECT_EQ(result.exit_status, c.exit_status);
    if (c.usage_on_stderr) {
      EXPECT_EQ(result.out, "");
      EXPECT_NE(result.err.find("usage"), std::string::npos) << result.err;
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
    } else {
      EXPECT_NE(result.out, "");
      EXPECT_EQ(result.err, "");
    }
    EXPECT_EQ(ListDir(), (std::vector<std::string>{"LKEEP.CFG", "LKUSERS.DAT"}));
    EXPECT_EQ(ReadFile("LKUSERS.DAT"), members);
  }
}

}  // namespace

namespace {

struct SpellingCase {
  const char* name;
  std::vector<std::string> member_files;    // the first is the one the run must use
  std::vector<std::string> settings_files;  // likewise
  const char* log;                          // the lines after the completed one
};
void PrintTo(const SpellingCase& c, std::ostream* out) { *out << c.name; }

class TwoSpellingsTest : public ::testing::TestWithParam<SpellingCase> {};

// A copy made by hand can leave a second spelling of an input beside it, which DOS would take
// for the same name: the run uses the one it always uses, the exact spelling when it is there,
// and says which.
TEST_P(TwoSpellingsTest, TheRunUsesOneAndNamesBoth) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "Windows names have one spelling";
  const SpellingCase& c = GetParam();
  TempBoard board;
  // Record 1 is granted: the member file the run used shows it.
  const Bytes members = MemberFileBytes({MakeMember("Alice Archer", 20, 0)});
  const Bytes other_members = UntouchedMembers(2);
  for (size_t i = 0; i < c.member_files.size(); ++i) {
    WriteFile(c.member_files[i], i == 0 ? members : other_members);
  }
  // The settings the run must not use name a report of their own.
  for (size_t i = 0; i < c.settings_files.size(); ++i) {
    WriteFile(c.settings_files[i], i == 0 ? StandardConfig() : StandardConfigWith(7, "OTHER"));
  }
  ProcessResult result = RunAt();
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const Bytes log = testing_support::LogLinesOf(result.err);
  EXPECT_EQ(log.substr(log.find('\n') + 1), c.log);
  EXPECT_NE(ReadFile(c.member_files[0]), members) << "the run used it";
  for (size_t i = 1; i < c.member_files.size(); ++i) {
    EXPECT_EQ(ReadFile(c.member_files[i]), other_members) << c.member_files[i];
  }
  EXPECT_TRUE(FileExists("SUBSLOG.CLR"));
  EXPECT_FALSE(FileExists("OTHER.CLR"));
}

INSTANTIATE_TEST_SUITE_P(
    Boards, TwoSpellingsTest,
    ::testing::Values(
        SpellingCase{"MemberFile",
                     {"LKUSERS.DAT", "lkusers.dat"},
                     {"LKEEP.CFG"},
                     "lapsekeeper: LKUSERS.DAT and lkusers.dat are both in the board directory, "
                     "one name to DOS; the run used LKUSERS.DAT: keep one of them\n"},
        SpellingCase{"SettingsFile",
                     {"LKUSERS.DAT"},
                     {"LKEEP.CFG", "Lkeep.cfg"},
                     "lapsekeeper: LKEEP.CFG and Lkeep.cfg are both in the board directory, one "
                     "name to DOS; the run used LKEEP.CFG: keep one of them\n"},
        SpellingCase{"NoExactSpelling",
                     {"LkUsers.Dat", "lkusers.DAT", "lkusers.dat"},
                     {"lkeep.cfg"},
                     "lapsekeeper: LkUsers.Dat, lkusers.DAT and lkusers.dat are all in the board "
                     "directory, one name to DOS; the run used LkUsers.Dat: keep one of them\n"},
        SpellingCase{"OneSpellingEach", {"lkusers.dat"}, {"LKEEP.CFG"}, ""}),
    [](const ::testing::TestParamInfo<SpellingCase>& c) { return std::string(c.param.name); });

}  // namespace

namespace {

// A CSV or any text copied over the member file is refused before anything is written, by the
// run, its preview and its guard alike: a real member file of the same records still runs.
TEST(RunEndToEnd, TextCopiedOverTheMemberFileIsRefusedAndNothingWritten) {
  const Bytes csv_line =
      "lapsekeeper: refused: LKUSERS.DAT is text, not a member file (it begins with the header "
      "of a member CSV); nothing was written: make a member file from a CSV with lkusers "
      "--import CSV NEWFILE\n";
  struct Case {
    const char* name;
    Bytes text;  // made from the board's own member file when empty
    Bytes line;
  };
  const Case cases[] = {
      {"the member tool's CSV of the board", "", csv_line},
      {"a CSV to import", "name,level,end\r\nAlice Archer,20,\r\nBob Baker,50,2026-12-19\r\n",
       csv_line},
      {"a long text with UTF-8 names",
       [] {
         Bytes text;
         for (int i = 0; text.size() < 700; ++i) {
           text += "Zo\xC3\xAB Bront\xC3\xAB " + std::to_string(i) + "\n";
         }
         return text;
       }(),
       "lapsekeeper: refused: LKUSERS.DAT is text, not a member file (its first 315 bytes are "
       "text with line ends); nothing was written: make a member file from a CSV with lkusers "
       "--import CSV NEWFILE\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempBoard board;
    Bytes text = c.text;
    if (text.empty()) {
      WriteFile("LKUSERS.DAT", MemberFileBytes({MakeMember("Alice Archer", 20, 0),
                                                MakeMember("Bob Baker", 50, 0)}));
      const ProcessResult listing = RunProcess(LKUSERS_PROGRAM, {"--csv"});
      ASSERT_EQ(listing.exit_status, 0) << listing.err;
      text = listing.out;
    }
    WriteFile("LKUSERS.DAT", text);
    WriteFile("LKEEP.CFG", StandardConfig());
    WriteFile("SUBSLOG.CLR", "last night's report");
    const auto before = testing_support::FilesUnder();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"--max-lapses", "10"}, {"-n"}}) {
      const bool preview = !args.empty() && args[0] == "-n";
      const ProcessResult run = RunAt(args);
      EXPECT_EQ(run.exit_status, 65) << run.err;
      // No run-time error report; a preview has shown the settings.
      EXPECT_EQ(run.out.find("Runtime error"), std::string::npos);
      if (!preview) {
        EXPECT_EQ(run.out, "");
      }
      EXPECT_EQ(testing_support::LogLinesOf(run.err),
                preview ? testing_support::AsPreviewLines(c.line) : c.line);
      EXPECT_EQ(testing_support::FilesUnder(), before) << "nothing was written";
    }
  }
}

// A member file whose first record is all printable bytes (a name of 10 characters, its length
// byte LF, and level 8224, two spaces) is a member file, not text: it runs as the same board with
// one byte of that record, one the run carries through, made binary.
TEST(RunEndToEnd, AMemberFileWhoseFirstRecordIsPrintableRuns) {
  Bytes printable(315, 'A');
  printable[0] = '\n';
  printable[114] = ' ';
  printable[115] = ' ';
  const Bytes rest = MemberFileBytes({MakeMember("Bob Baker", 50, PackedDate(2026, 12, 19))});
  constexpr size_t kCarried = 200;
  std::map<std::string, Bytes> outputs[2];
  ProcessResult runs[2];
  for (int binary = 0; binary < 2; ++binary) {
    TempBoard board;
    Bytes first = printable;
    if (binary == 1) first[kCarried] = '\0';
    WriteFile("LKUSERS.DAT", first + rest);
    WriteFile("LKEEP.CFG", StandardConfig());
    runs[binary] = RunAt();
    outputs[binary] = testing_support::FilesUnder();
  }
  EXPECT_EQ(runs[0].exit_status, 0) << runs[0].err;
  EXPECT_EQ(runs[0].err, runs[1].err);
  EXPECT_EQ(runs[0].out, runs[1].out);
  ASSERT_EQ(outputs[0].size(), outputs[1].size());
  ASSERT_EQ(outputs[0].count("LKUSERS.DAT"), 1u);
  EXPECT_EQ(outputs[0]["LKUSERS.DAT"][kCarried], 'A');
  outputs[0]["LKUSERS.DAT"][kCarried] = '\0';
  EXPECT_EQ(outputs[0], outputs[1]);
  EXPECT_NE(outputs[0]["SUBSLOG.CLR"].find("Bob Baker"), std::string::npos);
}

}  // namespace
