// lkusers run as a process on a board in a temporary directory: the table and the CSV byte for
// byte, the import and its round trip through an export, and every refusal with its status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/board.h"
#include "support/process.h"

namespace {

using testing_support::Bytes;
using testing_support::FileExists;
using testing_support::ListDir;
using testing_support::MakeMember;
using testing_support::MemberFileBytes;
using testing_support::PackedDate;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::TempBoard;
using testing_support::WriteFile;

const std::string kTool = LKUSERS_PROGRAM;
const std::string kVariant = LKUSERS_VARIANT;

ProcessResult RunToday(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"--date=2026-12-22"};
  all.insert(all.end(), args.begin(), args.end());
  return RunProcess(kVariant, all);
}

// Six members: no end date, CP437 letters and box drawing, a comma and quotes with an end time,
// a terminal control sequence with bell, NUL and DEL and a date of month 0 and day 0, every date
// and time bit set, and a time word without a date word.
Bytes FixtureMembers() {
  return MemberFileBytes({
      MakeMember("Anna Smith", 20, 0),
      MakeMember("Ren\x82"
                 "e \xC9\xCD\xBB",
                 50, PackedDate(2027, 1, 5)),
      MakeMember("Smith, \"Bo\"", -1, PackedDate(2026, 12, 19, 12 * 2048 + 30 * 32 + 5)),
      MakeMember(std::string("\x1B[2J\x07\0x\x7F", 8), 255, PackedDate(2026, 0, 0)),
      MakeMember("Max Damage", 90, 0xFFFF'FFFFu),
      MakeMember("Time Only", 10, 0x0000'0800u),
  });
}

const char kFixtureTable[] =
    "#  Name         Level  Ends        Time      Days left\n"
    "1  Anna Smith      20  none\n"
    "2  Ren\u00E9e \u2554\u2550\u2557       50  2027-01-05  00:00:00         18\n"
    "3  Smith, \"Bo\"     -1  2026-12-19  12:30:10         -3\n"
    "4  \u2190[2J\u2022\u2400x\u2302       255  2026-00-00  00:00:00       -382\n"
    "5  Max Damage      90  2107-15-31  31:63:62      29664\n"
    "6  Time Only       10  1980-00-00  01:00:00     -17172\n";

const char kFixtureCsv[] =
    "record,name,level,end,time,days_left\r\n"
    "1,Anna Smith,20,,,\r\n"
    "2,Ren\u00E9e \u2554\u2550\u2557,50,2027-01-05,00:00:00,18\r\n"
    "3,\"Smith, \"\"Bo\"\"\",-1,2026-12-19,12:30:10,-3\r\n"
    "4,\u2190[2J\u2022\u2400x\u2302,255,2026-00-00,00:00:00,-382\r\n"
    "5,Max Damage,90,2107-15-31,31:63:62,29664\r\n"
    "6,Time Only,10,1980-00-00,01:00:00,-17172\r\n";

TEST(LkusersEndToEnd, ListsEveryWholeRecordAsATableAndAsCsv) {
  TempBoard board;
  // A partial record at the end, and a lower-case name the default finds.
  const Bytes members = FixtureMembers() + Bytes(100, '\x55');
  WriteFile("lkusers.dat", members);
  ASSERT_EQ(chmod("lkusers.dat", 0444), 0);  // read, never opened for writing
  const std::string partial =
      "lkusers: LKUSERS.DAT: the last 100 bytes are a partial record, not shown\n";

  ProcessResult table = RunToday({});
  EXPECT_EQ(table.exit_status, 0) << table.err;
  EXPECT_EQ(table.out, kFixtureTable);
  EXPECT_EQ(table.err, partial);

  ProcessResult csv = RunToday({"--csv"});
  EXPECT_EQ(csv.exit_status, 0) << csv.err;
  EXPECT_EQ(csv.out, kFixtureCsv);
  EXPECT_EQ(csv.err, partial);

  ProcessResult named = RunToday({"--csv", "--", "./LKUSERS.dat"});
  EXPECT_EQ(named.exit_status, 0) << named.err;
  EXPECT_EQ(named.out, kFixtureCsv);

  EXPECT_EQ(ReadFile("lkusers.dat"), members);
  EXPECT_EQ(ListDir(), std::vector<std::string>{"lkusers.dat"});
}

TEST(LkusersEndToEnd, AnEmptyMemberFileIsAnEmptyList) {
  TempBoard board;
  WriteFile("LKUSERS.DAT", "");
  ProcessResult result = RunToday({"--csv"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, "record,name,level,end,time,days_left\r\n");
  EXPECT_EQ(result.err, "");
}

TEST(LkusersEndToEnd, ImportRoundTripsAnExport) {
  TempBoard board;
  // Every name that the fixture shows, with dates the import accepts.
  WriteFile("LKUSERS.DAT",
            MemberFileBytes({
                MakeMember("Anna Smith", 20, 0),
                MakeMember("Ren\x82"
                           "e \xC9\xCD\xBB",
                           50, PackedDate(2027, 1, 5)),
                MakeMember("Smith, \"Bo\"", -1, PackedDate(2026, 12, 19)),
                MakeMember(std::string("\x1B[2J\x07\0x\x7F\r\n", 10), 255, PackedDate(2024, 2, 29)),
                MakeMember("", -32768, PackedDate(2107, 12, 31)),
            }));
  ProcessResult exported = RunToday({"--csv"});
  ASSERT_EQ(exported.exit_status, 0) << exported.err;
  WriteFile("export.csv", exported.out);

  ProcessResult imported = RunToday({"--import", "export.csv", "sub.dat"});
  ASSERT_EQ(imported.exit_status, 0) << imported.err;
  EXPECT_EQ(imported.out, "");
  EXPECT_EQ(imported.err, "");
  ProcessResult again = RunToday({"--csv", "sub.dat"});
  EXPECT_EQ(again.out, exported.out);

  // Name, level and end date, and nothing else: every other byte is 0.
  const Bytes made = ReadFile("sub.dat");
  ASSERT_EQ(made.size(), 5u * 315u);
  Bytes first(315, '\0');
  first.replace(0, 11,
                "\x0A"
                "Anna Smith");
  first[114] = 20;
  EXPECT_EQ(made.substr(0, 315), first);
}

TEST(LkusersEndToEnd, ImportCountsDaysFromTodayOnTheTrueCalendar) {
  TempBoard board;
  WriteFile("members.csv", "Anna,20,+69\r\nBo,50,-1\r\nCy,60,\r\n");
  ASSERT_EQ(RunProcess(kVariant, {"--date=2027-12-22", "--import", "members.csv", "LKUSERS.DAT"})
                .exit_status,
            0);
  ProcessResult listed = RunProcess(kVariant, {"--date=2027-12-22", "--csv"});
  EXPECT_EQ(listed.out,
            "record,name,level,end,time,days_left\r\n"
            "1,Anna,20,2028-02-29,00:00:00,72\r\n"
            "2,Bo,50,2027-12-21,00:00:00,-1\r\n"
            "3,Cy,60,,,\r\n");
}

TEST(LkusersEndToEnd, ImportRefusesABadRowAndWritesNothing) {
  TempBoard board;
  WriteFile("members.csv", "name,level,end\r\nAnna,20,\r\nBo,high,+5\r\n");
  ProcessResult result = RunToday({"--import", "members.csv", "LKUSERS.DAT"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "lkusers: LINE 3: level \"high\" is not a whole number from -32768 to 32767\n");
  EXPECT_EQ(ListDir(), std::vector<std::string>{"members.csv"});
}

TEST(LkusersEndToEnd, ImportNeverReplacesAFile) {
  TempBoard board;
  WriteFile("members.csv", "Anna,20,\r\n");
  WriteFile("lkusers.dat", "the board's members");
  for (const char* target : {"LKUSERS.DAT", "lkusers.dat", "members.csv"}) {
    SCOPED_TRACE(target);
    ProcessResult result = RunToday({"--import", "members.csv", target});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, std::string("lkusers: ") + target +
                              ": cannot create: the file exists; lkusers never replaces a file "
                              "(DOS error 80)\n");
  }
  EXPECT_EQ(ReadFile("lkusers.dat"), "the board's members");
  EXPECT_EQ(ReadFile("members.csv"), "Anna,20,\r\n");
  EXPECT_EQ(ListDir(), (std::vector<std::string>{"lkusers.dat", "members.csv"}));
}

TEST(LkusersEndToEnd, FilesItCannotReadEndWithStatusOne) {
  TempBoard board;
  WriteFile("SHORT.DAT", Bytes(314, 'x'));
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{}, "lkusers: LKUSERS.DAT: cannot open: no such file (DOS error 2)\n"},
      {{"--csv", "NODIR/LKUSERS.DAT"},
       "lkusers: NODIR/LKUSERS.DAT: cannot open: no such directory (DOS error 3)\n"},
      {{"short.dat"},
       "lkusers: short.dat: 314 bytes, shorter than one member record of 315; not a member file\n"},
      {{"--import", "missing.csv", "NEW.DAT"},
       "lkusers: missing.csv: cannot read: no such file (DOS error 2)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    ProcessResult result = RunToday(c.args);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
  EXPECT_EQ(ListDir(), std::vector<std::string>{"SHORT.DAT"});
}

TEST(LkusersEndToEnd, WrongArgumentsEndWithStatus64) {
  TempBoard board;
  WriteFile("LKUSERS.DAT", FixtureMembers());
  const std::vector<std::string> cases[] = {
      {"-x"},
      {"--csv", "--table"},
      {"A.DAT", "B.DAT"},
      {"--import", "a.csv"},
      {"--import", "a.csv", "b.dat", "c"},
      {"--help", "x"},
  };
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args[0] + " " + (args.size() > 1 ? args[1] : ""));
    ProcessResult result = RunToday(args);
    EXPECT_EQ(result.exit_status, 64);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("\nusage: lkusers [--csv] [FILE] | lkusers --import CSV NEWFILE"),
              std::string::npos)
        << result.err;
  }
}

TEST(LkusersEndToEnd, HelpAndVersionOnlyPrint) {
  TempBoard board;
  ProcessResult help = RunProcess(kTool, {"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_EQ(help.out.rfind("Usage: lkusers [--csv] [FILE]\n", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
  ProcessResult version = RunProcess(kTool, {"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.out, "lkusers 1.2.0\n");
  EXPECT_TRUE(ListDir().empty());
}

}  // namespace
