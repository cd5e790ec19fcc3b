// SPDX-License-Identifier: MIT
// lkusers making and mending names, run as a process on a board in a temporary directory: an
// import from a spreadsheet's CSV with blanks around its fields and names code page 437 cannot
// hold, with and without --transliterate; --add appending the very record --import makes of the
// same row, and refusing a name another member holds, a file ending in a part-record and what a
// cut write leaves; --rename writing the name's bytes and no others.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/lkusers_run.h"
#include "input/member_record.h"
#include "support/board.h"
#include "support/process.h"
#include "support/seeded_random.h"

namespace {

using testing_support::Bytes;
using testing_support::kUnderWine;
using testing_support::ListDir;
using testing_support::PackedDate;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::TempBoard;
using testing_support::WriteFile;

using lkusers_e2e::kVariant;
using lkusers_e2e::RunToday;

constexpr bool kTransliterates = LKUSERS_TRANSLITERATES;

// What a build without ICU says of the option, with status 64.
std::string NoTransliteration() {
  return std::string("lkusers: --transliterate ") +
         (kUnderWine ? "is not available in the Windows build, which has no ICU"
                     : "is not available in this build of lkusers, which was made without ICU") +
         "; give the names as code page 437 holds them\n";
}

struct Member {
  std::string name;  // CP437
  int16_t level;
  uint32_t expiry;
};

// Records whose every byte but the name, the level and the end date is random, the name area
// after the name included, as a board's own file has them.
Bytes RandomRecords(const std::vector<Member>& members, uint64_t seed) {
  testing_support::SeededRandom random{seed};
  std::vector<input::MemberRecord> records;
  for (const Member& member : members) {
    input::MemberRecord record;
    for (uint8_t& byte : record.bytes) byte = static_cast<uint8_t>(random.Byte());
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

const std::vector<Member> kMembers = {
    {"Anna Smith", 20, PackedDate(2027, 1, 5)},
    {"Spacey  Sam", 50, 0},
    {"Ren\x82"
     "e M\x81ller",
     30, PackedDate(2026, 12, 1)},
};

// The sheet an operator saved: padded fields, letters code page 437 holds (é, ü, á), a Z with
// caron it lacks, a Cyrillic name and an emoji.
const char kSheet[] =
    "name,level,end\r\n"
    "  Spacey Sam ,20,2027-02-04\r\n"
    "Ren\u00E9e M\u00FCller,30,\r\n"
    "\u017Dofie Nov\u00E1kov\u00E1,40,\r\n"
    "\u042F\u043D\u0430,\t50 ,+30\r\n";
const char kEmojiRow[] = "Sam \U0001F600,10,\r\n";

TEST(LkusersImportEndToEnd, TakesBlanksOffAndTransliteratesOnlyWhenAsked) {
  TempBoard board;
  WriteFile("members.csv", std::string(kSheet) + kEmojiRow);

  // Without the option every name code page 437 cannot hold is refused, and the way through is
  // named where there is one.
  ProcessResult plain = RunToday({"--import", "members.csv", "LKUSERS.DAT"});
  EXPECT_EQ(plain.exit_status, 1);
  EXPECT_EQ(plain.out, "");
  EXPECT_EQ(plain.err,
            "members.csv:4: the name holds \"\u017D\", which cannot be written in code page 437\n"
            "members.csv:5: the name holds \"\u042F\", which cannot be written in code page 437\n"
            "members.csv:6: the name holds \"\U0001F600\", which cannot be written in code page "
            "437\n"
            "lkusers: members.csv: 3 rows refused; nothing was written\n" +
                std::string(kTransliterates ? "lkusers: --import --transliterate writes a name "
                                              "that code page 437 cannot hold as its nearest "
                                              "spelling in it\n"
                                            : ""));
  EXPECT_EQ(ListDir(), std::vector<std::string>{"members.csv"});

  // With it the emoji, which has no spelling, is refused still.
  ProcessResult emoji = RunToday({"--import", "members.csv", "LKUSERS.DAT", "--transliterate"});
  if (!kTransliterates) {
    EXPECT_EQ(emoji.exit_status, 64);
    EXPECT_EQ(emoji.err, NoTransliteration());
    EXPECT_EQ(ListDir(), std::vector<std::string>{"members.csv"});
    return;
  }
  EXPECT_EQ(emoji.exit_status, 1);
  EXPECT_EQ(
      emoji.err,
      "members.csv:6: the name holds \"\U0001F600\", which cannot be written in code page 437 "
      "and has no spelling in it\n"
      "lkusers: members.csv: 1 row refused; nothing was written\n");
  EXPECT_EQ(ListDir(), std::vector<std::string>{"members.csv"});

  WriteFile("members.csv", kSheet);
  ProcessResult made = RunToday({"--transliterate", "--import", "members.csv", "LKUSERS.DAT"});
  EXPECT_EQ(made.exit_status, 0) << made.err;
  EXPECT_EQ(made.out, "wrote 4 members to LKUSERS.DAT\n");
  EXPECT_EQ(made.err,
            "members.csv:2: the blanks around the name were taken off\n"
            "members.csv:4: \u017Dofie Nov\u00E1kov\u00E1 written as Zofie Nov\u00E1kov\u00E1\n"
            "members.csv:5: \u042F\u043D\u0430 written as Yana\n"
            "members.csv:5: the blanks around the level were taken off\n");
  // The name bytes as code page 437 holds them: é 0x82, ü 0x81, á 0xA0.
  const Bytes records = ReadFile("LKUSERS.DAT");
  ASSERT_EQ(records.size(), 4u * 315u);
  EXPECT_EQ(records.substr(0, 11),
            "\x0A"
            "Spacey Sam");
  EXPECT_EQ(records.substr(315, 13),
            "\x0C"
            "Ren\x82"
            "e M\x81ller");
  EXPECT_EQ(records.substr(630, 15),
            "\x0E"
            "Zofie Nov\xA0k"
            "ov\xA0");
  EXPECT_EQ(records.substr(945, 5),
            "\x04"
            "Yana");
  ProcessResult listed = RunToday({"--csv"});
  EXPECT_EQ(listed.out,
            "record,name,level,end,time,days_left\r\n"
            "1,Spacey Sam,20,2027-02-04,00:00:00,47\r\n"
            "2,Ren\u00E9e M\u00FCller,30,,,\r\n"
            "3,Zofie Nov\u00E1kov\u00E1,40,,,\r\n"
            "4,Yana,50,2027-01-21,00:00:00,34\r\n");
  // The member is found by the name the operator knows.
  ProcessResult renewed = RunToday({"--renew", "Spacey Sam", "30", "--dry-run"});
  EXPECT_EQ(renewed.exit_status, 0) << renewed.err;
}

TEST(LkusersAddEndToEnd, AppendsTheRecordThatImportMakesOfTheRow) {
  TempBoard board;
  const Bytes original = RandomRecords(kMembers, 1);
  WriteFile("LKUSERS.DAT", original);
  WriteFile("row.csv", "Spacey Sam,20,2027-02-04\r\n");
  ASSERT_EQ(RunToday({"--import", "row.csv", "ROW.DAT"}).exit_status, 0);
  const Bytes imported = ReadFile("ROW.DAT");

  ProcessResult dry =
      RunToday({"--add", "Spacey Sam", "--level", "20", "--end", "2027-02-04", "--dry-run"});
  EXPECT_EQ(dry.exit_status, 0) << dry.err;
  EXPECT_EQ(dry.out, "would add record 4: Spacey Sam, level 20, end 2027-02-04\n");
  EXPECT_EQ(dry.err, "lkusers: LKUSERS.DAT: a dry run; nothing was written\n");
  EXPECT_TRUE(ReadFile("LKUSERS.DAT") == original);

  ProcessResult added =
      RunToday({"--add", " Spacey Sam\t", "--level", "20", "--end", "+44", "lkusers.dat"});
  EXPECT_EQ(added.exit_status, 0) << added.err;
  EXPECT_EQ(added.out, "added record 4: Spacey Sam, level 20, end 2027-02-04\n");
  EXPECT_EQ(added.err, "lkusers: the blanks around the name were taken off\n");
  EXPECT_TRUE(ReadFile("LKUSERS.DAT") == original + imported);

  // Level 0 and no end date unless given.
  ProcessResult bare = RunToday({"--add", "Bo"});
  EXPECT_EQ(bare.exit_status, 0) << bare.err;
  EXPECT_EQ(bare.out, "added record 5: Bo, level 0, end none\n");
  Bytes bo(315, '\0');
  bo.replace(0, 3,
             "\x02"
             "Bo");
  EXPECT_TRUE(ReadFile("LKUSERS.DAT") == original + imported + bo);

  ProcessResult spelt = RunToday({"--add", "\u042F\u043D\u0430", "--transliterate"});
  if (kTransliterates) {
    EXPECT_EQ(spelt.exit_status, 0) << spelt.err;
    EXPECT_EQ(spelt.out, "added record 6: Yana, level 0, end none\n");
    EXPECT_EQ(spelt.err, "lkusers: \u042F\u043D\u0430 written as Yana\n");
    EXPECT_EQ(ReadFile("LKUSERS.DAT").size(), 6u * 315u);
  } else {
    EXPECT_EQ(spelt.exit_status, 64);
    EXPECT_EQ(spelt.err, NoTransliteration());
    EXPECT_EQ(ReadFile("LKUSERS.DAT").size(), 5u * 315u);
  }
}

TEST(LkusersAddEndToEnd, RefusesWhatItCannotAddAndWritesNothing) {
  TempBoard board;
  const Bytes original = RandomRecords(kMembers, 2);
  WriteFile("LKUSERS.DAT", original);
  // A cut during a write left part of a record at the end.
  WriteFile("CUT.DAT", original + Bytes(100, 'x'));
  const std::string nothing = "; nothing was added\n";
  const std::string hint =
      kTransliterates ? "lkusers: --transliterate writes it as its nearest spelling in code page "
                        "437\n"
                      : "";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"--add", "ANNA SMITH"},
       "lkusers: LKUSERS.DAT: record 1 (\"Anna Smith\") holds the name \"ANNA SMITH\" already, "
       "letter case aside: --set NAME could not tell the two apart" +
           nothing},
      {{"--add", "REN\u00C9E M\u00DCLLER"},
       "lkusers: LKUSERS.DAT: record 3 (\"Ren\u00E9e M\u00FCller\") holds the name "
       "\"REN\u00C9E M\u00DCLLER\" already, letter case aside: --set NAME could not tell the two "
       "apart" +
           nothing},
      {{"--add", "Bo", "CUT.DAT"},
       "lkusers: CUT.DAT: 1045 bytes, which is not a whole number of 315-byte records: the last "
       "100 are a part-record, as a cut during a write may leave; nothing was added, since a "
       "record after it would be read shifted. Put back the night's copy of the file, or cut it "
       "to its whole records (3), then add\n"},
      {{"--add", "\u042F\u043D\u0430"},
       "lkusers: the name holds \"\u042F\", which cannot be written in code page 437" + nothing +
           hint},
      {{"--add", "Sam \U0001F600"},
       "lkusers: the name holds \"\U0001F600\", which cannot be written in code page 437" +
           nothing},
      {{"--add", " "}, "lkusers: the name is empty; every member needs one" + nothing},
      {{"--add", "Bo", "--level", "high"},
       "lkusers: level \"high\" is not a whole number from -32768 to 32767" + nothing},
      {{"--add", "Bo", "--end", "2026-02-30"},
       "lkusers: end date \"2026-02-30\" is not a date from 1980-01-01 to 2107-12-31 as "
       "YYYY-MM-DD, +N or -N days from today, or none (or empty)" +
           nothing},
      {{"--add", "Bo", "MISSING.DAT"},
       "lkusers: MISSING.DAT: cannot open: no such file (DOS error 2)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args.back());
    ProcessResult result = RunToday(c.args);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_TRUE(ReadFile("LKUSERS.DAT") == original);
    EXPECT_TRUE(ReadFile("CUT.DAT") == original + Bytes(100, 'x'));
  }
}

TEST(LkusersAddEndToEnd, AWriteCutShortIsRefusedToAppendAfter) {
  if (kUnderWine) GTEST_SKIP() << "the fault switch is POSIX's";
  TempBoard board;
  const Bytes original = RandomRecords(kMembers, 3);
  WriteFile("LKUSERS.DAT", original);
  // The disk fills 100 bytes into the record (the write 215 short), as a cut may leave it.
  ProcessResult cut =
      RunProcess(kVariant, {"--date=2026-12-22", "--fault=write:any:1:full:215", "--add", "Bo"});
  EXPECT_EQ(cut.exit_status, 1);
  EXPECT_EQ(cut.out, "");
  EXPECT_EQ(cut.err,
            "lkusers: LKUSERS.DAT: cannot add record 4: the disk is full (DOS error 101)\n"
            "lkusers: LKUSERS.DAT: the file may end in a part of the record now; lkusers lists "
            "what it holds\n");
  const Bytes left = ReadFile("LKUSERS.DAT");
  ASSERT_EQ(left.size(), original.size() + 100);
  EXPECT_TRUE(left.substr(0, original.size()) == original);
  // The next one does not go after the part-record.
  ProcessResult next = RunToday({"--add", "Cy"});
  EXPECT_EQ(next.exit_status, 1);
  EXPECT_NE(next.err.find("the last 100 are a part-record"), std::string::npos) << next.err;
  EXPECT_TRUE(ReadFile("LKUSERS.DAT") == left);

  // A sync that fails is a write that failed.
  WriteFile("LKUSERS.DAT", original);
  ProcessResult unsynced =
      RunProcess(kVariant, {"--date=2026-12-22", "--fault=sync:any:1:EIO", "--add", "Bo"});
  EXPECT_EQ(unsynced.exit_status, 1);
  EXPECT_EQ(unsynced.out, "");
  EXPECT_NE(unsynced.err.find("LKUSERS.DAT: cannot add record 4: input/output error"),
            std::string::npos)
      << unsynced.err;
}

TEST(LkusersRenameEndToEnd, WritesTheNameAndNoOtherByte) {
  TempBoard board;
  const Bytes original = RandomRecords(kMembers, 4);
  WriteFile("LKUSERS.DAT", original);
  const auto with_name = [](Bytes file, size_t number, const Bytes& bytes) {
    file.replace((number - 1) * 315, bytes.size(), bytes);
    return file;
  };

  ProcessResult dry = RunToday({"--rename", "Spacey  Sam", "Spacey Sam", "--dry-run"});
  EXPECT_EQ(dry.exit_status, 0) << dry.err;
  EXPECT_EQ(dry.out, "record 2: Spacey  Sam -> Spacey Sam\n");
  EXPECT_EQ(dry.err, "lkusers: LKUSERS.DAT: a dry run; nothing was written\n");
  EXPECT_TRUE(ReadFile("LKUSERS.DAT") == original);

  // Shorter: what is left of the old name is cleared.
  ProcessResult shorter = RunToday({"--rename", "spacey  sam", " Spacey Sam "});
  EXPECT_EQ(shorter.exit_status, 0) << shorter.err;
  EXPECT_EQ(shorter.out, "record 2: Spacey  Sam -> Spacey Sam\n");
  EXPECT_EQ(shorter.err, "lkusers: the blanks around the name were taken off\n");
  Bytes expected = with_name(original, 2,
                             Bytes("\x0A"
                                   "Spacey Sam\0",
                                   12));
  EXPECT_TRUE(ReadFile("LKUSERS.DAT") == expected);

  // A member may take its own name in another letter case.
  ProcessResult own = RunToday({"--rename", "2", "SPACEY SAM"});
  EXPECT_EQ(own.exit_status, 0) << own.err;
  EXPECT_EQ(own.out, "record 2: Spacey Sam -> SPACEY SAM\n");
  expected = with_name(expected, 2,
                       "\x0A"
                       "SPACEY SAM");
  EXPECT_TRUE(ReadFile("LKUSERS.DAT") == expected);

  // Longer: over the random bytes after the name.
  ProcessResult longer = RunToday({"--rename", "2", "Spacey Sam Jr"});
  EXPECT_EQ(longer.exit_status, 0) << longer.err;
  EXPECT_EQ(longer.out, "record 2: SPACEY SAM -> Spacey Sam Jr\n");
  expected = with_name(expected, 2,
                       "\x0D"
                       "Spacey Sam Jr");
  EXPECT_TRUE(ReadFile("LKUSERS.DAT") == expected);

  ProcessResult spelt = RunToday({"--rename", "3", "\u017Dofie", "--transliterate"});
  if (kTransliterates) {
    EXPECT_EQ(spelt.exit_status, 0) << spelt.err;
    EXPECT_EQ(spelt.out, "record 3: Ren\u00E9e M\u00FCller -> Zofie\n");
    EXPECT_EQ(spelt.err, "lkusers: \u017Dofie written as Zofie\n");
    expected = with_name(expected, 3,
                         Bytes("\x05"
                               "Zofie\0\0\0\0\0\0\0",
                               13));
  } else {
    EXPECT_EQ(spelt.exit_status, 64);
    EXPECT_EQ(spelt.err, NoTransliteration());
  }
  EXPECT_TRUE(ReadFile("LKUSERS.DAT") == expected);

  // Refused: a name another member holds, one code page 437 cannot hold, no such member.
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"--rename", "2", "anna SMITH"},
       "lkusers: LKUSERS.DAT: record 1 (\"Anna Smith\") holds the name \"anna SMITH\" already, "
       "letter case aside: --set NAME could not tell the two apart; nothing was renamed\n"},
      {{"--rename", "1", "Sam \U0001F600"},
       "lkusers: the name holds \"\U0001F600\", which cannot be written in code page 437; "
       "nothing was renamed\n"},
      {{"--rename", "Nobody", "Bo"}, "lkusers: LKUSERS.DAT: no member named \"Nobody\"\n"},
      {{"--rename", "9", "Bo"},
       "lkusers: LKUSERS.DAT: no member with the record number 9 (the file holds 3)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args[2]);
    ProcessResult result = RunToday(c.args);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_TRUE(ReadFile("LKUSERS.DAT") == expected);
  }
}

}  // namespace
