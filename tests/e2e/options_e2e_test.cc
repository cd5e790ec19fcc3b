// SPDX-License-Identifier: MIT
// The program's options as a process sees them: refused command lines touch nothing, -C runs in
// another directory, --quiet keeps only what needs a look, --dry-run --paths names the files a
// script copies, --dry-run --date previews another night, and --max-lapses refuses a mass lapse
// before anything is written, leaving every other run exactly as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/outcome_check.h"
#include "support/process.h"
#include "support/terminal_run.h"

namespace {

using testing_support::Bytes;
using testing_support::FilesUnder;
using testing_support::LogLinesOf;
using testing_support::MakeMember;
using testing_support::MemberFileBytes;
using testing_support::PackedDate;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::StandardConfig;
using testing_support::TempBoard;
using testing_support::WriteFile;

const std::string kVariant = LAPSEKEEPER_VARIANT;
const std::string kProgram = LAPSEKEEPER_PROGRAM;

// The clock every run of these tests reads, as the variant's leading options.
const std::vector<std::string> kClock = {"--date=2026-12-22", "--times=02:00:00"};

std::vector<std::string> WithClock(const std::vector<std::string>& args) {
  std::vector<std::string> all = kClock;
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

// On 22 December 2026 under the standard settings: a grant, two lapses (one raised from below
// the lapsed level), a warning, an exempt member and one untouched, then a part-record.
Bytes SmallBoard() {
  return MemberFileBytes({
             MakeMember("Alice Archer", 20, 0),
             MakeMember("Bob Baker", 50, PackedDate(2026, 12, 19)),
             MakeMember("Carol Carter", 50, PackedDate(2026, 12, 25)),
             MakeMember("The Sysop", 255, PackedDate(2026, 12, 1)),
             MakeMember("Frank Fisher", 5, PackedDate(2026, 12, 22)),
             MakeMember("Dave Dawson", 50, PackedDate(2027, 6, 1)),
         }) +
         "tail";
}

void WriteBoard(const Bytes& members) {
  WriteFile("LKUSERS.DAT", members);
  WriteFile("LKEEP.CFG", StandardConfig());
}

// A run of `program` with `args` on a fresh board holding `members`: how it ended and every file
// it left.
struct BoardRun {
  ProcessResult result;
  std::map<std::string, Bytes> files;
};

BoardRun RunOnBoard(const Bytes& members, const std::string& program,
                    const std::vector<std::string>& args) {
  TempBoard board;
  WriteBoard(members);
  BoardRun run;
  run.result = RunProcess(program, args);
  run.files = FilesUnder();
  return run;
}

TEST(OptionsEndToEnd, RefusedCommandLinesTouchNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* named;
  };
  const Case cases[] = {
      {{"--bogus"}, "'--bogus'"},
      {{"-n", "-x"}, "'-x'"},
      {{"now"}, "'now'"},
      {{"--date", "2026-12-25"}, "--date goes with --dry-run"},
      {{"--max-lapses", "lots"}, "'lots'"},
      {{"--max-lapses"}, "--max-lapses needs a value"},
      {{"-C", "no-such-dir", "--bogus"}, "'--bogus'"},
      {{"--paths"}, "--paths goes with --dry-run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    TempBoard board;
    WriteBoard(SmallBoard());
    const auto before = FilesUnder();
    const ProcessResult result = RunProcess(kVariant, WithClock(c.args));
    EXPECT_EQ(result.exit_status, 64);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("lapsekeeper: ", 0), 0u) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
    EXPECT_NE(result.err.find(c.named), std::string::npos) << result.err;
    EXPECT_EQ(FilesUnder(), before);
  }
}

TEST(OptionsEndToEnd, ShortOptionsAreTheLongOnes) {
  const std::pair<std::string, std::string> pairs[] = {
      {"-n", "--dry-run"}, {"-h", "--help"}, {"-V", "--version"}};
  for (const auto& [short_word, long_word] : pairs) {
    SCOPED_TRACE(short_word);
    const BoardRun by_short = RunOnBoard(SmallBoard(), kVariant, WithClock({short_word}));
    const BoardRun by_long = RunOnBoard(SmallBoard(), kVariant, WithClock({long_word}));
    EXPECT_EQ(by_short.result.exit_status, 0);
    EXPECT_NE(by_short.result.out, "");
    EXPECT_EQ(by_short.result.out, by_long.result.out);
    EXPECT_EQ(by_short.result.err, by_long.result.err);
    EXPECT_EQ(by_short.files, by_long.files);
  }
  // -q is --quiet: the same files and the same (empty) standard error as the long word.
  const BoardRun by_short = RunOnBoard(SmallBoard(), kVariant, WithClock({"-q"}));
  const BoardRun by_long = RunOnBoard(SmallBoard(), kVariant, WithClock({"--quiet"}));
  EXPECT_EQ(by_short.files, by_long.files);
  EXPECT_EQ(by_short.result.err, by_long.result.err);
}

TEST(OptionsEndToEnd, BoardDirectoryIsWhereTheShippedProgramRuns) {
  // The shipped binary with the real clock: a board whose decisions do not depend on the date,
  // a grant ends 30 days from whatever today is and each run is compared with one made the same
  // moment from inside the directory.
  const Bytes members = MemberFileBytes(
      {MakeMember("Alice Archer", 20, 0), MakeMember("Bob Baker", 50, PackedDate(1990, 1, 1))});
  TempBoard top;
  std::filesystem::create_directory("bbs");
  std::filesystem::create_directory("inside");
  for (const char* dir : {"bbs", "inside"}) {
    WriteFile(std::string(dir) + "/LKUSERS.DAT", members);
    WriteFile(std::string(dir) + "/LKEEP.CFG", StandardConfig());
  }
  const ProcessResult from_outside = RunProcess(kProgram, {"-C", "bbs", "--quiet"});
  std::filesystem::current_path("inside");
  const ProcessResult from_inside = RunProcess(kProgram, {"--quiet"});
  std::filesystem::current_path("..");
  EXPECT_EQ(from_outside.exit_status, 0) << from_outside.err;
  EXPECT_EQ(from_outside.err, from_inside.err);
  EXPECT_EQ(from_outside.err, "");
  EXPECT_EQ(FilesUnder("bbs"), FilesUnder("inside"));
  EXPECT_NE(FilesUnder("bbs").count("2.BBS"), 0u) << "the run happened in bbs";
  EXPECT_EQ(testing_support::ListDir(), (std::vector<std::string>{"bbs", "inside"}));

  // A directory that cannot be entered: 66 with the system's reason, and nothing run.
  WriteFile("a-file", "x");
  struct Case {
    const char* dir;
    const char* reason;  // the system's words; Windows has its own for a file
  };
  for (const Case& c :
       {Case{"no-such-dir", "No such file or directory"},
        Case{"a-file", testing_support::kUnderWine ? "Invalid argument" : "Not a directory"}}) {
    SCOPED_TRACE(c.dir);
    const ProcessResult result = RunProcess(kProgram, {"--quiet", "-C", c.dir});
    EXPECT_EQ(result.exit_status, 66);
    EXPECT_EQ(result.err, std::string("lapsekeeper: cannot enter the board directory ") + c.dir +
                              ": " + c.reason + "\n");
    EXPECT_EQ(result.out, "");
  }
}

// The working directory as the program names it: under wine, on the drive that maps the root.
std::string WorkingDirectory() {
  std::string dir = std::filesystem::current_path().string();
  if (testing_support::kUnderWine) {
    std::replace(dir.begin(), dir.end(), '/', '\\');
    dir = "Z:" + dir;
  }
  return dir;
}

// `text` with "{dir}" standing for the working directory.
std::string InBoard(std::string text) {
  if (size_t at = text.find("{dir}"); at != std::string::npos) {
    text.replace(at, 5, WorkingDirectory());
  }
  return text;
}

TEST(OptionsEndToEnd, QuietKeepsOnlyWhatNeedsALook) {
  struct Case {
    const char* what;
    Bytes members;  // "" for no member file
    std::vector<std::string> args;
    int status;
    const char* err;  // {dir} for the board directory
  };
  const Case cases[] = {
      {"a completed run", SmallBoard().substr(0, 6 * 315), {}, 0, ""},
      {"a part-record",
       SmallBoard(),
       {},
       0,
       "lapsekeeper: LKUSERS.DAT ends with a part-record of 4 bytes, left as it is\n"},
      {"no member file",
       "",
       {},
       2,
       "lapsekeeper: stopped: error 2 (file not found) opening the member file LKUSERS.DAT in "
       "{dir}\n"},
      {"a refusal",
       SmallBoard().substr(0, 6 * 315),
       {"--max-lapses", "1"},
       65,
       "lapsekeeper: refused: 2 of 6 records would lapse, more than --max-lapses 1; nothing was "
       "written; lapsekeeper --dry-run lists them\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> quiet_args = c.args;
    quiet_args.push_back("--quiet");
    TempBoard board;
    if (!c.members.empty()) WriteFile("LKUSERS.DAT", c.members);
    WriteFile("LKEEP.CFG", StandardConfig());
    const ProcessResult quiet = RunProcess(kVariant, WithClock(quiet_args));
    const auto quiet_files = FilesUnder();
    EXPECT_EQ(quiet.exit_status, c.status);
    EXPECT_EQ(quiet.err, InBoard(c.err));
    EXPECT_EQ(quiet.out, "");

    // On a terminal too: no screen is drawn.
    if (!testing_support::kUnderWine) {
      TempBoard on_terminal;
      if (!c.members.empty()) WriteFile("LKUSERS.DAT", c.members);
      WriteFile("LKEEP.CFG", StandardConfig());
      Bytes shown = testing_support::RunOnTerminal(kVariant, WithClock(quiet_args)).err;
      std::erase(shown, '\r');  // the terminal's own line ends
      EXPECT_EQ(shown, InBoard(c.err));
    }

    // The same run without --quiet writes the same files.
    TempBoard again;
    if (!c.members.empty()) WriteFile("LKUSERS.DAT", c.members);
    WriteFile("LKEEP.CFG", StandardConfig());
    const ProcessResult plain = RunProcess(kVariant, WithClock(c.args));
    EXPECT_EQ(FilesUnder(), quiet_files);
    EXPECT_EQ(plain.exit_status, c.status);
    // ... and ends with the same lines, after its screen and, for a completed run, its line.
    const std::string lines = InBoard(c.err);
    ASSERT_GE(plain.err.size(), lines.size());
    EXPECT_EQ(plain.err.substr(plain.err.size() - lines.size()), lines);
  }
}

TEST(OptionsEndToEnd, PathsNameTheFilesARunUsesAsTheHostNamesThem) {
  TempBoard board;
  // Names in other letter cases than the program's and the settings' spelling.
  WriteFile("lkusers.dat", SmallBoard());
  WriteFile("Lkeep.Cfg", testing_support::StandardConfigWith(6, "news\\Daily"));
  std::filesystem::create_directories("News/DAILY");
  const auto before = FilesUnder();
  const ProcessResult paths = RunProcess(kProgram, {"--dry-run", "--paths"});
  ASSERT_EQ(paths.exit_status, 0) << paths.err;
  EXPECT_EQ(paths.err, "");
  // Windows finds a name in any case itself: there the names are the settings' own.
  EXPECT_EQ(paths.out, testing_support::kUnderWine ? "member_file=LKUSERS.DAT\n"
                                                     "settings_file=LKEEP.CFG\n"
                                                     "output_dir=news\\Daily\n"
                                                     "report=news\\Daily\\SUBSLOG.CLR\n"
                                                   : "member_file=lkusers.dat\n"
                                                     "settings_file=Lkeep.Cfg\n"
                                                     "output_dir=News/DAILY\n"
                                                     "report=News/DAILY/SUBSLOG.CLR\n");
  EXPECT_EQ(FilesUnder(), before) << "nothing written";

  // After a run the report is where the paths said, and a report of another case is found.
  ASSERT_EQ(RunProcess(kVariant, WithClock({"--quiet"})).exit_status, 0);
  EXPECT_TRUE(testing_support::FileExists("News/DAILY/SUBSLOG.CLR"));
  if (!testing_support::kUnderWine) {
    std::filesystem::rename("News/DAILY/SUBSLOG.CLR", "News/DAILY/subslog.clr");
    std::filesystem::current_path("News");
    const ProcessResult from_elsewhere = RunProcess(kProgram, {"-C", "..", "-n", "--paths"});
    EXPECT_NE(from_elsewhere.out.find("\nreport=News/DAILY/subslog.clr\n"), std::string::npos)
        << from_elsewhere.out;
    std::filesystem::current_path("..");
  }

  // An output directory that is not there ends as a run ends creating its report.
  std::filesystem::remove_all("News");
  const ProcessResult missing = RunProcess(kProgram, {"-n", "--paths"});
  EXPECT_EQ(missing.exit_status, 3);
  EXPECT_EQ(missing.out, "Runtime error 003 at 0005:0001.\r\n");
}

// Paths that cannot be given end as the preview of the same board ends: with its status, its
// stop message or run-time error report, and its closing line, which a nightly job passes on.
TEST(OptionsEndToEnd, PathsThatCannotBeGivenEndWithThePreviewsLine) {
  struct Case {
    const char* name;
    bool member_file;
    Bytes settings;
    int exit_status;
  };
  const Case cases[] = {
      {"no member file", false, testing_support::StandardConfig(), 2},
      {"no settings file", true, "", 2},
      {"no output directory", true, testing_support::StandardConfigWith(6, "NEWS"), 3},
      {"a malformed number", true, testing_support::StandardConfigWith(3, "ten"), 106},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempBoard board;
    if (c.member_file) WriteFile("LKUSERS.DAT", SmallBoard());
    if (!c.settings.empty()) WriteFile("LKEEP.CFG", c.settings);
    const ProcessResult paths = RunProcess(kVariant, {"-n", "--paths"});
    const ProcessResult preview = RunProcess(kVariant, WithClock({"-n"}));
    EXPECT_EQ(paths.exit_status, c.exit_status) << paths.err;
    EXPECT_EQ(preview.exit_status, c.exit_status) << preview.err;
    // The first line, how it ended; the paths do not count the records, so no part-record line.
    const Bytes lines = LogLinesOf(preview.err);
    EXPECT_NE(LogLinesOf(paths.err), "");
    EXPECT_EQ(LogLinesOf(paths.err), lines.substr(0, lines.find('\n') + 1));
    EXPECT_EQ(paths.out.find("member_file="), std::string::npos) << paths.out;
  }
}

TEST(OptionsEndToEnd, PathsOfTheSettingsOwnDirectoryAndFromTheRoot) {
  TempBoard board;
  WriteBoard(SmallBoard());
  const ProcessResult here = RunProcess(kVariant, {"-n", "--paths"});
  const char* here_lines = testing_support::kUnderWine ? "output_dir=.\nreport=.\\SUBSLOG.CLR\n"
                                                       : "output_dir=.\nreport=./SUBSLOG.CLR\n";
  EXPECT_NE(here.out.find(here_lines), std::string::npos) << here.out;
  // A settings directory from the root keeps its root.
  std::filesystem::create_directory("out");
  const std::string root_dir = board.path + "/out";
  WriteFile("LKEEP.CFG", testing_support::StandardConfigWith(6, root_dir));
  const ProcessResult rooted = RunProcess(kVariant, {"-n", "--paths"});
  const char separator = testing_support::kUnderWine ? '\\' : '/';
  EXPECT_NE(rooted.out.find("output_dir=" + root_dir + "\nreport=" + root_dir + separator +
                            "SUBSLOG.CLR\n"),
            std::string::npos)
      << rooted.out;
}

TEST(OptionsEndToEnd, DateOfAPreviewIsAsIfTheClockShowedIt) {
  // Across a month's end and a year's end, and a leap day: grants, lapses and warnings move.
  for (const char* date : {"2026-12-31", "2027-01-20", "2028-02-29"}) {
    SCOPED_TRACE(date);
    TempBoard board;
    WriteBoard(SmallBoard());
    const auto before = FilesUnder();
    const ProcessResult dated = RunProcess(kVariant, WithClock({"--dry-run", "--date", date}));
    const ProcessResult clock =
        RunProcess(kVariant, {std::string("--date=") + date, "--times=02:00:00", "--dry-run"});
    ASSERT_EQ(dated.exit_status, 0) << dated.err;
    const size_t first_end = dated.out.find('\n');
    EXPECT_EQ(dated.out.substr(0, first_end + 1),
              std::string("the night of ") + date + " (--date), as if the clock showed it\n");
    EXPECT_EQ(dated.out.substr(first_end + 1), clock.out);
    EXPECT_EQ(dated.err, clock.err);
    EXPECT_EQ(FilesUnder(), before);
  }
}

// 20 records on 22 December 2026: 4 lapse (one raised from below), 2 granted, 3 warned.
Bytes GuardBoard() {
  std::vector<input::MemberRecord> records;
  for (int i = 0; i < 20; ++i) {
    const std::string name = "Member " + std::to_string(i + 1);
    if (i < 3) {
      records.push_back(MakeMember(name, 50, PackedDate(2026, 12, 1 + static_cast<unsigned>(i))));
    } else if (i == 3) {
      records.push_back(MakeMember(name, 5, PackedDate(2026, 11, 30)));
    } else if (i < 6) {
      records.push_back(MakeMember(name, 20, 0));
    } else if (i < 9) {
      records.push_back(MakeMember(name, 50, PackedDate(2026, 12, 26)));
    } else {
      records.push_back(MakeMember(name, 50, PackedDate(2027, 8, 1)));
    }
  }
  return MemberFileBytes(records);
}

TEST(OptionsEndToEnd, GuardAtUnderAndOverItsLimit) {
  struct Case {
    const char* limit;
    bool refused;
  };
  // 4 of 20 records lapse: 20% is 4.
  const Case cases[] = {
      {"4", false},   {"5", false},   {"3", true},   {"0", true},
      {"20%", false}, {"25%", false}, {"19%", true}, {"0%", true},
  };
  const BoardRun plain = RunOnBoard(GuardBoard(), kVariant, kClock);
  ASSERT_EQ(plain.result.exit_status, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    const BoardRun guarded =
        RunOnBoard(GuardBoard(), kVariant, WithClock({"--max-lapses", c.limit}));
    const BoardRun preview =
        RunOnBoard(GuardBoard(), kVariant, WithClock({"--max-lapses", c.limit, "-n"}));
    if (c.refused) {
      EXPECT_EQ(guarded.result.exit_status, 65);
      EXPECT_EQ(guarded.result.out, "");
      EXPECT_EQ(testing_support::LogLinesOf(guarded.result.err),
                std::string("lapsekeeper: refused: 4 of 20 records would lapse, more than "
                            "--max-lapses ") +
                    c.limit + "; nothing was written; lapsekeeper --dry-run lists them\n");
      // Nothing written: the board as it was made.
      TempBoard fresh;
      WriteBoard(GuardBoard());
      EXPECT_EQ(guarded.files, FilesUnder());
    } else {
      // Byte for byte the plain run: its files, its screen, its closing lines.
      EXPECT_EQ(guarded.result.exit_status, 0);
      EXPECT_EQ(guarded.result.out, plain.result.out);
      EXPECT_EQ(guarded.result.err, plain.result.err);
      EXPECT_EQ(guarded.files, plain.files);
    }
    // The preview ends with the run's status and says why.
    EXPECT_EQ(preview.result.exit_status, guarded.result.exit_status);
    const std::string verdict =
        std::string(c.refused ? "the run would be refused: " : "the run would go on: ") +
        "4 of 20 records would lapse, " + (c.refused ? "more than" : "within") + " --max-lapses " +
        c.limit + "\n";
    const Bytes& out = preview.result.out;
    EXPECT_EQ(out.substr(out.size() - std::min(out.size(), verdict.size())), verdict) << out;
  }
}

TEST(OptionsEndToEnd, GuardRefusesAWholeBoardLapsingWithTheCountsInThousands) {
  // 2,000 records, 1,389 of them past their end: as a restored old member file would be.
  std::vector<input::MemberRecord> records;
  for (int i = 0; i < 2000; ++i) {
    records.push_back(MakeMember("Member " + std::to_string(i + 1), 50,
                                 i < 1389 ? PackedDate(2026, 6, 1) : PackedDate(2027, 6, 1)));
  }
  const BoardRun refused =
      RunOnBoard(MemberFileBytes(records), kVariant, WithClock({"--max-lapses", "10%"}));
  EXPECT_EQ(refused.result.exit_status, 65);
  EXPECT_EQ(testing_support::LogLinesOf(refused.result.err),
            "lapsekeeper: refused: 1,389 of 2,000 records would lapse, more than --max-lapses "
            "10%; nothing was written; lapsekeeper --dry-run lists them\n");
  EXPECT_EQ(refused.files.at("LKUSERS.DAT"), MemberFileBytes(records));
  EXPECT_EQ(refused.files.size(), 2u) << "no report, no notice";
}

}  // namespace
