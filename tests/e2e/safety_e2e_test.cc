// SPDX-License-Identifier: MIT
// What keeps an operator's mistake from doing damage, run as a process in a temporary board: the
// settings read alike whatever their line ends and refused when they end too soon, a notice that
// can never replace the open run report, and the closing lines that explain every ending.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/board.h"
#include "support/process.h"

namespace {

using testing_support::Bytes;
using testing_support::ConfigText;
using testing_support::FileExists;
using testing_support::ListDir;
using testing_support::LogLinesOf;
using testing_support::MakeMember;
using testing_support::MemberFileBytes;
using testing_support::PackedDate;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::StandardConfig;
using testing_support::StandardConfigLines;
using testing_support::TempBoard;
using testing_support::WriteFile;

// The program under test is whichever one the build names in LAPSEKEEPER_VARIANT, so the
// expectations below must hold for every variant the suite is built for.
const std::string kVariant = LAPSEKEEPER_VARIANT;
// The run date decides which members lapse or are warned, and the expected dates below are worked
// out from it. The two times are 15 seconds apart, which is the "15 s" of the completed line, and
// the first is the time stamped there. Changing either means changing those expectations too.
const std::vector<std::string> kClock = {"--date=2026-12-22", "--times=10:00:50,10:01:05"};

// Record 1 is granted, record 2 lapses, record 3 is warned (3 days left), record 4 untouched.
std::vector<input::MemberRecord> Members() {
  // The positions matter as much as the contents: notices are named by record number, so Bob's
  // lapse makes 2.CLR and 2.BBS and Carol's warning makes the pair numbered 3. Against a run date
  // of 2026-12-22, Bob's 2026-12-01 is past, Carol's 2026-12-25 is 3 days off, and Alice's expiry
  // of 0 is not yet set.
  return {MakeMember("Alice Archer", 20, 0), MakeMember("Bob Baker", 50, PackedDate(2026, 12, 1)),
          MakeMember("Carol Carter", 60, PackedDate(2026, 12, 25)),
          MakeMember("Dan Dunn", 61, PackedDate(2030, 1, 1))};
}

// The member file as a run that failed at record 2 leaves it: record 1 written back with its
// grant, the others as they were.
Bytes FailedAtSecondRecord() {
  std::vector<input::MemberRecord> after = Members();
  // The grant runs 30 days from the run date: 2026-12-22 plus 9 days is the end of the year, and
  // 21 more give 2027-01-21.
  input::SetExpiry(after[0], PackedDate(2027, 1, 21));
  return MemberFileBytes(after);
}

// The clock arguments always come first, so `extra` can add to them but not leave them out. A
// TempBoard must be alive when this is called, because the files the tests write and the program
// reads are named relative to the board, which is the current directory.
ProcessResult RunAt(const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args = kClock;
  args.insert(args.end(), extra.begin(), extra.end());
  return RunProcess(kVariant, args);
}

Bytes Joined(const std::vector<std::string>& lines, const std::vector<std::string>& ends) {
  Bytes text;
  for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + ends[i % ends.size()];
  return text;
}

// Every file of the board after a run with `config`, by name.
std::map<std::string, Bytes> BoardAfterRun(const Bytes& config) {
  TempBoard board;
  WriteFile("LKUSERS.DAT", MemberFileBytes(Members()));
  WriteFile("LKEEP.CFG", config);
  // This is an EXPECT because gtest's ASSERT macros return without a value and cannot be used in a
  // function that returns one.
  EXPECT_EQ(RunAt().exit_status, 0);
  std::map<std::string, Bytes> files = testing_support::FilesUnder();
  // The settings file is the input that differs on purpose between the compared runs. Left in, it
  // would make every comparison fail.
  files.erase("LKEEP.CFG");
  return files;
}

TEST(SettingsLineEnds, LfAndMixedLineEndsRunExactlyLikeCrLf) {
  const auto original = BoardAfterRun(ConfigText(StandardConfigLines()));
  // The count is checked first so that equality below means something: two runs that both wrote
  // nothing would also compare equal. The six are LKUSERS.DAT, SUBSLOG.CLR and the .CLR and .BBS
  // files for records 2 and 3.
  ASSERT_EQ(original.size(), 6u) << "member file, report and two notice pairs";
  const Bytes lf = Joined(StandardConfigLines(), {"\n"});
  const Bytes mixed = Joined(StandardConfigLines(), {"\n", "\r\n", "\r", "\n", "\r"});
  EXPECT_EQ(BoardAfterRun(lf), original) << "LF line ends";
  EXPECT_EQ(BoardAfterRun(mixed), original) << "mixed line ends";
}

TEST(SettingsLineEnds, SevenLinesRun) {
  std::vector<std::string> lines = StandardConfigLines();
  // Lines from the eighth on are the closing message and may be absent. This is the shortest
  // settings file that runs; SettingsEndTooSoon covers the shorter ones.
  lines.resize(7);
  TempBoard board;
  WriteFile("LKUSERS.DAT", MemberFileBytes(Members()));
  WriteFile("LKEEP.CFG", ConfigText(lines));
  ProcessResult result = RunAt();
  EXPECT_EQ(result.exit_status, 0) << result.out;
  EXPECT_NE(ReadFile("SUBSLOG.CLR").find("Users Processed: 4"), std::string::npos);
  // No closing message lines: the expired notice ends with its three empty lines and the DLE.
  const Bytes notice = ReadFile("2.BBS");
  // Of the four CR LF pairs after "EXPIRED!", the first ends that line and the next three are the
  // empty lines. The DLE byte then stands on a line of its own. A closing message would come
  // between them and break the match.
  const Bytes ending = "EXPIRED!\r\n\r\n\r\n\r\n\x10\r\n";
  EXPECT_EQ(notice.substr(notice.size() - ending.size()), ending);
}

class SettingsEndTooSoon : public ::testing::TestWithParam<int> {};

// A settings file cut just before line `line` (the empty file for line 1).
TEST_P(SettingsEndTooSoon, EndsWithError100AtThatLineAndWritesNothing) {
  const int line = GetParam();
  std::vector<std::string> lines = StandardConfigLines();
  lines.resize(static_cast<size_t>(line - 1));
  TempBoard board;
  const Bytes members = MemberFileBytes(Members());
  WriteFile("LKUSERS.DAT", members);
  WriteFile("LKEEP.CFG", ConfigText(lines));
  // Taken after both input files are written and before the run, so a report or notice created
  // before the settings were fully read would show up as an extra name.
  const std::vector<std::string> before = ListDir();

  ProcessResult result = RunAt();
  EXPECT_EQ(result.exit_status, 100);
  EXPECT_EQ(result.out, "Runtime error 100 at 0002:000" + std::to_string(line) + ".\r\n");
  EXPECT_EQ(result.err.find("Lapsekeeper Version"), std::string::npos) << "no banner";
  EXPECT_EQ(ListDir(), before) << "nothing may be written";
  // The directory listing compares names, so a member file changed in place would pass it. This
  // compares the bytes.
  EXPECT_EQ(ReadFile("LKUSERS.DAT"), members);
  EXPECT_EQ(LogLinesOf(result.err),
            "lapsekeeper: runtime error 100 (disk read error) reading line " +
                std::to_string(line) +
                " of the settings file LKEEP.CFG: the settings end before line " +
                std::to_string(line) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Lines, SettingsEndTooSoon, ::testing::Range(1, 8),
                         [](const ::testing::TestParamInfo<int>& line) {
                           return "BeforeLine" + std::to_string(line.param);
                         });

// The cases fill this struct by position, so a field added or moved here must be added or moved in
// each of them.
struct CollisionCase {
  const char* name;
  // The report name is resolved from this directory, and the notices are created in it. That is
  // why "news" with "..\2" puts the report in the board itself while the notices go to news.
  const char* output_dir;    // line 6
  const char* report_name;   // line 7
  const char* directory;     // made before the run, or ""
  const char* link;          // a link made before the run, to the report's path, or ""
  const char* report_path;   // where the report lands, on this disk
  const char* error_report;  // the run-time error report, or "" for a run that completes
};
// gtest finds this by its name and argument types. Without it, a failing case would be printed as
// the raw bytes of the struct, which are mostly pointers.
void PrintTo(const CollisionCase& c, std::ostream* out) { *out << c.name; }

class NoticeCollisionTest : public ::testing::TestWithParam<CollisionCase> {};

TEST_P(NoticeCollisionTest, ANoticeNeverReplacesTheReport) {
  const CollisionCase& c = GetParam();
  TempBoard board;
  WriteFile("LKUSERS.DAT", MemberFileBytes(Members()));
  std::vector<std::string> lines = StandardConfigLines();
  lines[5] = c.output_dir;
  lines[6] = c.report_name;
  WriteFile("LKEEP.CFG", ConfigText(lines));
  // The run does not make a missing output directory but ends with error 3, so cases that use one
  // need it in place beforehand.
  if (*c.directory != '\0') std::filesystem::create_directory(c.directory);
  if (*c.link != '\0') {
    // The target is the bare file name, which a relative link resolves in its own directory. The
    // link dangles until the run creates the report, so the clash exists only from then on and
    // cannot be found by looking at the disk before the run.
    std::filesystem::create_symlink(std::filesystem::path(c.report_path).filename(), c.link);
  }

  ProcessResult result = RunAt();
  const Bytes report = ReadFile(c.report_path);
  // A notice written over the report would change its opening bytes. The grant line checked next
  // was written for record 1, before the clash at record 2, so it shows that earlier contents
  // survive too.
  EXPECT_EQ(report.substr(0, 3), "\x03\x10\x0C") << "the report is still the report";
  EXPECT_NE(report.find(" was given a "), std::string::npos);
  // An empty error report marks the cases where the names only look alike. There the notices must
  // be written normally and the run must reach its totals, which shows that the check does not
  // refuse too much.
  if (*c.error_report == '\0') {
    EXPECT_EQ(result.exit_status, 0) << result.out;
    EXPECT_NE(report.find("Users Processed: 4"), std::string::npos);
    return;
  }
  EXPECT_EQ(result.exit_status, 5);
  EXPECT_EQ(result.out, c.error_report);
  EXPECT_EQ(report.find("Users Processed"), std::string::npos) << "the run ended at record 2";
  // Record 1 keeps its grant because it was written back before record 2 was handled. Record 2 is
  // unchanged, which fixes the order within a record: the notice has to succeed before the lapse
  // is written to the member file.
  EXPECT_EQ(ReadFile("LKUSERS.DAT"), FailedAtSecondRecord());
}

// Record 2's notice is 2.CLR and 2.BBS, and the report gets .CLR added to its name, so a report
// called "2" is the same file as the first. The other failing cases reach that file by another
// spelling, by letter case or through a link. A clash on the .CLR file ends at 0006:0001 and one
// on the .BBS file at 0006:0003. Report 02.CLR is a different file from 2.CLR, and ..\2 from news
// lands beside the directory, not in it.
INSTANTIATE_TEST_SUITE_P(
    Paths, NoticeCollisionTest,
    ::testing::Values(CollisionCase{"DigitsOnlyReportName", ".", "2", "", "", "2.CLR",
                                    "Runtime error 005 at 0006:0001.\r\n"},
                      CollisionCase{"ThroughDot", ".", ".\\2", "", "", "2.CLR",
                                    "Runtime error 005 at 0006:0001.\r\n"},
                      CollisionCase{"ThroughDotWithSlashes", "./", "./2", "", "", "2.CLR",
                                    "Runtime error 005 at 0006:0001.\r\n"},
                      CollisionCase{"ThroughDotDot", "news", "..\\news\\2", "news", "",
                                    "news/2.CLR", "Runtime error 005 at 0006:0001.\r\n"},
                      CollisionCase{"OtherCase", "news", "..\\NEWS\\2", "news", "", "news/2.CLR",
                                    "Runtime error 005 at 0006:0001.\r\n"},
                      CollisionCase{"ClrLinkToTheReport", ".", "SUBSLOG", "", "2.CLR",
                                    "SUBSLOG.CLR", "Runtime error 005 at 0006:0001.\r\n"},
                      CollisionCase{"BbsLinkToTheReport", ".", "SUBSLOG", "", "2.BBS",
                                    "SUBSLOG.CLR", "Runtime error 005 at 0006:0003.\r\n"},
                      CollisionCase{"LooksAlikeButIsAnotherFile", ".", "02", "", "", "02.CLR", ""},
                      CollisionCase{"SameNameInAnotherDirectory", "news", "..\\2", "news", "",
                                    "2.CLR", ""}),
    [](const ::testing::TestParamInfo<CollisionCase>& c) { return std::string(c.param.name); });

struct EndingCase {
  const char* name;
  bool member_file;
  Bytes config;              // "" for no settings file
  // This must stay below the record size, or the tail would count as one more record instead of a
  // part-record.
  size_t part_record_bytes;  // appended to the member file
  const char* obstacle;      // a read-only file or a directory (ending in "/"), made before
                             // the run; or ""
  const char* fault;         // for --fault=, or ""
  int exit_status;
  // A second placeholder, "{read-only}", stands for the words about a file without write
  // permission. The test replaces the first occurrence of each placeholder, so a text may hold
  // each one once.
  const char* log;     // the closing lines; "{cwd}" stands for the board directory
  // It stands last with a default so that the many cases that do not need it can leave it out.
  size_t records = 0;  // the member file's length in records, when more than Members() holds
};
void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

Bytes Config(int line, const std::string& content) {
  std::vector<std::string> lines = StandardConfigLines();
  // `line` counts from 1 as the messages do, so Config(3, "7x") replaces index 2. It must name a
  // line that StandardConfigLines() has, because the index is not checked.
  lines[static_cast<size_t>(line - 1)] = content;
  return ConfigText(lines);
}

// How a run tells `path`, a file of mode 444 that the tests' own user owns.
std::string ReadOnlyWords(const std::string& path) {
  // The test process creates the file, so its effective user is the owner the message has to name.
  // A user id without a passwd entry, as containers often have, gives a null result, and the
  // number is used instead.
  const struct passwd* user = getpwuid(geteuid());
  return std::string("is read-only (mode r--r--r--, owner ") +
         (user != nullptr ? user->pw_name : std::to_string(geteuid())) +
         "): give its owner write permission for the run to write it: chmod u+w " + path;
}

class EndingLogTest : public ::testing::TestWithParam<EndingCase> {};

TEST_P(EndingLogTest, TheClosingLinesSayHowTheRunEnded) {
  const EndingCase& c = GetParam();
  if (*c.fault != '\0' && testing_support::kUnderWine) {
    GTEST_SKIP() << "a Windows build has no fault switch";
  }
  TempBoard board;
  if (c.member_file) {
    WriteFile("LKUSERS.DAT", MemberFileBytes(Members()) + Bytes(c.part_record_bytes, '\x7F'));
    // This sets the whole length, not an addition to it, and the new part reads as zeros. Counts
    // such as 32,768 are reached without building the records in memory, and the run must refuse
    // them from the length alone.
    if (c.records != 0) std::filesystem::resize_file("LKUSERS.DAT", c.records * input::kRecordSize);
  }
  // An empty text leaves the name free, which SettingsFileIsADirectory needs to make a directory
  // there. A false `member_file` does the same for LKUSERS.DAT.
  if (!c.config.empty()) WriteFile("LKEEP.CFG", c.config);
  const std::string obstacle = c.obstacle;
  if (!obstacle.empty() && obstacle.back() == '/') {
    std::filesystem::create_directory(obstacle);
  } else if (!obstacle.empty()) {
    // The write has to come before the chmod, since mode 444 would then refuse it. When the
    // obstacle is LKUSERS.DAT this replaces the member records with "old", which does not matter
    // because that run must end on opening the file.
    WriteFile(obstacle, "old");
    chmod(obstacle.c_str(), 0444);
  }
  // A fault reads operation, file, which call of that kind fails, and the error it fails with. In
  // "write:member:2:ENOSPC" the first write-back succeeds and the second finds the disk full, so
  // the message names record 2.
  ProcessResult result =
      RunAt(*c.fault ? std::vector<std::string>{std::string("--fault=") + c.fault}
                     : std::vector<std::string>{});
  EXPECT_EQ(result.exit_status, c.exit_status) << result.out;
  std::string log = c.log;
  if (size_t at = log.find("{cwd}"); at != std::string::npos) {
    // The board directory as the program names it: under wine, on the drive that maps the root.
    std::string dir = std::filesystem::current_path().string();
    if (testing_support::kUnderWine) {
      std::replace(dir.begin(), dir.end(), '/', '\\');
      dir = "Z:" + dir;
    }
    log.replace(at, 5, dir);
  }
  // The path comes from `obstacle`, the name on disk, not from the name the run asked for.
  // ReadOnlyExpiredNotice shows the difference: the message names .\2.CLR, while the chmod advice
  // must name 2.clr, which is what the shell will find.
  if (size_t at = log.find("{read-only}"); at != std::string::npos) {
    // A read-only file as the platform tells it: on POSIX with its mode and owner, this user.
    log.replace(at, 11,
                testing_support::kUnderWine
                    ? "is read-only"
                    : ReadOnlyWords(std::filesystem::current_path().string() + "/" + obstacle));
  }
  EXPECT_EQ(LogLinesOf(result.err), log);
}

// Code page 437 letters in a closing line are shown as themselves where the locale's text is
// UTF-8, and as "?" elsewhere; a control byte is "?" everywhere.
TEST(EndingLog, LettersAreShownAsTheLocaleHasThem) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "Windows asks its console, not the locale";
  struct Case {
    const char* lc_all;  // nullptr for unset
    const char* lang;
    const char* shown;  // how "NEWS", A with diaeresis and ESC are shown
  };
  // LC_ALL wins over LANG unless it is unset or empty, so "C" hides a UTF-8 LANG while "" lets
  // de_DE.utf8 through. The encoding counts as UTF-8 in either spelling and with a modifier such
  // as @euro after it. Byte 8E is A with diaeresis in code page 437 and C3 84 in UTF-8; ESC
  // becomes "?" in every row.
  const Case cases[] = {
      {"C.UTF-8", nullptr, "NEWS\xC3\x84?"},          {"", "de_DE.utf8", "NEWS\xC3\x84?"},
      {nullptr, "en_GB.UTF-8@euro", "NEWS\xC3\x84?"}, {"C", "C.UTF-8", "NEWS??"},
      {nullptr, "de_DE.ISO-8859-1", "NEWS??"},        {nullptr, nullptr, "NEWS??"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    TempBoard board;
    WriteFile("LKUSERS.DAT", MemberFileBytes(Members()));
    // The directory is deliberately missing, so the run ends with error 3 and a line that repeats
    // the name, which is how the odd bytes get into the log.
    WriteFile("LKEEP.CFG", Config(6, "NEWS\x8E\x1B"));
    const char* saved_lang = std::getenv("LANG");
    // The value is copied because the setenv and unsetenv calls below may invalidate the pointer
    // from getenv. After them `saved_lang` is used only to tell whether LANG was set at all.
    const std::string lang = saved_lang != nullptr ? saved_lang : "";
    c.lc_all != nullptr ? setenv("LC_ALL", c.lc_all, 1) : unsetenv("LC_ALL");
    c.lang != nullptr ? setenv("LANG", c.lang, 1) : unsetenv("LANG");
    // LC_CTYPE ranks between LC_ALL and LANG. One inherited from the tester's shell would override
    // the LANG of a case that leaves LC_ALL unset or empty.
    unsetenv("LC_CTYPE");
    const ProcessResult result = RunAt({});
    // The environment belongs to the whole test process, so it is reset right after the run,
    // before any check. LC_ALL goes to "C" whatever it held before, while LANG gets its saved
    // value back.
    setenv("LC_ALL", "C", 1);
    saved_lang != nullptr ? setenv("LANG", lang.c_str(), 1) : unsetenv("LANG");
    EXPECT_EQ(result.exit_status, 3);
    const std::string dir = std::string(c.shown);
    EXPECT_EQ(LogLinesOf(result.err),
              "lapsekeeper: runtime error 3 (path not found) creating the run report " + dir +
                  "\\SUBSLOG.CLR: there is no directory " + dir + " in " + board.path +
                  "; make it, or mend line 6 of LKEEP.CFG, which names it\n");
  }
}

// In the failing cases the exit status is also the error number in the first line. Failures to
// open the member or settings file read "stopped: error"; later ones read "runtime error". The
// name with byte 9B is split into two literals because a hex escape takes in every hex digit that
// follows and would swallow the "2". The 5 GiB length, rounded down to whole records, gives
// 17,043,521, which corresponds to records of 315 bytes.
INSTANTIATE_TEST_SUITE_P(
    Endings, EndingLogTest,
    ::testing::Values(
        EndingCase{"Completed", true, StandardConfig(), 0, "", "", 0,
                   "lapsekeeper: 2026-12-22 10:00:50 completed: 4 records, 1 granted, 1 lapsed, "
                   "1 warned, 15 s\n"},
        EndingCase{
            "CompletedWithAPartRecord", true, StandardConfig(), 100, "", "", 0,
            "lapsekeeper: 2026-12-22 10:00:50 completed: 4 records, 1 granted, 1 lapsed, "
            "1 warned, 15 s\n"
            "lapsekeeper: LKUSERS.DAT ends with a part-record of 100 bytes, left as it is\n"},
        EndingCase{"MemberFileMissing", false, StandardConfig(), 0, "", "", 2,
                   "lapsekeeper: stopped: error 2 (file not found) opening the member file "
                   "LKUSERS.DAT in {cwd}\n"},
        EndingCase{"MemberFileReadOnly", true, StandardConfig(), 0, "LKUSERS.DAT", "", 5,
                   "lapsekeeper: stopped: error 5 (access denied) opening the member file "
                   "LKUSERS.DAT in {cwd}: LKUSERS.DAT {read-only}\n"},
        EndingCase{"MemberFileLockedByAnother", true, StandardConfig(), 0, "",
                   "lock:member:1:EAGAIN", 5,
                   "lapsekeeper: stopped: error 5 (access denied) opening the member file "
                   "LKUSERS.DAT in {cwd}: LKUSERS.DAT is in use by another run or member file "
                   "change; run again once that has ended\n"},
        EndingCase{"MemberFileCannotBeLocked", true, StandardConfig(), 0, "",
                   "lock:member:1:ENOLCK", 162,
                   "lapsekeeper: stopped: error 162 (general failure) opening the member file "
                   "LKUSERS.DAT in {cwd}\n"},
        EndingCase{"MemberFileIsADirectory", false, StandardConfig(), 0, "LKUSERS.DAT/", "", 5,
                   "lapsekeeper: stopped: error 5 (access denied) opening the member file "
                   "LKUSERS.DAT in {cwd}: LKUSERS.DAT is a directory\n"},
        EndingCase{"SettingsFileIsADirectory", true, "", 0, "LKEEP.CFG/", "", 5,
                   "lapsekeeper: stopped: error 5 (access denied) opening the settings file "
                   "LKEEP.CFG in {cwd}: LKEEP.CFG is a directory\n"},
        EndingCase{"MalformedNumber", true, Config(3, "7x"), 0, "", "", 106,
                   "lapsekeeper: runtime error 106 (invalid numeric format) reading line 3 of the "
                   "settings file LKEEP.CFG: line 3 holds \"7x\" where WarnDays should be: a "
                   "whole number, such as 7, -3 or $1F\n"},
        EndingCase{"SettingsEndTooSoon", true, ConfigText({"10", "20 30", "7"}), 0, "", "", 100,
                   "lapsekeeper: runtime error 100 (disk read error) reading line 4 of the "
                   "settings file LKEEP.CFG: the settings end before line 4\n"},
        EndingCase{"SettingsEndInsideALine", true, ConfigText({"10", "20 30", "7", "33 36"}), 0, "",
                   "", 100,
                   "lapsekeeper: runtime error 100 (disk read error) reading line 4 of the "
                   "settings file LKEEP.CFG: the settings end before line 4 has all its numbers\n"},
        EndingCase{"SettingsSavedWithAByteOrderMark", true, "\xEF\xBB\xBF" + StandardConfig(), 0,
                   "", "", 106,
                   "lapsekeeper: runtime error 106 (invalid numeric format) reading line 1 of the "
                   "settings file LKEEP.CFG: LKEEP.CFG starts with a UTF-8 byte-order mark: save "
                   "it without one\n"},
        EndingCase{"MissingOutputDirWithAnEscapeInItsName", true, Config(6, "NO\x1B[2JDIR"), 0, "",
                   "", 3,
                   "lapsekeeper: runtime error 3 (path not found) creating the run report "
                   "NO?[2JDIR\\SUBSLOG.CLR: there is no directory NO?[2JDIR in {cwd}; make it, or "
                   "mend line 6 of LKEEP.CFG, which names it\n"},
        EndingCase{"MissingOutputDirWithAC1ControlInItsName", true,
                   Config(6,
                          "NO\x9B"
                          "2JDIR"),
                   0, "", "", 3,
                   "lapsekeeper: runtime error 3 (path not found) creating the run report "
                   "NO?2JDIR\\SUBSLOG.CLR: there is no directory NO?2JDIR in {cwd}; make it, or "
                   "mend line 6 of LKEEP.CFG, which names it\n"},
        // The first directory on the way that is missing is named; one from the root is named
        // from there.
        EndingCase{"MissingDirectoryInTheOutputDir", true, Config(6, "news\\DAILY"), 0, "NEWS/", "",
                   3,
                   "lapsekeeper: runtime error 3 (path not found) creating the run report "
                   "news\\DAILY\\SUBSLOG.CLR: there is no directory news\\DAILY in {cwd}; make it, "
                   "or mend line 6 of LKEEP.CFG, which names it\n"},
        EndingCase{"MissingOutputDirFromTheRoot", true, Config(6, "\\NO-SUCH-BOARD\\NEWS"), 0, "",
                   "", 3,
                   "lapsekeeper: runtime error 3 (path not found) creating the run report "
                   "\\NO-SUCH-BOARD\\NEWS\\SUBSLOG.CLR: there is no directory \\NO-SUCH-BOARD; "
                   "make it, or mend line 6 of LKEEP.CFG, which names it\n"},
        EndingCase{"ReportOnAWriteProtectedDisk", true, StandardConfig(), 0, "",
                   "create:report:1:EROFS", 150,
                   "lapsekeeper: runtime error 150 (disk is write-protected) creating the run "
                   "report .\\SUBSLOG.CLR\n"},
        EndingCase{"TooManyRecords", true, StandardConfig(), 0, "", "", 201,
                   "lapsekeeper: runtime error 201 (range check error) counting the records of "
                   "the member file LKUSERS.DAT: LKUSERS.DAT holds 32,768 records, more than the "
                   "32,767 a run can count\n",
                   32768},
        // 5 GiB, sparse: counted in 64 bits, not cut to what 32 bits hold.
        EndingCase{"FiveGibibytesOfRecords", true, StandardConfig(), 0, "", "", 201,
                   "lapsekeeper: runtime error 201 (range check error) counting the records of "
                   "the member file LKUSERS.DAT: LKUSERS.DAT holds 17,043,521 records, more than "
                   "the 32,767 a run can count\n",
                   (size_t{5} << 30) / input::kRecordSize},
        EndingCase{"LengthFault", true, StandardConfig(), 0, "", "size:member:1:EIO", 162,
                   "lapsekeeper: runtime error 162 (general failure) taking the length of the "
                   "member file LKUSERS.DAT\n"},
        // The second read: the first looks at the file's head before the report is made.
        EndingCase{"ReadFaultWithAPartRecord", true, StandardConfig(), 7, "", "read:member:2:EIO",
                   161,
                   "lapsekeeper: runtime error 161 (device read fault) reading record 1 of the "
                   "member file LKUSERS.DAT\n"
                   "lapsekeeper: LKUSERS.DAT ends with a part-record of 7 bytes, left as it is\n"},
        EndingCase{"DiskFullOnWriteBack", true, StandardConfig(), 0, "", "write:member:2:ENOSPC",
                   101,
                   "lapsekeeper: runtime error 101 (disk write error) writing back record 2 of "
                   "the member file LKUSERS.DAT: the disk is full\n"},
        EndingCase{"ReadOnlyExpiredNotice", true, StandardConfig(), 0, "2.clr", "", 5,
                   "lapsekeeper: runtime error 5 (access denied) creating the expired notice "
                   ".\\2.CLR: .\\2.CLR {read-only}\n"},
        EndingCase{"DirectoryOfAWarningNoticesName", true, StandardConfig(), 0, "3.BBS/", "", 5,
                   "lapsekeeper: runtime error 5 (access denied) creating the warning notice "
                   ".\\3.BBS: .\\3.BBS is a directory\n"},
        EndingCase{"FullDiskClosingANotice", true, StandardConfig(), 0, "", "write:notice:1:ENOSPC",
                   101,
                   "lapsekeeper: runtime error 101 (disk write error) closing the expired notice "
                   ".\\2.CLR: the disk is full\n"},
        EndingCase{"FullDiskClosingANoticesBbsFile", true, StandardConfig(), 0, "",
                   "write:notice:2:ENOSPC", 101,
                   "lapsekeeper: runtime error 101 (disk write error) closing the expired notice "
                   ".\\2.BBS: the disk is full\n"},
        EndingCase{"FullDiskAtTheReportsFirstLine", true, StandardConfig(), 0, "",
                   "write:report:1:ENOSPC", 101,
                   "lapsekeeper: runtime error 101 (disk write error) writing a free grant line of "
                   "the run report .\\SUBSLOG.CLR: the disk is full\n"},
        EndingCase{"ReportCloseFails", true, StandardConfig(), 0, "", "close:report:1:EIO", 160,
                   "lapsekeeper: runtime error 160 (device write fault) closing the run report "
                   ".\\SUBSLOG.CLR\n"},
        EndingCase{"MemberFileCloseFails", true, StandardConfig(), 0, "", "close:member:1:EIO", 160,
                   "lapsekeeper: runtime error 160 (device write fault) closing the member file "
                   "LKUSERS.DAT\n"}),
    [](const ::testing::TestParamInfo<EndingCase>& c) { return std::string(c.param.name); });

// The count in the message is checked against the file itself, since how many records are done
// when the signal arrives is not fixed. The 30,000 records stay under the 32,767 a run can count.
TEST(EndingLog, CtrlBreakSaysHowManyRecordsWereWrittenBack) {
  TempBoard board;
  // Every record lapses, so a record written back differs from what it was.
  const std::vector<input::MemberRecord> records(30000,
                                                 MakeMember("M", 50, PackedDate(2026, 1, 1)));
  const Bytes before = MemberFileBytes(records);
  WriteFile("LKUSERS.DAT", before);
  WriteFile("LKEEP.CFG", StandardConfig());
  // The signal comes while the run waits in its loop.
  const testing_support::PausedRun run =
      testing_support::StartPausedInLoop(kVariant, kClock, board.path);
  // This is an EXPECT so that the test goes on to signal, release and wait for the child even when
  // the loop did not start. Returning here would leave the process behind.
  EXPECT_TRUE(run.under_way) << "the loop did not get under way";
  // The signal goes out before the pause file is removed. The other way round, the released run
  // could finish its records before the signal reached it.
  kill(run.pid, SIGINT);
  std::remove(run.pause.c_str());
  // Waiting comes before the files are read, because until the process has ended both the member
  // file and stderr.txt may still change.
  ASSERT_EQ(testing_support::WaitProcess(run.pid), 255) << ReadFile("stderr.txt");

  const Bytes members = ReadFile("LKUSERS.DAT");
  const size_t size = before.size() / records.size();
  size_t written_back = 0;
  // Each record differs from its old bytes once its lapse is written back, so the first unchanged
  // record marks where the run stopped, and its index is the number written.
  while (written_back < records.size() &&
         members.compare(written_back * size, size, before, written_back * size, size) != 0) {
    ++written_back;
  }
  // The loop above stops at the first unchanged record and would miss a changed one further on.
  // Comparing the whole remainder rules that out.
  EXPECT_EQ(members.substr(written_back * size), before.substr(written_back * size))
      << "records are written back in file order";
  ASSERT_LT(written_back, records.size()) << "the run was cut short";
  // The message uses the singular for exactly one, so 0 gives "0 records", 1 gives "1 record" and
  // 2 gives "2 records".
  const std::string count =
      std::to_string(written_back) + (written_back == 1 ? " record" : " records");
  EXPECT_EQ(LogLinesOf(ReadFile("stderr.txt")),
            "lapsekeeper: interrupted by Ctrl-Break, " + count + " written back\n");
}

}  // namespace
