// SPDX-License-Identifier: MIT
// lkusers run as a process on a board in a temporary directory: the table and the CSV byte for
// byte, a listing whose reader stops early, a file beyond 4 GiB, the import and its round trip
// through an export, an import from a pipe and one that fails half way, and every refusal with
// its status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/lkusers_run.h"
#include "support/board.h"
#include "support/outcome_check.h"
#include "support/process.h"

namespace {

using testing_support::Bytes;
using testing_support::FileExists;
using testing_support::kUnderWine;
using testing_support::ListDir;
using testing_support::MakeMember;
using testing_support::MemberFileBytes;
using testing_support::PackedDate;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::TempBoard;
using testing_support::WriteFile;

using lkusers_e2e::kTool;
using lkusers_e2e::kVariant;
using lkusers_e2e::RunToday;

// Six members: no end date, CP437 letters and box drawing, a comma and quotes with an end time,
// a terminal control sequence with bell, NUL and DEL and a date of month 0 and day 0, every date
// and time bit set, and a time word without a date word.
Bytes FixtureMembers() {
  // Each record tests one display rule. The time word packs hours times 2048, minutes times 32 and
  // seconds halved, so 12 * 2048 + 30 * 32 + 5 reads 12:30:10. The literal after \x82 is split
  // because a hex escape swallows every hex digit that follows, and the "e" would join it. The
  // name holding a NUL passes its length, 8, since a plain C string would end at the NUL.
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

// Days left is not a calendar difference: the figures fit 365 * year + 30 * month + day, with
// today as 2026-12-22. 2027-01-05 gives 365 + 30 + 5 = 400 against 360 + 22 = 382, so 18 where a
// calendar counts 14. Month 0 and day 0 give 0 - 382 = -382. The name column is as wide as its
// longest name, 11 characters, and is padded by characters, not by UTF-8 bytes.
const char kFixtureTable[] =
    "#  Name         Level  Ends        Time      Days left\n"
    "1  Anna Smith      20  none\n"
    "2  Ren\u00E9e \u2554\u2550\u2557       50  2027-01-05  00:00:00         18\n"
    "3  Smith, \"Bo\"     -1  2026-12-19  12:30:10         -3\n"
    "4  \u2190[2J\u2022\u2400x\u2302       255  2026-00-00  00:00:00       -382\n"
    "5  Max Damage      90  2107-15-31  31:63:62      29664\n"
    "6  Time Only       10  1980-00-00  01:00:00     -17172\n";

// Lines end in CR LF. A name with a comma or quotes is quoted and its inner quotes are doubled; a
// member with no end date leaves the last three fields empty. Record 6 has a date word of 0 but a
// time word of 0x0800, so it counts as having an end and prints 1980-00-00 01:00:00.
const char kFixtureCsv[] =
    "record,name,level,end,time,days_left\r\n"
    "1,Anna Smith,20,,,\r\n"
    "2,Ren\u00E9e \u2554\u2550\u2557,50,2027-01-05,00:00:00,18\r\n"
    "3,\"Smith, \"\"Bo\"\"\",-1,2026-12-19,12:30:10,-3\r\n"
    "4,\u2190[2J\u2022\u2400x\u2302,255,2026-00-00,00:00:00,-382\r\n"
    "5,Max Damage,90,2107-15-31,31:63:62,29664\r\n"
    "6,Time Only,10,1980-00-00,01:00:00,-17172\r\n";

// One file is listed three ways, and the directory is compared at the end, so a listing that
// changed the file or left another one beside it would fail here.
TEST(LkusersEndToEnd, ListsEveryWholeRecordAsATableAndAsCsv) {
  TempBoard board;
  // A partial record at the end, and a lower-case name the default finds.
  const Bytes members = FixtureMembers() + Bytes(100, '\x55');
  // On disk the name is lower case, while the message expected below says LKUSERS.DAT: the tool
  // reports the name it was asked for, not the spelling it found.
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

  // "--" ends the options, and the path after it is matched without regard to case, also behind a
  // "./" prefix.
  ProcessResult named = RunToday({"--csv", "--", "./LKUSERS.dat"});
  EXPECT_EQ(named.exit_status, 0) << named.err;
  EXPECT_EQ(named.out, kFixtureCsv);

  EXPECT_EQ(ReadFile("lkusers.dat"), members);
  EXPECT_EQ(ListDir(), std::vector<std::string>{"lkusers.dat"});
}

// The two short files differ in what is said: 0 bytes is an ordinary empty list with no message,
// while 314 bytes, one short of a record, also lists nothing but is explained on standard error.
// Both end with status 0.
TEST(LkusersEndToEnd, AFileShorterThanOneRecordListsNoMembersAsARunFindsNone) {
  TempBoard board;
  WriteFile("LKUSERS.DAT", "");
  WriteFile("SHORT.DAT", Bytes(314, 'x'));
  ProcessResult result = RunToday({"--csv"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, "record,name,level,end,time,days_left\r\n");
  EXPECT_EQ(result.err, "");
  result = RunToday({"short.dat"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, "#  Name  Level  Ends        Time      Days left\n");
  EXPECT_EQ(result.err,
            "lkusers: short.dat: 314 bytes, shorter than one member record of 315: no members (a "
            "run finds none and leaves the bytes as they are)\n");
  EXPECT_EQ(ReadFile("SHORT.DAT"), Bytes(314, 'x'));
}

TEST(LkusersEndToEnd, AFileBeyondFourGigabytesIsReadToItsEnd) {
  // Thirteen million records take the sanitizers' build a quarter of a minute; the release build
  // reads them in one second.
  if (testing_support::kSanitized) GTEST_SKIP() << "the release build reads the big file";
  TempBoard board;
  // Holes read fast only from memory: the file goes into a directory of its own on tmpfs.
  std::string dir = "/dev/shm/lkusers-XXXXXX";
  // mkdtemp overwrites the X's in the string itself, which is why dir is not const and why path is
  // built only after this call.
  if (access("/dev/shm", W_OK) != 0 || mkdtemp(dir.data()) == nullptr) {
    GTEST_SKIP() << "no tmpfs at /dev/shm for a sparse file of 4 GiB";
  }
  const std::string path = dir + "/BIG.DAT";
  // Sparse: two members at the start, one at the end, and a part-record after it; the rest
  // empty records. A length counted in 32 bits would lose the end.
  constexpr uint64_t kRecords = (uint64_t{1} << 32) / 315 + 3;
  // The file is made with plain POSIX calls because it needs writes at chosen offsets; the gap
  // between them is a hole that reads as zero bytes and takes no room.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const Bytes start = MemberFileBytes(
      {MakeMember("Anna Zed", 20, PackedDate(2027, 1, 5)), MakeMember("Bo", 30, 0)});
  const Bytes end =
      MemberFileBytes({MakeMember("Cy Zed", 40, PackedDate(2026, 12, 20))}) + Bytes(100, 'x');
  // The whole file is 4294968085 bytes; cut to 32 bits that is 789, which would show two records
  // and a tail of 159 bytes. The comparisons with the full sizes catch a short write, for instance
  // on a tmpfs that is nearly full.
  const bool written =
      pwrite(fd, start.data(), start.size(), 0) == static_cast<ssize_t>(start.size()) &&
      pwrite(fd, end.data(), end.size(), static_cast<off_t>((kRecords - 1) * 315)) ==
          static_cast<ssize_t>(end.size());
  close(fd);
  ProcessResult result;
  // The name filter ignores case and keeps the output to two rows, where an unfiltered list would
  // have to deal with more than thirteen million records. Matches keep their position in the file
  // as record number, so the last one prints kRecords and not 2.
  if (written) result = RunToday({"--name", "zed", "--csv", path});
  // Clean-up comes before the assertions, because a failed ASSERT returns from the test and would
  // leave the file behind in /dev/shm. The file goes first, since rmdir takes only an empty
  // directory.
  unlink(path.c_str());
  rmdir(dir.c_str());
  ASSERT_TRUE(written);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out,
            "record,name,level,end,time,days_left\r\n"
            "1,Anna Zed,20,2027-01-05,00:00:00,18\r\n" +
                std::to_string(kRecords) + ",Cy Zed,40,2026-12-20,00:00:00,-2\r\n");
  EXPECT_EQ(result.err,
            "lkusers: " + path + ": the last 100 bytes are a partial record, not shown\n");
}

// The members sit at the edges of what an import takes: the lowest level, -32768, the last date,
// 2107-12-31, and a leap day. Their time words are 0, because an import keeps the end date alone
// and any other time would be lost on the way back.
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
                MakeMember("Z", -32768, PackedDate(2107, 12, 31)),
            }));
  ProcessResult exported = RunToday({"--csv"});
  ASSERT_EQ(exported.exit_status, 0) << exported.err;
  WriteFile("export.csv", exported.out);

  // The export goes in unedited, with its record, time and days_left columns, so the import has to
  // find name, level and end by the header.
  ProcessResult imported = RunToday({"--import", "export.csv", "sub.dat"});
  ASSERT_EQ(imported.exit_status, 0) << imported.err;
  EXPECT_EQ(imported.out, "wrote 5 members to sub.dat\n");
  EXPECT_EQ(imported.err, "");
  ProcessResult again = RunToday({"--csv", "sub.dat"});
  // Equal listings show that the glyphs standing for control bytes, NUL and line ends among them,
  // were turned back into characters that list the same way.
  EXPECT_EQ(again.out, exported.out);

  // Name, level and end date, and nothing else: every other byte is 0.
  const Bytes made = ReadFile("sub.dat");
  ASSERT_EQ(made.size(), 5u * 315u);
  // The expected record starts as 315 zero bytes. Byte 0 is the name's length, 0x0A for the ten
  // letters of "Anna Smith", and the literal is split so that the A of "Anna" is not read as a hex
  // digit. The level is a 16-bit number, low byte first, at offset 114; 20 fits the low byte and
  // byte 115 stays 0.
  Bytes first(315, '\0');
  first.replace(0, 11,
                "\x0A"
                "Anna Smith");
  first[114] = 20;
  EXPECT_EQ(made.substr(0, 315), first);
}

// The import and the listing count days differently, and this pins both. From 2027-12-22, +69 is 9
// days to the end of December, 31 for January and 29 in February, so 2028-02-29. The listing then
// shows 365 + 60 + 29 - 382 = 72, not 69. Within one month both agree, as Bo's -1 shows.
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

// Said where a name was refused that --transliterate would take.
constexpr char kTransliterateHint[] =
    "lkusers: --import --transliterate writes a name that code page 437 cannot hold as its "
    "nearest spelling in it\n";

TEST(LkusersEndToEnd, ImportNamesEveryBadRowAndWritesNothing) {
  TempBoard board;
  WriteFile("members.csv",
            "name,level,end\r\nAnna,20,\r\nBo,high,+5\r\nCy,+-5,\r\n\xE6\x9D\x8E,1,\r\n"
            "Di,1,2026-02-30\r\n");
  ProcessResult result = RunToday({"--import", "members.csv", "LKUSERS.DAT"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, "");
  // The hint at the end depends on how the tool was built: LKUSERS_TRANSLITERATES decides whether
  // the line is expected, so the test holds for both builds.
  EXPECT_EQ(result.err,
            "members.csv:3: level \"high\" is not a whole number from -32768 to 32767\n"
            "members.csv:4: level \"+-5\" is not a whole number from -32768 to 32767\n"
            "members.csv:5: the name holds \"\xE6\x9D\x8E\", which cannot be written in code page "
            "437\n"
            "members.csv:6: end date \"2026-02-30\" is not a date from 1980-01-01 to 2107-12-31 as "
            "YYYY-MM-DD, +N or -N days from today, or none (or empty)\n"
            "lkusers: members.csv: 4 rows refused; nothing was written\n" +
                std::string(LKUSERS_TRANSLITERATES ? kTransliterateHint : ""));
  EXPECT_EQ(ListDir(), std::vector<std::string>{"members.csv"});

  // Twenty are shown, and the rest counted.
  std::string csv;
  for (int i = 0; i < 25; ++i) csv += "M,x,\n";
  WriteFile("many.csv", csv);
  result = RunToday({"--import", "many.csv", "LKUSERS.DAT"});
  EXPECT_EQ(result.exit_status, 1);
  std::string shown;
  for (int line = 1; line <= 20; ++line) {
    shown += "many.csv:" + std::to_string(line) +
             ": level \"x\" is not a whole number from -32768 to 32767\n";
  }
  EXPECT_EQ(
      result.err,
      shown + "lkusers: many.csv: 25 rows refused (the first 20 shown); nothing was written\n");
  EXPECT_EQ(ListDir(), (std::vector<std::string>{"many.csv", "members.csv"}));
}

TEST(LkusersEndToEnd, ImportReadsAPipeToItsEnd) {
  TempBoard board;
  // More than one read's worth, so that a pipe hands it over in pieces.
  std::string csv = "\xEF\xBB\xBFname,level,end\r\n";
  // The rows come to about 134,000 bytes, twice the 64 KiB a Linux pipe holds by default. The byte
  // order mark in front of the header must be skipped, or the first column would not be known as
  // "name".
  for (int i = 0; i < 5000; ++i) csv += "Member number " + std::to_string(i) + ",20,+30\r\n";
  WriteFile("members.csv", csv);
  for (const char* source : {"-", "/dev/stdin"}) {
    SCOPED_TRACE(source);
    if (kUnderWine && source[0] == '/') continue;  // Windows has no such device
    // cat feeds a real pipe; a "<" redirection would hand over a regular file, whose size can be
    // asked for and which can be read again from the start.
    ProcessResult result =
        RunProcess("/bin/sh", {"-c", "cat members.csv | " + kVariant +
                                         " --date=2026-12-22 --import " + source + " NEW.DAT"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const Bytes made = ReadFile("NEW.DAT");
    ASSERT_EQ(made.size(), 5000u * 315u);
    // 0x12 is 18, the length of "Member number 4999". Checking the last record shows that no row
    // was lost or shifted where one read ended and the next began.
    EXPECT_EQ(made.substr(4999 * 315, 19), "\x12Member number 4999");
    // The next source writes the same name, and an import refuses a target that exists.
    ASSERT_EQ(unlink("NEW.DAT"), 0);
  }
  // A bad row from standard input is named as such.
  ProcessResult result = RunProcess(
      "/bin/sh", {"-c", "printf 'A,1,\\nB,x,\\n' | " + kVariant + " --import - NEW.DAT"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err,
            "(standard input):2: level \"x\" is not a whole number from -32768 to 32767\n"
            "lkusers: (standard input): 1 row refused; nothing was written\n");
  EXPECT_EQ(ListDir(), std::vector<std::string>{"members.csv"});
}

TEST(LkusersEndToEnd, ImportLeavesNoPartMadeFile) {
  if (kUnderWine) GTEST_SKIP() << "the fault switch is POSIX's";
  TempBoard board;
  std::string csv;
  for (int i = 0; i < 100; ++i) csv += "M,1,\r\n";
  WriteFile("members.csv", csv);
  // A fault switch and the exact message it must lead to. The message tells the stages apart: a
  // failure to create says "cannot create", and one in writing, syncing or closing says that the
  // file was not made.
  struct Case {
    const char* fault;
    const char* err;
  };
  const Case cases[] = {
      {"--fault=write:any:1:ENOSPC",
       "lkusers: NEW.DAT: cannot write, so it was not made: the disk is full (DOS error 101)\n"},
      {"--fault=write:any:1:full:100",
       "lkusers: NEW.DAT: cannot write, so it was not made: the disk is full (DOS error 101)\n"},
      // The second close: the CSV's is the first.
      {"--fault=close:any:2:EIO",
       "lkusers: NEW.DAT: cannot write, so it was not made: input/output error (DOS error "
       "160)\n"},
      // The file is synced before it takes its name.
      {"--fault=sync:any:1:EIO",
       "lkusers: NEW.DAT: cannot write, so it was not made: input/output error (DOS error "
       "160)\n"},
      {"--fault=create:any:1:EACCES",
       "lkusers: NEW.DAT: cannot create: access denied (read-only, a directory, or not a regular "
       "file) (DOS error 5)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    ProcessResult result =
        RunProcess(kVariant, {"--date=2026-12-22", c.fault, "--import", "members.csv", "NEW.DAT"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, c.err);
    // The CSV alone may remain: neither NEW.DAT nor the temporary file that the rows were written
    // to.
    EXPECT_EQ(ListDir(), std::vector<std::string>{"members.csv"});
  }
  // A temporary name that is taken is passed over, and left as it was.
  WriteFile("new.dat.TMP", "someone else's");
  // With new.dat.TMP already there the import must pick another temporary name. The final listing
  // shows that it succeeded, left the other file alone and removed its own temporary one.
  ProcessResult result = RunToday({"--import", "members.csv", "NEW.DAT"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(ReadFile("NEW.DAT").size(), 100u * 315u);
  EXPECT_EQ(ReadFile("new.dat.TMP"), "someone else's");
  EXPECT_EQ(ListDir(), (std::vector<std::string>{"NEW.DAT", "members.csv", "new.dat.TMP"}));
}

TEST(LkusersEndToEnd, ImportNeverReplacesAFile) {
  TempBoard board;
  WriteFile("members.csv", "Anna,20,\r\n");
  WriteFile("lkusers.dat", "the board's members");
  // The three targets are the same name in another case, the exact name, and the CSV being read.
  // The first must be refused even where the file system tells cases apart, or the board would
  // have two member files.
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
  // A missing file and a missing directory give different DOS errors, 2 and 3. An import whose
  // source is missing must fail before it makes NEW.DAT, which the directory listing after the
  // loop confirms.
  const Case cases[] = {
      {{}, "lkusers: LKUSERS.DAT: cannot open: no such file (DOS error 2)\n"},
      {{"--csv", "NODIR/LKUSERS.DAT"},
       "lkusers: NODIR/LKUSERS.DAT: cannot open: no such directory (DOS error 3)\n"},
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

TEST(LkusersEndToEnd, AMemberFileThatIsNoRegularFileIsRefusedAtOnce) {
  if (kUnderWine) GTEST_SKIP() << "Windows has no FIFO in a directory";
  TempBoard board;
  // Opening a FIFO to read normally waits for a writer, and /dev/zero has no end, so a tool that
  // simply opened and read either would hang here instead of failing. Listing, editing and dry
  // runs all go through the same refusal.
  ASSERT_EQ(mkfifo("LKUSERS.DAT", 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", "ZERO.DAT"), 0);
  const std::string kRefused =
      ": cannot open: access denied (read-only, a directory, or not a regular file) (DOS error "
      "5)\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"--set", "1", "--level", "1"},
        std::vector<std::string>{"--renew", "1", "30", "--dry-run"},
        std::vector<std::string>{"--csv", "ZERO.DAT"}}) {
    // back() on an empty vector is undefined, so the run with no arguments needs its own branch.
    SCOPED_TRACE(args.empty() ? "" : args.back());
    ProcessResult result = RunToday(args);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "");
    // || binds tighter than ?:, so this reads as (empty or last argument not ZERO.DAT) ?
    // "LKUSERS.DAT" : "ZERO.DAT", and back() is not reached when args is empty.
    const std::string name = args.empty() || args.back() != "ZERO.DAT" ? "LKUSERS.DAT" : "ZERO.DAT";
    EXPECT_EQ(result.err, "lkusers: " + name + kRefused);
  }
}

// /dev/full opens normally and fails each write with a full disk. The listing is short enough that
// the failure may appear only when buffered output is flushed, and the exit status must still
// report it.
TEST(LkusersEndToEnd, AListingThatCannotBeWrittenFails) {
  TempBoard board;
  WriteFile("LKUSERS.DAT", FixtureMembers());
  for (const char* options : {"", "--csv", "--expiring 30"}) {
    SCOPED_TRACE(options);
    // options is pasted into the command unquoted so that the shell splits "--expiring 30" into
    // two arguments and drops the empty one.
    ProcessResult result =
        RunProcess("/bin/sh", {"-c", kVariant + " --date=2026-12-22 " + options + " >/dev/full"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err,
              "lkusers: standard output: cannot write: the disk is full (DOS error 101)\n");
  }
}

TEST(LkusersEndToEnd, AListingEndsQuietlyWhenItsReaderStops) {
  TempBoard board;
  // Far more than a pipe holds, so that the listing is still writing when its reader has gone.
  std::vector<input::MemberRecord> members;
  for (int i = 0; i < 20000; ++i) {
    // The end date shows 18 days left, within the 30 of --expiring, so all 20000 members are
    // listed in each of the three forms and the output stays far larger than a pipe.
    members.push_back(MakeMember("Member " + std::to_string(i), 20, PackedDate(2027, 1, 5)));
  }
  WriteFile("LKUSERS.DAT", MemberFileBytes(members));
  for (const char* options : {"", "--csv", "--expiring 30"}) {
    SCOPED_TRACE(options);
    // A pipeline returns the status of its last command, here head, so the tool's own status is
    // saved to a file inside the braces. Death by SIGPIPE would put 141 there instead of 0.
    ProcessResult result =
        RunProcess("/bin/sh", {"-c", "{ " + kVariant + " --date=2026-12-22 " + options +
                                         "; echo $? >status.txt; } | head -n 1 >first.txt"});
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadFile("status.txt"), "0\n");
    EXPECT_NE(ReadFile("first.txt"), "");
  }
}

// 64 is the EX_USAGE of sysexits.h and keeps a mistyped command apart from status 1 for a file
// that failed. A valid member file is present, so a refusal cannot come from a missing one.
TEST(LkusersEndToEnd, WrongArgumentsEndWithStatus64) {
  TempBoard board;
  WriteFile("LKUSERS.DAT", FixtureMembers());
  // The cases cover unknown options, missing or surplus operands, options that need an edit to
  // belong to, two actions at once, and a value given to an option that takes none. An option
  // between --import and its two files is refused as well.
  const std::vector<std::string> cases[] = {
      {"-x"},
      {"--csv", "--table"},
      {"A.DAT", "B.DAT"},
      {"--import", "a.csv"},
      {"--import", "a.csv", "b.dat", "c"},
      {"--help", "x"},
      {"--version", "--csv"},
      {"--import", "a.csv", "b.dat", "--csv"},
      {"--set", "1"},
      {"--set", "1", "--csv", "--level", "5"},
      {"--set", "1", "--level"},
      {"--renew", "1"},
      {"--renew", "1", "30", "--clear-block"},
      {"--renew", "1", "30", "--end", "none"},
      {"--set", "1", "--renew", "1", "30"},
      {"--dry-run"},
      {"--end", "none"},
      {"--clear-block", "LKUSERS.DAT"},
      {"--csv=yes"},
      {"--add"},
      {"--add", "Bo", "--clear-block"},
      {"--add", "Bo", "--csv"},
      {"--add", "Bo", "--set", "1", "--level", "5"},
      {"--add", "Bo", "A.DAT", "B.DAT"},
      {"--rename", "1"},
      {"--rename", "1", "Bo", "--level", "5"},
      {"--rename", "1", "Bo", "--end", "none"},
      {"--transliterate"},
      {"--set", "1", "--level", "5", "--transliterate"},
      {"--import", "--transliterate", "a.csv", "b.dat"},
  };
  for (const std::vector<std::string>& args : cases) {
    // args[0] needs no check because every case has at least one argument; an empty one must not
    // be added, since no arguments is a valid listing.
    SCOPED_TRACE(args[0] + " " + (args.size() > 1 ? args[1] : ""));
    ProcessResult result = RunToday(args);
    EXPECT_EQ(result.exit_status, 64);
    EXPECT_EQ(result.out, "");
    // The newline before "usage:" means that another line comes first, and the check below, rfind
    // from position 0, tests that this line starts with "lkusers: ". The reason is thus given
    // before the usage.
    EXPECT_NE(result.err.find("\nusage: lkusers [--csv] [--expiring DAYS] [--level N] [--name "
                              "TEXT] [FILE]\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.rfind("lkusers: ", 0), 0u) << result.err;
  }
}

// The directory has no LKUSERS.DAT, so status 0 with an empty standard error shows that neither
// option needs a member file, and the empty listing at the end that neither makes one.
TEST(LkusersEndToEnd, HelpAndVersionOnlyPrint) {
  TempBoard board;
  ProcessResult help = RunProcess(kTool, {"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_EQ(help.out.rfind("usage: lkusers [--csv] [--expiring DAYS]", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
  ProcessResult version = RunProcess(kTool, {"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.out, "lkusers 1.2.0\n");
  EXPECT_TRUE(ListDir().empty());
}

}  // namespace
