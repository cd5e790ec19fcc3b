// SPDX-License-Identifier: MIT
// lkusers changing one member in place, and finding members, run as a process on a board in a
// temporary directory: a change writes its fields' bytes and no others (the file compared byte
// for byte against records of random bytes), with one write, refuses while a run holds the file,
// refuses a name that two members share and a renewal it cannot make, says when a renewal leaves
// the member at the lapsed level, and a dry run writes nothing; the listing's filters alone and
// together.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/lkusers_run.h"
#include "input/member_record.h"
#include "support/board.h"
#include "support/outcome_check.h"
#include "support/process.h"

namespace {

using input::MemberRecord;
using testing_support::Bytes;
using testing_support::FileExists;
using testing_support::kUnderWine;
using testing_support::PackedDate;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::TempBoard;
using testing_support::WriteFile;

using lkusers_e2e::kTool;
using lkusers_e2e::kVariant;
using lkusers_e2e::RunToday;

// One member's known fields; RandomBoard fills the rest of the record with noise. The expiry is a
// packed DOS date and time, and 0 stands for no end date.
struct Member {
  std::string name;  // CP437
  int16_t level;
  uint32_t expiry;
};

// Records whose every byte but the name, the level and the end date is random, the name area
// after the name included.
Bytes RandomBoard(const std::vector<Member>& members, uint32_t seed) {
  // The standard fixes the sequence mt19937 gives for a seed, so a board is the same on every
  // machine and a failure can be repeated.
  std::mt19937 random(seed);
  std::vector<MemberRecord> records;
  for (const Member& member : members) {
    MemberRecord record;
    // Noise goes in first and the known fields over it. A field the tool cleared, normalised or
    // rewrote without being asked would then show up as a difference, which zero-filled records
    // could hide.
    for (uint8_t& byte : record.bytes) byte = static_cast<uint8_t>(random());
    // The name is a Pascal string: its length in byte 0, its characters from byte 1. What follows
    // the name in its area stays random, so a tool that read past the length would find no such
    // member, and one that padded the name would change bytes.
    record.bytes[0] = static_cast<uint8_t>(member.name.size());
    for (size_t i = 0; i < member.name.size(); ++i) {
      record.bytes[1 + i] = static_cast<uint8_t>(member.name[i]);
    }
    input::SetSecurityLevel(record, member.level);
    input::SetExpiry(record, member.expiry);
    records.push_back(record);
  }
  return testing_support::MemberFileBytes(records);
}

// The order sets the record numbers that the tests use, counted from 1, so a member inserted in
// the middle would shift the later ones. The time word 0x8421 unpacks to 16 hours, 33 minutes and
// 1 two-second step, the 16:33:02 that the CSV listing expects.
const std::vector<Member> kMembers = {
    {"Anna Smith", 20, PackedDate(2026, 12, 1)},        // 1: lapsed
    {"Bo Baker", 50, PackedDate(2027, 2, 28, 0x8421)},  // 2: paid ahead, with a time
    {"Cy Jones", 10, 0},                                // 3: no end date
    {"Zo\x89 Adams", 90, PackedDate(2027, 1, 4)},       // 4: o diaeresis
    {"Di Moss", 30, PackedDate(2027, 2, 30)},           // 5: a day not on the calendar
    {"ANNA SMITH", 5, PackedDate(2027, 6, 1)},          // 6: a second Anna Smith
    {"Ed Lee", 20, PackedDate(2107, 12, 1)},            // 7: at the end of the years
    {"Fay Wu", 20, PackedDate(2026, 12, 25)},           // 8: three days left
};

// `board` with the `size` bytes at `offset` of record `number` (from 1) replaced by `bytes`.
Bytes Patched(Bytes board, size_t number, size_t offset, const Bytes& bytes) {
  // Records are 315 bytes with no file header: offset 114 of record 3 is 2 * 315 + 114 = byte 744.
  // As many bytes are taken out as put in, so the file keeps its length, and the board comes by
  // value, so the caller's copy stays as it was.
  board.replace((number - 1) * 315 + offset, bytes.size(), bytes);
  return board;
}

Bytes LevelBytes(int16_t level) {
  // Low byte first, as the record stores it. Going through the unsigned type makes the shift plain
  // for negative levels: -32768 becomes 0x8000 and is stored as 00 80, and 55 as 37 00.
  const auto bits = static_cast<uint16_t>(level);
  return {static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
}

Bytes ExpiryBytes(uint32_t expiry) {
  Bytes bytes;
  // Low byte first; the cast keeps the lowest 8 bits of each shifted value. The time word is thus
  // stored ahead of the date word.
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(expiry >> (8 * i));
  return bytes;
}

TEST(LkusersChangeEndToEnd, ChangesOnlyTheBytesOfItsFields) {
  const Bytes original = RandomBoard(kMembers, 20261222);
  struct Change {
    size_t offset;
    Bytes bytes;
  };
  struct Case {
    std::vector<std::string> args;
    size_t number;
    std::vector<Change> changes;
  };
  const Bytes kCleared(8, '\0');
  const Case cases[] = {
      {{"--set", "3", "--level", "55"}, 3, {{114, LevelBytes(55)}}},
      {{"--set", "3", "--level=-32768"}, 3, {{114, LevelBytes(-32768)}}},
      {{"--set", "2", "--end", "2027-06-30"}, 2, {{152, ExpiryBytes(PackedDate(2027, 6, 30))}}},
      {{"--set", "4", "--end", "+10"}, 4, {{152, ExpiryBytes(PackedDate(2027, 1, 1))}}},
      {{"--set", "4", "--end", "-22"}, 4, {{152, ExpiryBytes(PackedDate(2026, 11, 30))}}},
      {{"--set", "5", "--end", "none"}, 5, {{152, ExpiryBytes(0)}}},
      {{"--set", "1", "--clear-block"}, 1, {{116, kCleared}}},
      {{"LKUSERS.DAT", "--clear-block", "--end=2030-01-01", "--level", "-1", "--set", "8"},
       8,
       {{114, LevelBytes(-1)}, {116, kCleared}, {152, ExpiryBytes(PackedDate(2030, 1, 1))}}},
      // Lapsed: thirty days from today. Paid ahead: from its end, and the time word goes.
      {{"--renew", "1", "30"}, 1, {{152, ExpiryBytes(PackedDate(2027, 1, 21))}}},
      {{"--renew", "2", "30"}, 2, {{152, ExpiryBytes(PackedDate(2027, 3, 30))}}},
      // By name: whole, in any letter case, given in UTF-8.
      {{"--set", "zo\xC3\xAB ADAMS", "--level", "9"}, 4, {{114, LevelBytes(9)}}},
      // A capital E diaeresis, which code page 437 lacks, finds the small one.
      {{"--set", "ZO\xC3\x8B ADAMS", "--level", "9"}, 4, {{114, LevelBytes(9)}}},
      // A renewal with a level: both.
      {{"--renew", "1", "30", "--level", "50"},
       1,
       {{114, LevelBytes(50)}, {152, ExpiryBytes(PackedDate(2027, 1, 21))}}},
      {{"--renew", "fay wu", "7"}, 8, {{152, ExpiryBytes(PackedDate(2027, 1, 1))}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    TempBoard board;
    WriteFile("LKUSERS.DAT", original);
    ProcessResult result = RunToday(c.args);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    Bytes expected = original;
    for (const Change& change : c.changes) {
      expected = Patched(expected, c.number, change.offset, change.bytes);
    }
    EXPECT_TRUE(ReadFile("LKUSERS.DAT") == expected) << "the file differs beyond the change";
  }
}

TEST(LkusersChangeEndToEnd, KeepsWhatTheBoardWritesMeanwhile) {
  if (kUnderWine) GTEST_SKIP() << "a Windows build has no fault switch";
  const Bytes original = RandomBoard(kMembers, 7);
  struct Case {
    const char* waits_at;
    // What the board, which takes no lock, writes into record 2 meanwhile.
    std::vector<std::pair<size_t, Bytes>> by_board;
  };
  const Case cases[] = {
      // Its one write, of the level to the end date: the bytes around that span are kept.
      {"write:member:1", {{100, "N"}, {200, "X"}}},
      // Its third read, just before the write (the search's two, its records and its end, come
      // first), while the table is shown: the lapse block, between the two changed fields, is
      // kept too.
      {"read:member:3", {{116, "BOARD123"}, {140, "Y"}, {200, "X"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.waits_at);
    TempBoard board;
    WriteFile("LKUSERS.DAT", original);
    const std::string pause = board.path + "/../" + std::to_string(getpid()) + "-change.paused";
    const int change = testing_support::StartProcess(
        kVariant,
        {"--date=2026-12-22", std::string("--fault=") + c.waits_at + ":pause:" + pause, "--set",
         "2", "--level", "7", "--end", "2027-12-31"},
        board.path + "-change.out", board.path + "-change.err");
    for (int tries = 0; tries < 60000 && !FileExists(pause); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(FileExists(pause)) << "the change did not come to " << c.waits_at;
    Bytes by_board = original;
    for (const auto& [offset, bytes] : c.by_board) by_board = Patched(by_board, 2, offset, bytes);
    WriteFile("LKUSERS.DAT", by_board);
    std::remove(pause.c_str());
    EXPECT_EQ(testing_support::WaitProcess(change), 0) << ReadFile(board.path + "-change.err");
    Bytes expected = Patched(by_board, 2, 114, LevelBytes(7));
    expected = Patched(expected, 2, 152, ExpiryBytes(PackedDate(2027, 12, 31)));
    EXPECT_TRUE(ReadFile("LKUSERS.DAT") == expected);
    std::remove((board.path + "-change.out").c_str());
    std::remove((board.path + "-change.err").c_str());
  }
}

TEST(LkusersChangeEndToEnd, MakesAChangeWithOneWrite) {
  if (kUnderWine) GTEST_SKIP() << "a Windows build has no fault switch";
  const Bytes original = RandomBoard(kMembers, 9);
  Bytes changed = Patched(original, 8, 114, LevelBytes(-1));
  changed = Patched(changed, 8, 116, Bytes(8, '\0'));
  changed = Patched(changed, 8, 152, ExpiryBytes(PackedDate(2030, 1, 1)));
  struct Case {
    const char* fault;
    int status;
    const Bytes& after;
    std::string err;
  };
  const Case cases[] = {
      // There is no second write to fail, so no record is left half changed.
      {"--fault=write:member:2:EIO", 0, changed, ""},
      // The one write fails: the record is as it was.
      {"--fault=write:member:1:EIO", 1, original,
       "lkusers: LKUSERS.DAT: cannot write the change of record 8 (\"Fay Wu\"): input/output "
       "error (DOS error 160)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    TempBoard board;
    WriteFile("LKUSERS.DAT", original);
    ProcessResult result =
        RunProcess(kVariant, {"--date=2026-12-22", c.fault, "--set", "8", "--level", "-1",
                              "--clear-block", "--end", "2030-01-01"});
    EXPECT_EQ(result.exit_status, c.status) << result.err;
    EXPECT_EQ(result.err, c.err);
    EXPECT_TRUE(ReadFile("LKUSERS.DAT") == c.after);
  }
}

TEST(LkusersChangeEndToEnd, ARenewalSaysWhenTheMemberStaysAtTheLapsedLevel) {
  // Level 10 is the one the standard settings lapse members to.
  const Bytes original = RandomBoard(
      {{"Anna Smith", 10, PackedDate(2026, 12, 1)}, {"Bo Baker", 50, PackedDate(2027, 2, 28)}}, 11);
  const Bytes renewed = ExpiryBytes(PackedDate(2027, 1, 21));
  const std::string kStays =
      "lkusers: LKUSERS.DAT: record 1 (\"Anna Smith\") stays at the lapsed level 10, with a "
      "lapsed member's access; to give it a member's level, renew with --level: --renew 1 30 "
      "--level N\n";
  struct Case {
    std::vector<std::string> args;
    Bytes settings;  // "" for none
    std::string err;
    size_t number;  // the record changed
    std::vector<std::pair<size_t, Bytes>> changes;
  };
  const Case cases[] = {
      {{"--renew", "1", "30"}, testing_support::StandardConfig(), kStays, 1, {{152, renewed}}},
      {{"--renew", "anna smith", "30", "--dry-run"},
       testing_support::StandardConfig(),
       kStays + "lkusers: LKUSERS.DAT: a dry run; nothing was written\n",
       1,
       {}},
      {{"--renew", "1", "30", "--level", "50"},
       testing_support::StandardConfig(),
       "",
       1,
       {{114, LevelBytes(50)}, {152, renewed}}},
      // Above the lapsed level, or with no settings beside the file to tell it: no word.
      {{"--renew", "2", "30"},
       testing_support::StandardConfig(),
       "",
       2,
       {{152, ExpiryBytes(PackedDate(2027, 3, 30))}}},
      {{"--renew", "1", "30"}, "", "", 1, {{152, renewed}}},
      {{"--renew", "1", "30"},
       testing_support::StandardConfigWith(1, "ten"),
       "lkusers: LKEEP.CFG: cannot read line 1: not a number a run takes (DOS error 106); "
       "whether the member stays at the lapsed level is not known\n",
       1,
       {{152, renewed}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args.back() + (c.settings.empty() ? " alone" : ""));
    TempBoard board;
    WriteFile("LKUSERS.DAT", original);
    if (!c.settings.empty()) WriteFile("LKEEP.CFG", c.settings);
    ProcessResult result = RunToday(c.args);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err, c.err);
    Bytes expected = original;
    for (const auto& [offset, bytes] : c.changes) {
      expected = Patched(expected, c.number, offset, bytes);
    }
    EXPECT_TRUE(ReadFile("LKUSERS.DAT") == expected);
  }

  // The settings are those beside the member file, not those of the current directory.
  TempBoard board;
  ASSERT_EQ(mkdir("BOARD", 0755), 0);
  WriteFile("BOARD/LKUSERS.DAT", original);
  WriteFile("BOARD/LKEEP.CFG", testing_support::StandardConfigWith(1, "50"));
  WriteFile("LKEEP.CFG", testing_support::StandardConfig());
  ProcessResult result = RunToday({"--renew", "2", "30", "--dry-run", "BOARD\\LKUSERS.DAT"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err,
            "lkusers: BOARD\\LKUSERS.DAT: record 2 (\"Bo Baker\") stays at the lapsed level 50, "
            "with a lapsed member's access; to give it a member's level, renew with --level: "
            "--renew 2 30 --level N\n"
            "lkusers: BOARD\\LKUSERS.DAT: a dry run; nothing was written\n");
}

TEST(LkusersChangeEndToEnd, ShowsTheMemberBeforeAndAfter) {
  TempBoard board;
  WriteFile("LKUSERS.DAT", RandomBoard(kMembers, 1));
  // Records 1 and 6 have the same name when letter case is ignored, so the tool lists both and
  // changes neither. The -- ends the options and leaves LKUSERS.DAT as the file to work on.
  ProcessResult result = RunToday({"--renew", "ANNA smith", "30", "--", "LKUSERS.DAT"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "lkusers: LKUSERS.DAT: 2 members are named \"ANNA smith\"; give the record number of "
            "the one to change:\n"
            "#  Name        Level  Ends        Time      Days left\n"
            "1  Anna Smith     20  2026-12-01  00:00:00        -21\n"
            "6  ANNA SMITH      5  2027-06-01  00:00:00        164\n");

  // A record number settles which of the two is meant. The end date moves 30 calendar days, from 1
  // June to 1 July. Days left are counted otherwise, at 365 a year and 30 a month: 365 - 6 * 30 -
  // 21 = 164 before, and 365 - 5 * 30 - 21 = 194 after.
  result = RunToday({"--renew", "6", "30"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out,
            "        #  Name        Level  Ends        Time      Days left\n"
            "before  6  ANNA SMITH      5  2027-06-01  00:00:00        164\n"
            "after   6  ANNA SMITH      5  2027-07-01  00:00:00        194\n");

  // What is there already is not written again.
  const Bytes before = ReadFile("LKUSERS.DAT");
  // Record 3 has level 10 and no end date already. Asking for what is there counts as success,
  // with status 0 and a note on standard error.
  result = RunToday({"--set", "3", "--level", "10", "--end", "none"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err,
            "lkusers: LKUSERS.DAT: record 3 (\"Cy Jones\") holds these already; nothing was "
            "written\n");
  EXPECT_TRUE(ReadFile("LKUSERS.DAT") == before);
}

// Fixes the order of the steps: the before and after lines must have reached standard output
// before the member file is written. If the write came first, the file would be changed by the
// time the output failed.
TEST(LkusersChangeEndToEnd, AChangeThatCannotBeShownIsNotMade) {
  TempBoard board;
  const Bytes original = RandomBoard(kMembers, 8);
  WriteFile("LKUSERS.DAT", original);
  // A shell is needed for the redirection. Writing to /dev/full fails as on a full disk, and since
  // RunToday is not used here, the date is given by hand.
  ProcessResult result =
      RunProcess("/bin/sh", {"-c", kVariant + " --date=2026-12-22 --renew 1 30 >/dev/full"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err,
            "lkusers: standard output: cannot write: the disk is full (DOS error 101)\n"
            "lkusers: LKUSERS.DAT: nothing was written\n");
  EXPECT_TRUE(ReadFile("LKUSERS.DAT") == original);
}

TEST(LkusersChangeEndToEnd, ADryRunShowsTheChangeAndWritesNothing) {
  TempBoard board;
  const Bytes original = RandomBoard(kMembers, 2);
  WriteFile("LKUSERS.DAT", original);
  // Both ways to change a member, with --dry-run last in one and first in the other, so its place
  // among the arguments does not matter. They share a board because neither may alter it.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--set", "2", "--level", "1", "--end", "none", "--clear-block",
                                 "--dry-run"},
        std::vector<std::string>{"--dry-run", "--renew", "2", "1"}}) {
    SCOPED_TRACE(args[0]);
    ProcessResult result = RunToday(args);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    // The heading is indented by 8 spaces, the width of the before and after labels, so the # is
    // the ninth character.
    EXPECT_EQ(result.out.substr(0, 9), "        #");
    EXPECT_NE(result.out.find("\nafter   2  Bo Baker"), std::string::npos) << result.out;
    EXPECT_EQ(result.err, "lkusers: LKUSERS.DAT: a dry run; nothing was written\n");
    EXPECT_TRUE(ReadFile("LKUSERS.DAT") == original);
  }
}

TEST(LkusersChangeEndToEnd, RefusesWhatItCannotChangeAndWritesNothing) {
  TempBoard board;
  const Bytes original = RandomBoard(kMembers, 3);
  WriteFile("LKUSERS.DAT", original);
  const std::string kEndForms =
      " is not a date from 1980-01-01 to 2107-12-31 as YYYY-MM-DD, +N or -N days from today, or "
      "none\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"--set", "9", "--level", "1"},
       "lkusers: LKUSERS.DAT: no member with the record number 9 (the file holds 8)\n"},
      {{"--set", "0", "--level", "1"},
       "lkusers: LKUSERS.DAT: no member with the record number 0 (the file holds 8)\n"},
      // 2^64 + 1: a number that wrapped round would be record 1.
      {{"--set", "18446744073709551617", "--level", "1"},
       "lkusers: LKUSERS.DAT: no member with the record number 18446744073709551617 (the file "
       "holds 8)\n"},
      {{"--set", "00000000000000000000000000001000", "--level", "1"},
       "lkusers: LKUSERS.DAT: no member with the record number 00000000000000000000000000001000 "
       "(the file holds 8)\n"},
      {{"--set", "Anna", "--level", "1"}, "lkusers: LKUSERS.DAT: no member named \"Anna\"\n"},
      {{"--set", "\xE6\x9D\x8E", "--level", "1"},
       "lkusers: the member's name \"\xE6\x9D\x8E\" holds \"\xE6\x9D\x8E\", which no member file "
       "name can hold (not UTF-8, or not in code page 437)\n"},
      {{"--set", "1", "--level", "32768"},
       "lkusers: --level \"32768\" is not a whole number from -32768 to 32767\n"},
      {{"--set", "1", "--level", "+-5"},
       "lkusers: --level \"+-5\" is not a whole number from -32768 to 32767\n"},
      {{"--set", "1", "--end", "2108-01-01"}, "lkusers: --end \"2108-01-01\"" + kEndForms},
      {{"--set", "1", "--end", "-17200"}, "lkusers: --end \"-17200\"" + kEndForms},
      {{"--set", "1", "--end", "2027-02-29"}, "lkusers: --end \"2027-02-29\"" + kEndForms},
      {{"--renew", "1", "0"},
       "lkusers: --renew \"0\" is not a whole number of days from 1 to 32767\n"},
      {{"--renew", "3", "30"},
       "lkusers: LKUSERS.DAT: record 3 (\"Cy Jones\") has no end date to renew from; give the "
       "end date with --set 3 --end YYYY-MM-DD\n"},
      {{"--renew", "5", "30"},
       "lkusers: LKUSERS.DAT: record 5 (\"Di Moss\") ends on 2027-02-30, which is not a day of "
       "the calendar; give the end date with --set 5 --end YYYY-MM-DD\n"},
      {{"--renew", "7", "31"},
       "lkusers: LKUSERS.DAT: record 7 (\"Ed Lee\") would end on 2108-01-01, outside the years "
       "1980 to 2107 that a member record holds; give the end date with --set 7 --end "
       "YYYY-MM-DD\n"},
      {{"--set", "1", "--level", "1", "NOSUCH.DAT"},
       "lkusers: NOSUCH.DAT: cannot open: no such file (DOS error 2)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    ProcessResult result = RunToday(c.args);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
  EXPECT_TRUE(ReadFile("LKUSERS.DAT") == original);

  // A read-only member file is not opened for a change, but a dry run reads it.
  ASSERT_EQ(chmod("LKUSERS.DAT", 0444), 0);
  ProcessResult result = RunToday({"--set", "1", "--level", "1"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err,
            "lkusers: LKUSERS.DAT: cannot open: access denied (read-only, a directory, or not a "
            "regular file) (DOS error 5)\n");
  EXPECT_EQ(RunToday({"--set", "1", "--level", "1", "--dry-run"}).exit_status, 0);
  EXPECT_TRUE(ReadFile("LKUSERS.DAT") == original);

  // A file of as many records as a run takes is changed; one more, and it is not.
  const Bytes most = original + Bytes((32767 - kMembers.size()) * 315, '\0');
  WriteFile("MOST.DAT", most);
  result = RunToday({"--set", "32767", "--level", "1", "MOST.DAT"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_TRUE(ReadFile("MOST.DAT") == Patched(most, 32767, 114, LevelBytes(1)));
  const Bytes too_many = original + Bytes((32768 - kMembers.size()) * 315, '\0');
  WriteFile("BIG.DAT", too_many);
  result = RunToday({"--set", "1", "--level", "1", "BIG.DAT"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err,
            "lkusers: BIG.DAT: 32768 records, more than the 32,767 a run takes; lkusers changes "
            "only a file that a run can take\n");
  EXPECT_TRUE(ReadFile("BIG.DAT") == too_many);
}

// A record lock on the whole member file held by this process while the object lives, as a run
// (F_WRLCK) or a preview (F_RDLCK) holds it.
struct HeldLock {
  explicit HeldLock(short type) {
    // A write lock needs a descriptor open for writing and a read lock one open for reading, so
    // the type of lock picks the mode.
    fd = open("LKUSERS.DAT", type == F_WRLCK ? O_RDWR : O_RDONLY);
    // The zeroed start and length mean from the first byte to the end of the file, however long it
    // grows.
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    // F_SETLK fails at once where F_SETLKW would wait. The constructor cannot report failure
    // itself, so a test checks ok before relying on the lock.
    ok = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0;
  }
  ~HeldLock() {
    // Closing gives up the lock. So does closing any other descriptor this process has on the same
    // file, which means the file must not be read while the lock is needed.
    if (fd >= 0) close(fd);
  }
  // A copy would close the same descriptor a second time.
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  int fd = -1;
  bool ok = false;
};

// The message names the holder, so the tests can check that the process id comes from the lock's
// real owner: the test itself or a run it started.
std::string InUse(int pid) {
  return "lkusers: LKUSERS.DAT: in use by a run or another member file change (process " +
         std::to_string(pid) + "); nothing was written; try again when it has ended\n";
}

TEST(LkusersChangeEndToEnd, WaitsForNoOneWhileTheFileIsInUse) {
  if (kUnderWine) GTEST_SKIP() << "a POSIX record lock means nothing to wine";
  TempBoard board;
  const Bytes original = RandomBoard(kMembers, 4);
  WriteFile("LKUSERS.DAT", original);
  struct Case {
    short held;
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {F_WRLCK, {"--set", "1", "--level", "1"}, 75},
      {F_WRLCK, {"--renew", "1", "30", "--dry-run"}, 75},
      // Beside a preview a change waits too, and a dry run goes ahead.
      {F_RDLCK, {"--renew", "1", "30"}, 75},
      {F_RDLCK, {"--renew", "1", "30", "--dry-run"}, 0},
      // A member added or renamed takes the same locks.
      {F_WRLCK, {"--add", "Gil Ng"}, 75},
      {F_RDLCK, {"--add", "Gil Ng"}, 75},
      {F_RDLCK, {"--add", "Gil Ng", "--dry-run"}, 0},
      {F_RDLCK, {"--rename", "1", "Anne Smith"}, 75},
      {F_WRLCK, {"--rename", "1", "Anne Smith", "--dry-run"}, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back() + (c.held == F_WRLCK ? " (written)" : ""));
    HeldLock lock(c.held);
    ASSERT_TRUE(lock.ok);
    ProcessResult result = RunToday(c.args);
    EXPECT_EQ(result.exit_status, c.status) << result.err;
    if (c.status == 75) {
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, InUse(getpid()));
    }
    EXPECT_TRUE(ReadFile("LKUSERS.DAT") == original);
  }
  EXPECT_EQ(RunToday({"--set", "1", "--level", "1"}).exit_status, 0) << "once nothing holds it";
}

// The same refusal with a real run as the holder, in place of a lock taken by the test. The board
// has 500 records, so the hundredth write-back falls well inside the run.
TEST(LkusersChangeEndToEnd, RefusedWhileARunIsUnderway) {
  if (kUnderWine) GTEST_SKIP() << "a Windows build has no fault switch";
  TempBoard board;
  WriteFile("LKUSERS.DAT", testing_support::BusyBoard(500));
  WriteFile("LKEEP.CFG", testing_support::StandardConfig());
  // The run waits at its hundredth write-back until the test lets it go on.
  const std::string pause = board.path + "/../" + std::to_string(getpid()) + "-run.paused";
  const int run = testing_support::StartProcess(
      LAPSEKEEPER_VARIANT, {"--date=2026-12-22", "--fault=write:member:100:pause:" + pause},
      board.path + "-run.out", board.path + "-run.err");
  for (int tries = 0; tries < 60000 && !FileExists(pause); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(FileExists(pause)) << "the run did not reach its hundredth record";
  // By now the run has changed part of the file, so this snapshot and not the starting board is
  // what the refused change must leave. The run's lock is not affected by this process closing the
  // file.
  const Bytes during = ReadFile("LKUSERS.DAT");
  ProcessResult result = RunToday({"--set", "3", "--level", "1"});
  EXPECT_EQ(result.exit_status, 75);
  EXPECT_EQ(result.err, InUse(run));
  EXPECT_TRUE(ReadFile("LKUSERS.DAT") == during);
  std::remove(pause.c_str());
  // The run still ends well, so the refused change did not disturb it.
  EXPECT_EQ(testing_support::WaitProcess(run), 0);
  std::remove((board.path + "-run.out").c_str());
  std::remove((board.path + "-run.err").c_str());
}

// This tool goes by the machine's clock, so the end date is given in full: +N or a renewal would
// give another result each day. Bo Baker's old time of day goes, as the new date is packed with
// none.
TEST(LkusersChangeEndToEnd, TheShippedToolSetsAnEndDate) {
  TempBoard board;
  const Bytes original = RandomBoard(kMembers, 5);
  WriteFile("LKUSERS.DAT", original);
  ProcessResult result = RunProcess(kTool, {"--set", "Bo Baker", "--end", "2030-01-31"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_TRUE(ReadFile("LKUSERS.DAT") ==
              Patched(original, 2, 152, ExpiryBytes(PackedDate(2030, 1, 31))));
}

TEST(LkusersFindEndToEnd, FiltersAloneAndTogether) {
  TempBoard board;
  WriteFile("LKUSERS.DAT", RandomBoard(kMembers, 6));
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const std::string kHeading = "record,name,level,end,time,days_left\r\n";
  const Case cases[] = {
      // Sorted by end date, the lapsed first; no end date never within any number of days.
      {{"--expiring", "16"},
       "#  Name        Level  Ends        Time      Days left\n"
       "1  Anna Smith     20  2026-12-01  00:00:00        -21\n"
       "8  Fay Wu         20  2026-12-25  00:00:00          3\n"},
      {{"--csv", "--expiring", "0"}, kHeading + "1,Anna Smith,20,2026-12-01,00:00:00,-21\r\n"},
      // Days left as a run counts them, by 30-day months: 28 February is 71 days away then,
      // though 68 on the calendar.
      {{"--csv", "--expiring", "70"},
       kHeading + "1,Anna Smith,20,2026-12-01,00:00:00,-21\r\n8,Fay Wu,20,2026-12-25,00:00:00,3\r\n"
                  "4,Zo\u00EB Adams,90,2027-01-04,00:00:00,17\r\n"},
      {{"--csv", "--expiring", "71"},
       kHeading + "1,Anna Smith,20,2026-12-01,00:00:00,-21\r\n8,Fay Wu,20,2026-12-25,00:00:00,3\r\n"
                  "4,Zo\u00EB Adams,90,2027-01-04,00:00:00,17\r\n"
                  "2,Bo Baker,50,2027-02-28,16:33:02,71\r\n"},
      {{"--csv", "--level", "20"},
       kHeading +
           "1,Anna Smith,20,2026-12-01,00:00:00,-21\r\n7,Ed Lee,20,2107-12-01,00:00:00,29544\r\n"
           "8,Fay Wu,20,2026-12-25,00:00:00,3\r\n"},
      {{"--csv", "--name", "sMiTh"},
       kHeading +
           "1,Anna Smith,20,2026-12-01,00:00:00,-21\r\n6,ANNA SMITH,5,2027-06-01,00:00:00,164\r\n"},
      {{"--csv", "--name", "\xC3\xAB A"},
       kHeading + "4,Zo\u00EB Adams,90,2027-01-04,00:00:00,17\r\n"},
      {{"--csv", "--name", "O\xC3\x8B A"},
       kHeading + "4,Zo\u00EB Adams,90,2027-01-04,00:00:00,17\r\n"},
      {{"--level", "20", "--expiring", "30", "--name", "W", "--csv"},
       kHeading + "8,Fay Wu,20,2026-12-25,00:00:00,3\r\n"},
      {{"--level", "20", "--name", "A"},
       "#  Name        Level  Ends        Time      Days left\n"
       "1  Anna Smith     20  2026-12-01  00:00:00        -21\n"
       "8  Fay Wu         20  2026-12-25  00:00:00          3\n"},
      {{"--level", "20", "--name", "nobody"}, "#  Name  Level  Ends        Time      Days left\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    ProcessResult result = RunToday(c.args);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
  }
  for (const std::vector<std::string>& refused :
       {std::vector<std::string>{"--expiring", "-1"}, std::vector<std::string>{"--level", "x"},
        std::vector<std::string>{"--name", "\xE2\x82\xAC"}}) {
    SCOPED_TRACE(refused[0]);
    ProcessResult result = RunToday(refused);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "");
  }
}

}  // namespace
