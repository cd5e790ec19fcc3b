// SPDX-License-Identifier: MIT
// The preview run as a process: it names the same events and totals that a real run on the same
// board and date makes, and leaves every file of the board exactly as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/process.h"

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

// Today is 22 December 2026. Grants (one lapsed at once is not possible with 30 days), lapses
// with the block cleared, warnings, an exempt member, one already lapsed and a part-record.
void WriteEveryRuleBoard() {
  WriteFile("LKUSERS.DAT",
            MemberFileBytes({
                MakeMember("Alice Archer", 20, 0),                          // granted
                MakeMember("Bob Baker", 50, PackedDate(2026, 12, 19)),      // lapsed
                MakeMember("Carol Carter", 50, PackedDate(2026, 12, 25)),   // warned, 3 days
                MakeMember("The Sysop", 255, PackedDate(2026, 12, 1)),      // exempt
                MakeMember("Frank Fisher", 5, PackedDate(2026, 12, 22)),    // raised to 10
                MakeMember("Dave Dawson", 50, PackedDate(2027, 6, 1)),      // far ahead
                MakeMember("Eve Evans", 10, PackedDate(2026, 1, 1)),        // lapsed already
                MakeMember("Grace Green", 20, 0),                           // granted
                MakeMember("Heidi Hall", 50, PackedDate(2026, 12, 22, 1)),  // warned, 0 days
                MakeMember("Ivan Irwin", 50, PackedDate(2026, 12, 23)),     // warned, 1 day
                MakeMember("Judy Jones", 100, PackedDate(2026, 11, 1)),     // exempt, past end
            }) + "tail");
  WriteFile("LKEEP.CFG", StandardConfig());
}

ProcessResult Preview() {
  return RunProcess(kVariant, {"--date=2026-12-22", "--times=02:00:00", "--dry-run"});
}

// The event lines of a preview's output, in order.
std::vector<std::string> Events(const std::string& out) {
  std::vector<std::string> events;
  size_t start = 0;
  for (size_t end = out.find('\n'); end != std::string::npos; end = out.find('\n', start)) {
    std::string line = out.substr(start, end - start);
    if (line.rfind("record ", 0) == 0) events.push_back(line);
    start = end + 1;
  }
  return events;
}

// The events a real run made, read back from what it wrote: the report's grant and lapse lines
// give the names, the notices the records lapsed and warned.
std::vector<std::string> EventsOfARun(const std::vector<std::string>& names) {
  std::vector<std::string> events;
  const Bytes report = ReadFile("SUBSLOG.CLR");
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string number = std::to_string(i + 1);
    const std::string who = "record " + number + " " + names[i];
    const std::string shown = (names[i] + "...............").substr(0, 16);
    if (report.find(shown + "\x1b[0;37m was given a ") != std::string::npos) {
      events.push_back(who + ": granted");
    }
    if (!testing_support::FileExists(number + ".BBS")) continue;
    const Bytes notice = ReadFile(number + ".BBS");
    events.push_back(who +
                     (notice.find("EXPIRED!") != std::string::npos ? ": lapsed" : ": warned"));
  }
  return events;
}

// The preview's events without their details (the date, the level, the days).
std::vector<std::string> Kinds(const std::vector<std::string>& events) {
  std::vector<std::string> kinds;
  for (const std::string& event : events) kinds.push_back(event.substr(0, event.find(',')));
  return kinds;
}

TEST(PreviewEndToEnd, NamesWhatARunDoesAndWritesNothing) {
  TempBoard board;
  WriteEveryRuleBoard();
  const auto before = FilesUnder();

  const ProcessResult preview = Preview();
  ASSERT_EQ(preview.exit_status, 0) << preview.out << preview.err;
  EXPECT_EQ(preview.err,
            "lapsekeeper: LKUSERS.DAT ends with a part-record of 4 bytes, left as it is\n")
      << "no screen is drawn; the part-record is told as a run tells it";
  EXPECT_EQ(FilesUnder(), before);
  EXPECT_EQ(Events(preview.out), (std::vector<std::string>{
                                     "record 1 Alice Archer: granted, ends 2027-01-21",
                                     "record 2 Bob Baker: lapsed, level 50 -> 10",
                                     "record 3 Carol Carter: warned, 3 days left",
                                     "record 5 Frank Fisher: lapsed, level 5 -> 10 (raised)",
                                     "record 8 Grace Green: granted, ends 2027-01-21",
                                     "record 9 Heidi Hall: warned, 0 days left",
                                     "record 10 Ivan Irwin: warned, 1 day left",
                                 }));
  EXPECT_NE(preview.out.find("  lapsed level      10\n"), std::string::npos) << preview.out;
  EXPECT_NE(preview.out.find("  output directory  \".\\\"\n"), std::string::npos);

  // The real run on the same board and date.
  const ProcessResult run = RunProcess(kVariant, {"--date=2026-12-22", "--times=02:00:00"});
  ASSERT_EQ(run.exit_status, 0) << run.out;
  const std::vector<std::string> names = {
      "Alice Archer", "Bob Baker",   "Carol Carter", "The Sysop",  "Frank Fisher", "Dave Dawson",
      "Eve Evans",    "Grace Green", "Heidi Hall",   "Ivan Irwin", "Judy Jones"};
  EXPECT_EQ(Kinds(Events(preview.out)), EventsOfARun(names));
  const Bytes report = ReadFile("SUBSLOG.CLR");
  EXPECT_NE(report.find("given: 2       Total Expired Subscriptions: 2\r\n"), std::string::npos);
  EXPECT_NE(report.find("Users Processed: 11\r\n"), std::string::npos);
  EXPECT_NE(preview.out.find("a run would give 2 free subscriptions, lapse 2, warn 3, of 11 users"),
            std::string::npos)
      << preview.out;
}

// The totals speak of one as one, and count as every closing line counts.
TEST(PreviewEndToEnd, TotalsSayOneOfEachInTheSingular) {
  struct Case {
    std::vector<input::MemberRecord> members;
    const char* records_line;
    const char* totals;
  };
  const Case cases[] = {
      {{MakeMember("Alice Archer", 20, 0)},
       "today 2026-12-22, 1 record:\n",
       "a run would give 1 free subscription, lapse 0, warn 0, of 1 user; nothing was written\n"},
      {{MakeMember("Alice Archer", 20, 0), MakeMember("Bob Baker", 50, PackedDate(2026, 12, 19))},
       "today 2026-12-22, 2 records:\n",
       "a run would give 1 free subscription, lapse 1, warn 0, of 2 users; nothing was written\n"},
      {{MakeMember("Alice Archer", 20, 0), MakeMember("Grace Green", 20, 0)},
       "today 2026-12-22, 2 records:\n",
       "a run would give 2 free subscriptions, lapse 0, warn 0, of 2 users; nothing was written\n"},
      {{},
       "today 2026-12-22, 0 records:\n",
       "a run would give 0 free subscriptions, lapse 0, warn 0, of 0 users; nothing was written\n"},
  };
  for (const Case& c : cases) {
    TempBoard board;
    WriteFile("LKUSERS.DAT", MemberFileBytes(c.members));
    WriteFile("LKEEP.CFG", StandardConfig());
    const ProcessResult preview = Preview();
    ASSERT_EQ(preview.exit_status, 0) << preview.err;
    EXPECT_NE(preview.out.find(c.records_line), std::string::npos) << preview.out;
    EXPECT_NE(preview.out.find(c.totals), std::string::npos) << preview.out;
  }
}

// A board on which a run ends early, and how.
struct EarlyEnd {
  const char* name;
  bool member_file;
  Bytes settings;        // "" for no settings file
  const char* obstacle;  // in the board before the run: a read-only file, a directory (ending in
                         // "/"), a link to the report (starting with ">"), a writable file, last
                         // night's (starting with "+"); or ""
  size_t records;        // the member file's length in records, when more than the board holds
  int exit_status;
  std::vector<std::string> options = {};  // given to the run and the preview alike
};
void PrintTo(const EarlyEnd& c, std::ostream* out) { *out << c.name; }

// The standard settings with the output directory and the report name given.
Bytes ConfigWithReport(const std::string& output_dir, const std::string& report_name) {
  std::vector<std::string> lines = testing_support::StandardConfigLines();
  lines.at(5) = output_dir;
  lines.at(6) = report_name;
  return testing_support::ConfigText(lines);
}

// Record 2 of the every-rule board lapses (its notices are 2.CLR and 2.BBS), record 3 is warned.
void MakeBoard(const EarlyEnd& c) {
  if (c.member_file) {
    WriteEveryRuleBoard();
    if (c.records != 0) std::filesystem::resize_file("LKUSERS.DAT", c.records * 315);
  }
  if (c.settings.empty()) {
    std::filesystem::remove("LKEEP.CFG");
  } else {
    WriteFile("LKEEP.CFG", c.settings);
  }
  const std::string obstacle = c.obstacle;
  if (obstacle.rfind("+", 0) == 0) {
    WriteFile(obstacle.substr(1), "last night's");
  } else if (obstacle.rfind(">", 0) == 0) {
    WriteFile("SUBSLOG.CLR", "last night's report");
    std::filesystem::create_symlink("SUBSLOG.CLR", obstacle.substr(1));
  } else if (!obstacle.empty() && obstacle.back() == '/') {
    std::filesystem::create_directory(obstacle);
  } else if (!obstacle.empty()) {
    WriteFile(obstacle, "old");
    chmod(obstacle.c_str(), 0444);
  }
}

// The closing lines without the board directory a stop names, which differs between two boards
// (under wine, the program names it on the drive that maps the root), and with "{board}" for the
// board directory `board` where a line names a file by its path from the root.
Bytes WithoutDirectory(Bytes lines, const std::string& board) {
  for (size_t at = lines.find(board + "/"); at != Bytes::npos; at = lines.find(board + "/", at)) {
    lines.replace(at, board.size(), "{board}");
  }
  const std::string in = testing_support::kUnderWine ? " in Z:\\" : " in /";
  const size_t at = lines.find(in);
  if (at != Bytes::npos) lines.erase(at, lines.find_first_of(":\n", at + in.size()) - at);
  return lines;
}

class PreviewEndsAsTheRun : public ::testing::TestWithParam<EarlyEnd> {};

TEST_P(PreviewEndsAsTheRun, WithTheRunsStatusReportAndLineAndNothingWritten) {
  const EarlyEnd& c = GetParam();
  ProcessResult preview, run;
  std::string preview_board, run_board;
  {
    TempBoard board;
    preview_board = board.path;
    MakeBoard(c);
    const auto before = FilesUnder();
    std::vector<std::string> args = {"--date=2026-12-22", "--times=02:00:00", "--dry-run"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    preview = RunProcess(kVariant, args);
    EXPECT_EQ(FilesUnder(), before) << "the preview wrote nothing";
  }
  {
    TempBoard board;
    run_board = board.path;
    MakeBoard(c);
    std::vector<std::string> args = {"--date=2026-12-22", "--times=02:00:00"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    run = RunProcess(kVariant, args);
  }
  EXPECT_EQ(run.exit_status, c.exit_status) << run.err;
  EXPECT_EQ(preview.exit_status, run.exit_status) << preview.err;
  // The run-time error report ends the preview's output as it is the whole of the run's.
  ASSERT_LE(run.out.size(), preview.out.size()) << preview.out;
  EXPECT_EQ(preview.out.substr(preview.out.size() - run.out.size()), run.out) << preview.out;
  EXPECT_EQ(WithoutDirectory(LogLinesOf(preview.err), preview_board),
            WithoutDirectory(testing_support::AsPreviewLines(LogLinesOf(run.err)), run_board));
  if (run.out.empty()) {
    EXPECT_EQ(testing_support::ScreenOf(preview.err), testing_support::ScreenOf(run.err))
        << "the stop's message, which the run shows on its screen";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Boards, PreviewEndsAsTheRun,
    ::testing::Values(
        EarlyEnd{"NoMemberFile", false, StandardConfig(), "", 0, 2},
        EarlyEnd{"NoSettingsFile", true, "", "", 0, 2},
        EarlyEnd{"ReadOnlyMemberFile", true, StandardConfig(), "LKUSERS.DAT", 0, 5},
        EarlyEnd{"MalformedNumber", true, "10\r\n20 x30\r\n", "", 0, 106},
        EarlyEnd{"SettingsEndEarly", true, "10\r\n20 30\r\n7\r\n", "", 0, 100},
        EarlyEnd{"TooManyRecords", true, StandardConfig(), "", 32768, 201},
        EarlyEnd{"MissingOutputDir", true, testing_support::StandardConfigWith(6, "NEWS"), "", 0,
                 3},
        EarlyEnd{"ReadOnlyReport", true, StandardConfig(), "SUBSLOG.CLR", 0, 5},
        EarlyEnd{"ReadOnlyNotice", true, StandardConfig(), "2.CLR", 0, 5},
        EarlyEnd{"DirectoryOfANoticesName", true, StandardConfig(), "3.BBS/", 0, 5},
        EarlyEnd{"LinkInANoticesPlace", true, StandardConfig(), ">2.BBS", 0, 5},
        EarlyEnd{"ReportNameOfARecordsNumber", true, testing_support::StandardConfigWith(7, "2"),
                 "", 0, 5},
        // Last night's report is there: the notice reaches it open, not made new.
        EarlyEnd{"ReportNameOfARecordsNumberSecondNight", true,
                 testing_support::StandardConfigWith(7, "2"), "+2.CLR", 0, 5},
        // The report by another spelling of the notices' directory: NEWS\..\NEWS\2.CLR.
        EarlyEnd{"ReportReachedByAnotherSpelling", true, ConfigWithReport("NEWS\\", "..\\NEWS\\2"),
                 "NEWS/", 0, 5},
        // The guard refuses before anything is created, also in the preview.
        EarlyEnd{"GuardRefusesBeforeAReadOnlyNotice",
                 true,
                 StandardConfig(),
                 "2.CLR",
                 0,
                 65,
                 {"--max-lapses", "1"}}),
    [](const ::testing::TestParamInfo<EarlyEnd>& p) { return std::string(p.param.name); });

TEST(PreviewEndToEnd, LapseShowsTheLevelItGivesAndWhetherItRaisesIt) {
  TempBoard board;
  // Level 0 is exempt here: a banned member below the lapsed level stays as they are.
  WriteFile("LKEEP.CFG", testing_support::StandardConfigWith(5, "255 250 100 99 0"));
  WriteFile("LKUSERS.DAT", MemberFileBytes({
                               MakeMember("Banned Exempt", 0, PackedDate(2026, 12, 1)),
                               MakeMember("Low Member", 5, PackedDate(2026, 12, 1)),
                               MakeMember("High Member", 60, PackedDate(2026, 12, 1)),
                               MakeMember("At The Level", 10, PackedDate(2026, 12, 1)),
                           }));
  const ProcessResult preview = Preview();
  ASSERT_EQ(preview.exit_status, 0) << preview.err;
  EXPECT_EQ(Events(preview.out), (std::vector<std::string>{
                                     "record 2 Low Member: lapsed, level 5 -> 10 (raised)",
                                     "record 3 High Member: lapsed, level 60 -> 10",
                                 }));
}

// An output directory that sends the report and the notices out of the board directory is
// named with a warning just below it, the root of the file system above all (a blank line 6).
TEST(PreviewEndToEnd, AnOutputDirectoryOutsideTheBoardIsWarnedOf) {
  const std::string kRoot =
      "  warning: the output directory is the root of the file system: the report and the "
      "notices would be written there; mend line 6 of LKEEP.CFG (a blank line 6 names the "
      "root)\n";
  const auto outside = [](const std::string& shown) {
    return "  warning: the output directory \"" + shown +
           "\" is outside the board directory: the report and the notices would be written "
           "there; mend line 6 of LKEEP.CFG unless that is meant\n";
  };
  const struct {
    const char* line6;
    std::string warning;
  } cases[] = {
      {"", kRoot},
      {"\\", kRoot},
      {"/", kRoot},
      {"C:\\", kRoot},
      {"..\\NEWS", outside("..\\NEWS\\")},
      {"NEWS\\..\\..\\X", outside("NEWS\\..\\..\\X\\")},
      {"\\srv\\news", outside("\\srv\\news\\")},
      {"D:NEWS", outside("D:NEWS\\")},
      {"NEWS", ""},
      {".\\NEWS\\..\\OUT", ""},
      {".", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line6);
    TempBoard board;
    WriteFile("LKEEP.CFG", testing_support::StandardConfigWith(6, c.line6));
    WriteFile("LKUSERS.DAT", MemberFileBytes({MakeMember("Una", 60, PackedDate(2027, 9, 1))}));
    const ProcessResult preview = Preview();
    const size_t line = preview.out.find("  output directory ");
    ASSERT_NE(line, std::string::npos) << preview.out;
    const size_t next = preview.out.find('\n', line) + 1;
    const size_t after = preview.out.find("  report name ", next);
    EXPECT_EQ(preview.out.substr(next, after - next), c.warning);
  }
}

}  // namespace

namespace {

// Runs the preview with standard output on `out`, a descriptor the test made, and waits.
ProcessResult PreviewInto(int out) {
  int err_pipe[2];
  if (pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    testing_support::ExecWithStreams(kVariant,
                                     {"--date=2026-12-22", "--times=02:00:00", "--dry-run"},
                                     open("/dev/null", O_RDONLY), out, err_pipe[1]);
  }
  close(err_pipe[1]);
  ProcessResult result;
  testing_support::ReadToEnds(open("/dev/null", O_RDONLY), err_pipe[0], &result);
  result.exit_status = testing_support::WaitProcess(pid);
  return result;
}

// The preview is all the preview makes: a standard output that takes nothing fails it.
TEST(PreviewEndToEnd, StandardOutputThatCannotBeWrittenFailsThePreview) {
  if (testing_support::kUnderWine) GTEST_SKIP() << "wine's own standard streams stand between";
  struct Case {
    const char* name;
    const char* line;
  };
  const Case kCases[] = {
      {"/dev/full",
       "lapsekeeper: error 101 (disk write error) writing the preview to standard output\n"},
      {"a closed pipe",
       "lapsekeeper: error 162 (general failure) writing the preview to standard output\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempBoard board;
    WriteEveryRuleBoard();
    const auto before = FilesUnder();
    int out = -1;
    if (std::string(c.name) == "/dev/full") {
      out = open("/dev/full", O_WRONLY);
    } else {
      int ends[2];
      ASSERT_EQ(pipe(ends), 0);
      close(ends[0]);
      out = ends[1];
    }
    const ProcessResult result = PreviewInto(out);
    close(out);
    EXPECT_EQ(result.exit_status, 74);
    EXPECT_EQ(result.err, c.line);
    EXPECT_EQ(FilesUnder(), before);
  }
}

}  // namespace
