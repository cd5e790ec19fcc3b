// SPDX-License-Identifier: MIT
// lkusers reading the board's nights, run as a process on a board in a temporary directory:
// --history prints each night that changed a member, oldest first, with its fields before and
// after and whether it was undone, and names each night it passes over; a renewal of a lapsed
// member gives back the level the newest lapse took, --level winning; and a night the job would
// not trust (made on another member file, whose run never ended or failed, undone, without a
// whole copy, a link, no marker) is never taken. The nights are made by hand with the files the
// job writes, and once by the job itself.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "e2e/lkusers_run.h"
#include "input/member_record.h"
#include "support/board.h"
#include "support/process.h"

namespace {

using testing_support::Bytes;
using testing_support::kUnderWine;
using testing_support::PackedDate;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::TempBoard;
using testing_support::WriteFile;

using lkusers_e2e::kTool;
using lkusers_e2e::RunToday;

struct Member {
  std::string name;
  int16_t level;
  uint32_t expiry;
  uint8_t block = 0;  // every byte of the lapse block
};

input::MemberRecord Record(const Member& member) {
  input::MemberRecord record;
  record.bytes[0] = static_cast<uint8_t>(member.name.size());
  for (size_t i = 0; i < member.name.size(); ++i) {
    record.bytes[1 + i] = static_cast<uint8_t>(member.name[i]);
  }
  input::SetSecurityLevel(record, member.level);
  input::SetExpiry(record, member.expiry);
  for (size_t i = 0; i < input::MemberRecord::kLapseBlockSize; ++i) {
    record.bytes[input::MemberRecord::kLapseBlockOffset + i] = member.block;
  }
  return record;
}

Bytes File(const std::vector<Member>& members) {
  std::vector<input::MemberRecord> records;
  for (const Member& member : members) records.push_back(Record(member));
  return testing_support::MemberFileBytes(records);
}

const Member kAnna = {"Anna Smith", 20, 0};
const Member kAnnaGranted = {"Anna Smith", 20, PackedDate(2027, 1, 9)};

Member Bo(int16_t level, uint8_t block = 7) {
  return {"Bo Baker", level, PackedDate(2026, 12, 20), block};
}

// A night as the job leaves it once its run ended with status 0, with what a test spoils of it.
struct Night {
  Night(std::string night_name, Bytes copy_before, Bytes copy_after, std::string undone = "")
      : name(std::move(night_name)),
        before(std::move(copy_before)),
        after(std::move(copy_after)),
        undone_at(std::move(undone)) {}

  std::string name;
  Bytes before;
  Bytes after;
  std::string undone_at;                    // "" for a night not undone
  std::string member_file = "LKUSERS.DAT";  // as its paths record names it
  bool ran = true;                          // `ran` and `ended` are there
  int status = 0;
  bool marker = true;
  bool after_copy = true;
};

void MakeNight(const Night& night) {
  mkdir("backups", 0700);
  const std::string dir = "backups/" + night.name;
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0) << dir;
  const std::string date = night.name.substr(0, 10);
  if (night.marker) {
    WriteFile(dir + "/night", "lapsekeeper-nightly night\nstarted=" + date + " 03:00:00\n");
  }
  WriteFile(dir + "/paths", "member_file=" + night.member_file +
                                "\nsettings_file=LKEEP.CFG\noutput_dir=NEWS\nreport=NEWS/"
                                "SUBSLOG.CLR\n");
  WriteFile(dir + "/LKUSERS.DAT.before", night.before);
  WriteFile(dir + "/began", "date=" + date + "\ndate_after=" + date + "\nmax_lapses=10%,10\n");
  if (night.ran) {
    const std::string status = "status=" + std::to_string(night.status) + "\n";
    WriteFile(dir + "/ran", status);
    if (night.after_copy) WriteFile(dir + "/LKUSERS.DAT.after", night.after);
    WriteFile(dir + "/ended", status);
  }
  if (!night.undone_at.empty()) WriteFile(dir + "/undone", "at=" + night.undone_at + "\n");
}

// The board of most tests: Anna granted an end on the 10th, when Bo lapsed from 40; Bo at 60
// again by hand, lapsed on the 21st in a night undone that morning, at 60 once more and lapsed
// on the 22nd. Bo is at the lapsed level now.
std::vector<Night> Nights() {
  return {
      {"2026-12-10-030000", File({kAnna, Bo(40)}), File({kAnnaGranted, Bo(10, 0)})},
      {"2026-12-21-030000", File({kAnnaGranted, Bo(60)}), File({kAnnaGranted, Bo(10, 0)}),
       "2026-12-21 10:00:00"},
      {"2026-12-22-030000", File({kAnnaGranted, Bo(60)}), File({kAnnaGranted, Bo(10, 0)})},
  };
}

const Bytes kNow = File({kAnnaGranted, Bo(10, 0)});

TEST(LkusersHistoryEndToEnd, TellsEachNightThatChangedTheMemberOldestFirst) {
  TempBoard board;
  WriteFile("LKUSERS.DAT", kNow);
  // Made newest first: the listing's order is not the nights' order.
  std::vector<Night> nights = Nights();
  for (auto night = nights.rbegin(); night != nights.rend(); ++night) MakeNight(*night);
  // A second night of the 22nd, after the first, and one of a name the job never gives.
  MakeNight(
      {"2026-12-22-030000.10", File({kAnnaGranted, Bo(10, 3)}), File({kAnnaGranted, Bo(10, 0)})});
  MakeNight(
      {"2026-12-22-030000.2", File({kAnnaGranted, Bo(10, 0)}), File({kAnnaGranted, Bo(10, 3)})});
  ASSERT_EQ(mkdir("backups/2026-12-23-03", 0700), 0);

  const struct {
    std::string member;
    std::string out;
  } cases[] = {
      {"2",
       "record 2 (\"Bo Baker\"), as the board's nights changed it:\n"
       "2026-12-10  lapsed: level 40 -> 10, lapse block cleared\n"
       "2026-12-21  lapsed: level 60 -> 10, lapse block cleared; undone 2026-12-21 10:00:00\n"
       "2026-12-22  lapsed: level 60 -> 10, lapse block cleared\n"
       "2026-12-22  changed: lapse block changed\n"
       "2026-12-22  changed: lapse block cleared\n"},
      {"anna SMITH",
       "record 1 (\"Anna Smith\"), as the board's nights changed it:\n"
       "2026-12-10  granted: end none -> 2027-01-09\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    const ProcessResult result = RunProcess(kTool, {"--history", c.member});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
  }
  const ProcessResult missing = RunProcess(kTool, {"--history", "Cy Jones"});
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_EQ(missing.err, "lkusers: LKUSERS.DAT: no member named \"Cy Jones\"\n");
}

TEST(LkusersHistoryEndToEnd, SaysInOneLineWhenNoNightChangedTheMember) {
  TempBoard board;
  mkdir("data", 0700);
  // Cy was added after the nights: their copies hold no record 3.
  WriteFile("data/LKUSERS.DAT", File({kAnnaGranted, Bo(10, 0), {"Cy Jones", 30, 0}}));
  const ProcessResult none = RunProcess(kTool, {"--history", "3", "DATA/lkusers.dat"});
  EXPECT_EQ(none.exit_status, 0) << none.err;
  EXPECT_EQ(none.out,
            std::string("record 3 (\"Cy Jones\"): no night of the board's changed it (no nights of "
                        "the job's in ") +
                (kUnderWine ? "DATA" : "data") + "/backups)\n");
  ASSERT_EQ(chdir("data"), 0);
  for (const Night& night : Nights()) MakeNight(night);
  ASSERT_EQ(chdir(".."), 0);
  for (const std::string member : {"3", "cy jones"}) {
    const ProcessResult untouched = RunProcess(kTool, {"--history", member, "data/LKUSERS.DAT"});
    EXPECT_EQ(untouched.exit_status, 0) << untouched.err;
    EXPECT_EQ(untouched.out,
              "record 3 (\"Cy Jones\"): no night of the board's changed it (3 nights of the job's "
              "in data/backups)\n");
  }
}

// A night the job would not trust, made the newest lapse of Bo's, from 50: the renewal must take
// the level of the trusted lapse of the 10th, 40, and --history pass it over with why.
struct Untrusted {
  std::string label;
  Night night;
  std::string passed_over;  // the line on standard error; "" when --history shows the night
};

std::vector<Untrusted> UntrustedNights() {
  const Bytes before = File({kAnnaGranted, Bo(50)});
  const Bytes after = File({kAnnaGranted, Bo(10, 0)});
  const std::string name = "2026-12-21-030000";
  const auto night = [&]() { return Night{name, before, after}; };
  std::vector<Untrusted> cases;
  Night other = night();
  other.member_file = "OTHER.DAT";
  cases.push_back(
      {"another member file", other, "made on the member file OTHER.DAT, not LKUSERS.DAT"});
  Night unended = night();
  unended.ran = false;
  cases.push_back({"no ended", unended, "its run never ended (no ran or ended)"});
  Night failed = night();
  failed.status = 65;
  cases.push_back({"refused run", failed, "its run ended with status 65"});
  Night undone = night();
  undone.undone_at = "2026-12-21 10:00:00";
  cases.push_back({"undone", undone, ""});
  Night no_after = night();
  no_after.after_copy = false;
  cases.push_back(
      {"no copy after", no_after, "not a whole night of the job's (no LKUSERS.DAT.after)"});
  Night part = night();
  part.after += "x";
  cases.push_back(
      {"a part-record", part, "LKUSERS.DAT.after is not a whole number of 315-byte records"});
  Night unmarked = night();
  unmarked.marker = false;
  cases.push_back({"no marker", unmarked, "not a night of the job's (no night file of the job's)"});
  return cases;
}

TEST(LkusersHistoryEndToEnd, ARenewalGivesBackTheLevelOfTheNewestTrustedLapse) {
  const Bytes renewed_end = File({kAnnaGranted, {"Bo Baker", 40, PackedDate(2027, 1, 21)}});
  for (const Untrusted& c : UntrustedNights()) {
    SCOPED_TRACE(c.label);
    TempBoard board;
    WriteFile("LKUSERS.DAT", kNow);
    WriteFile("LKEEP.CFG", testing_support::StandardConfig());
    MakeNight(Nights()[0]);
    MakeNight(c.night);

    // A night that began and never ended waits to be finished, and lkusers says so first.
    const std::string waits =
        !c.night.ran && c.night.marker
            ? "lkusers: warning: the nightly job's night backups/2026-12-21-030000 did not end: "
              "until the next lapsekeeper-nightly finishes it (or lapsekeeper-nightly --finish "
              "backups/2026-12-21-030000), the member file may hold half of that night\n"
            : "";
    const ProcessResult history = RunProcess(kTool, {"--history", "Bo Baker"});
    EXPECT_EQ(history.exit_status, 0) << history.err;
    if (c.passed_over.empty()) {
      EXPECT_EQ(history.err, "");
      EXPECT_NE(history.out.find("2026-12-21  lapsed: level 50 -> 10, lapse block cleared; "
                                 "undone 2026-12-21 10:00:00\n"),
                std::string::npos)
          << history.out;
    } else {
      EXPECT_EQ(history.err,
                waits + "lkusers: backups/2026-12-21-030000: " + c.passed_over + "; passed over\n");
      EXPECT_EQ(history.out,
                "record 2 (\"Bo Baker\"), as the board's nights changed it:\n"
                "2026-12-10  lapsed: level 40 -> 10, lapse block cleared\n");
    }

    const std::string given_back =
        "lkusers: LKUSERS.DAT: record 2 (\"Bo Baker\"): level 10 -> 40, held before the lapse "
        "of 2026-12-10\n";
    const ProcessResult dry = RunToday({"--renew", "2", "30", "--dry-run"});
    EXPECT_EQ(dry.exit_status, 0) << dry.err;
    EXPECT_EQ(dry.err,
              waits + given_back + "lkusers: LKUSERS.DAT: a dry run; nothing was written\n");
    EXPECT_NE(dry.out.find("after   2  Bo Baker     40  2027-01-21"), std::string::npos) << dry.out;
    EXPECT_EQ(ReadFile("LKUSERS.DAT"), kNow);

    const ProcessResult renewal = RunToday({"--renew", "bo baker", "30"});
    EXPECT_EQ(renewal.exit_status, 0) << renewal.err;
    EXPECT_EQ(renewal.err, waits + given_back);
    EXPECT_EQ(ReadFile("LKUSERS.DAT"), renewed_end);
  }
}

TEST(LkusersHistoryEndToEnd, TheLevelGivenWinsAndNoLapseLeavesTheMemberLapsed) {
  TempBoard board;
  WriteFile("LKUSERS.DAT", kNow);
  WriteFile("LKEEP.CFG", testing_support::StandardConfig());
  for (const Night& night : Nights()) MakeNight(night);
  const ProcessResult given = RunToday({"--renew", "2", "30", "--level", "55"});
  EXPECT_EQ(given.exit_status, 0) << given.err;
  EXPECT_EQ(given.err, "");
  EXPECT_EQ(ReadFile("LKUSERS.DAT"),
            File({kAnnaGranted, {"Bo Baker", 55, PackedDate(2027, 1, 21), 0}}));

  // With only the undone night and one on another member file, nothing tells the level.
  TempBoard other;
  WriteFile("LKUSERS.DAT", kNow);
  WriteFile("LKEEP.CFG", testing_support::StandardConfig());
  std::vector<Night> nights = Nights();
  nights[2].member_file = "OLD/LKUSERS.DAT";
  MakeNight(nights[1]);
  MakeNight(nights[2]);
  const ProcessResult lapsed = RunToday({"--renew", "2", "30"});
  EXPECT_EQ(lapsed.exit_status, 0) << lapsed.err;
  EXPECT_EQ(lapsed.err,
            "lkusers: LKUSERS.DAT: record 2 (\"Bo Baker\") stays at the lapsed level 10, with a "
            "lapsed member's access; to give it a member's level, renew with --level: --renew 2 "
            "30 --level N\n");
  EXPECT_EQ(ReadFile("LKUSERS.DAT"),
            File({kAnnaGranted, {"Bo Baker", 10, PackedDate(2027, 1, 21), 0}}));
}

TEST(LkusersHistoryEndToEnd, NeverReadsANightThroughALinkOrAFifo) {
  if (kUnderWine) GTEST_SKIP() << "Windows has no FIFO, and wine follows a link as a file";
  TempBoard board;
  WriteFile("LKUSERS.DAT", kNow);
  WriteFile("LKEEP.CFG", testing_support::StandardConfig());
  MakeNight(Nights()[0]);
  // Nights of a lapse from 50 elsewhere, reached through links, and one whose copy is a FIFO.
  mkdir("elsewhere", 0700);
  ASSERT_EQ(chdir("elsewhere"), 0);
  MakeNight({"2026-12-21-030000", File({kAnnaGranted, Bo(50)}), File({kAnnaGranted, Bo(10, 0)})});
  ASSERT_EQ(chdir(".."), 0);
  ASSERT_EQ(symlink("../elsewhere/backups/2026-12-21-030000", "backups/2026-12-21-030000"), 0);
  MakeNight({"2026-12-22-030000", File({kAnnaGranted, Bo(50)}), File({kAnnaGranted, Bo(10, 0)})});
  ASSERT_EQ(unlink("backups/2026-12-22-030000/LKUSERS.DAT.after"), 0);
  ASSERT_EQ(symlink("../../elsewhere/backups/2026-12-21-030000/LKUSERS.DAT.after",
                    "backups/2026-12-22-030000/LKUSERS.DAT.after"),
            0);
  MakeNight({"2026-12-23-030000", File({kAnnaGranted, Bo(50)}), File({kAnnaGranted, Bo(10, 0)})});
  ASSERT_EQ(unlink("backups/2026-12-23-030000/LKUSERS.DAT.before"), 0);
  ASSERT_EQ(mkfifo("backups/2026-12-23-030000/LKUSERS.DAT.before", 0600), 0);

  const ProcessResult history = RunProcess(kTool, {"--history", "2"});
  EXPECT_EQ(history.exit_status, 0) << history.err;
  EXPECT_EQ(history.out,
            "record 2 (\"Bo Baker\"), as the board's nights changed it:\n"
            "2026-12-10  lapsed: level 40 -> 10, lapse block cleared\n");
  EXPECT_EQ(history.err,
            "lkusers: backups/2026-12-21-030000: a link, not a night's directory of the job's; "
            "passed over\n"
            "lkusers: backups/2026-12-22-030000: LKUSERS.DAT.after is not a file of the job's "
            "(Too many levels of symbolic links); passed over\n"
            "lkusers: backups/2026-12-23-030000: LKUSERS.DAT.before is not a file of the job's "
            "(not a regular file); passed over\n");
  const ProcessResult renewal = RunToday({"--renew", "2", "30", "--dry-run"});
  EXPECT_NE(renewal.err.find("level 10 -> 40, held before the lapse of 2026-12-10"),
            std::string::npos)
      << renewal.err;
}

#ifdef LAPSEKEEPER_NIGHTLY_PROGRAM
// The nights the job itself makes: a lapse, the renewal that gives the level back, a night that
// changes nothing of the member's, and the first night undone.
TEST(LkusersHistoryEndToEnd, ReadsTheNightsTheJobMakes) {
  const std::string job = LAPSEKEEPER_NIGHTLY_PROGRAM;
  TempBoard board;
  WriteFile("members.csv", "name,level,end\nAlice Archer,20,\nBob Baker,50,-3\n");
  ASSERT_EQ(RunProcess(kTool, {"--import", "members.csv", "LKUSERS.DAT"}).exit_status, 0);
  WriteFile("LKEEP.CFG", testing_support::StandardConfig());
  const ProcessResult first = RunProcess(job, {"."});
  ASSERT_EQ(first.exit_status, 0) << first.err;
  std::vector<std::string> nights = testing_support::ListDir("backups");
  ASSERT_EQ(nights.size(), 1u);
  const std::string lapse = nights[0];
  const Bytes began = ReadFile("backups/" + lapse + "/began");
  const std::string date = began.substr(5, 10);  // date=YYYY-MM-DD

  const ProcessResult renewal = RunProcess(kTool, {"--renew", "bob baker", "30"});
  EXPECT_EQ(renewal.exit_status, 0) << renewal.err;
  EXPECT_EQ(renewal.err,
            "lkusers: LKUSERS.DAT: record 2 (\"Bob Baker\"): level 10 -> 50, held "
            "before the lapse of " +
                date + "\n");
  const ProcessResult second = RunProcess(job, {"."});
  ASSERT_EQ(second.exit_status, 0) << second.err;
  const ProcessResult undo = RunProcess(job, {"--undo", "backups/" + lapse});
  ASSERT_EQ(undo.exit_status, 0) << undo.err;
  const Bytes undone = ReadFile("backups/" + lapse + "/undone");
  const std::string undone_at = undone.substr(3, 19);  // at=YYYY-MM-DD HH:MM:SS

  const ProcessResult bob = RunProcess(kTool, {"--history", "2"});
  EXPECT_EQ(bob.exit_status, 0) << bob.err;
  EXPECT_EQ(bob.out, "record 2 (\"Bob Baker\"), as the board's nights changed it:\n" + date +
                         "  lapsed: level 50 -> 10; undone " + undone_at + "\n");
  EXPECT_EQ(bob.err, "");
  const ProcessResult alice = RunProcess(kTool, {"--history", "1"});
  EXPECT_EQ(alice.exit_status, 0) << alice.err;
  EXPECT_EQ(alice.out.rfind("record 1 (\"Alice Archer\"), as the board's nights changed it:\n" +
                                date + "  granted: end none -> ",
                            0),
            0u)
      << alice.out;
  EXPECT_NE(alice.out.find("; undone " + undone_at + "\n"), std::string::npos) << alice.out;
}
#endif

}  // namespace
