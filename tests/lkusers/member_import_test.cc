// SPDX-License-Identifier: MIT
// Member records from CSV rows: the three columns, a header that names them, end dates in each
// form, and every row that cannot be read, named by its line.
#include "lkusers/member_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/member_record.h"
#include "support/board.h"

namespace lkusers {
namespace {

using testing_support::PackedDate;

// Relative ends are counted from this fixed day, so the expected dates hold whenever the tests
// run. It lies close to the year's end: +10 already lands on 2027-01-01.
const platform::DateReading kToday{2026, 12, 22};

// For CSV text that must be read without an error; ErrorsOf takes the rest.
std::vector<input::MemberRecord> Import(const std::string& csv) {
  std::vector<input::MemberRecord> records;
  const std::vector<RowError> errors = ImportMembers(csv, kToday, &records);
  // The message indexes errors[0] only when the check has failed, so there is at least one error
  // to show. The check is not fatal: the records still go back, and callers assert their number
  // before indexing them.
  EXPECT_TRUE(errors.empty()) << errors[0].line << ": " << errors[0].message;
  return records;
}

// The errors as "LINE: message" lines.
std::string ErrorsOf(const std::string& csv) {
  std::vector<input::MemberRecord> records;
  std::string lines;
  for (const RowError& error : ImportMembers(csv, kToday, &records)) {
    lines += std::to_string(error.line) + ": " + error.message + "\n";
  }
  return lines;
}

TEST(MemberImportTest, MakesRecordsWithEveryOtherByteZero) {
  // Row 1 leaves its end empty, row 2 has a comma and doubled quotes inside a quoted name, and row
  // 3 has characters of two and three UTF-8 bytes.
  const std::vector<input::MemberRecord> records = Import(
      "Anna,20,\r\n\"Smith, \"\"Bo\"\"\",-7,2027-03-01\r\nR\xC3\xA9my \xE2\x98\xBA,+300,+10\r\n");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(input::Name(records[0]), "Anna");
  EXPECT_EQ(input::SecurityLevel(records[0]), 20);
  EXPECT_EQ(input::Expiry(records[0]), 0u);
  EXPECT_EQ(input::Name(records[1]), "Smith, \"Bo\"");
  EXPECT_EQ(input::SecurityLevel(records[1]), -7);
  EXPECT_EQ(input::Expiry(records[1]), PackedDate(2027, 3, 1));
  // Names are stored in code page 437, one byte for each character: é becomes 0x82 and the smiling
  // face 0x01.
  EXPECT_EQ(input::Name(records[2]), "R\x82my \x01");
  EXPECT_EQ(input::SecurityLevel(records[2]), 300);
  EXPECT_EQ(input::Expiry(records[2]), PackedDate(2027, 1, 1));

  // The whole record is compared, so a stray byte that no accessor reads would also fail. Byte 0
  // holds the name's length, the characters follow from byte 1, and the level starts at byte 114,
  // just past the longest name of 113 characters.
  input::MemberRecord expected;
  expected.bytes[0] = 4;
  expected.bytes[1] = 'A', expected.bytes[2] = 'n', expected.bytes[3] = 'n',
  expected.bytes[4] = 'a';
  expected.bytes[114] = 20;
  EXPECT_EQ(records[0].bytes, expected.bytes);
}

TEST(MemberImportTest, EndDatesInEachForm) {
  struct Case {
    const char* end;
    uint32_t expiry;
  };
  // An empty end and "none" both give 0. Worked from 22 December 2026: -90 takes 22 days to 30
  // November, 30 to 31 October, 31 to 30 September and 7 more to 23 September; +435 is 365 days to
  // 22 December 2027 and 70 more to 1 March 2028.
  const Case cases[] = {
      {"", 0},
      {"none", 0},
      {"2024-02-29", PackedDate(2024, 2, 29)},
      {"1980-01-01", PackedDate(1980, 1, 1)},
      {"2107-12-31", PackedDate(2107, 12, 31)},
      {"+0", PackedDate(2026, 12, 22)},
      {"-0", PackedDate(2026, 12, 22)},
      {"+10", PackedDate(2027, 1, 1)},
      {"-90", PackedDate(2026, 9, 23)},
      {"+435", PackedDate(2028, 3, 1)},  // through 29 February 2028
  };
  for (const Case& c : cases) {
    // A failure inside Import is reported at Import's own line, so the trace is what tells the
    // cases apart.
    SCOPED_TRACE(c.end);
    const std::vector<input::MemberRecord> records = Import(std::string("A,1,") + c.end + "\r\n");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(input::Expiry(records[0]), c.expiry);
  }
}

TEST(MemberImportTest, AHeaderNamesTheColumns) {
  // The header of lkusers --csv: record, time and days_left are ignored.
  std::vector<input::MemberRecord> records =
      Import("record,name,level,end,time,days_left\r\n7,Anna,20,2027-01-05,12:00:00,14\r\n");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(input::Name(records[0]), "Anna");
  EXPECT_EQ(input::SecurityLevel(records[0]), 20);
  // The packed date has no time part, which shows that 12:00:00 from the time column was not
  // stored.
  EXPECT_EQ(input::Expiry(records[0]), PackedDate(2027, 1, 5));

  // With end before level, the columns must be found by name: read by position, "+1" would pass as
  // a level and "5" would be refused as an end date.
  records = Import("name,end,level\nBo,+1,5\n");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(input::SecurityLevel(records[0]), 5);
  EXPECT_EQ(input::Expiry(records[0]), PackedDate(2026, 12, 23));

  // A header without rows and an empty text are both valid and give no members.
  EXPECT_TRUE(Import("name,level,end\r\n").empty());
  EXPECT_TRUE(Import("").empty());

  // A byte-order mark, as spreadsheets save UTF-8, before a header and before a first name.
  records = Import("\xEF\xBB\xBFname,level,end\rBo,5,\r");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(input::Name(records[0]), "Bo");
  records = Import("\xEF\xBB\xBF\xC3\x89va,5,\n");
  ASSERT_EQ(records.size(), 1u);
  // É is 0x90 in code page 437. The name starts with it, so the mark was dropped and did not
  // become part of the name.
  EXPECT_EQ(input::Name(records[0]), "\x90va");
}

TEST(MemberImportTest, NamesEachLineItCannotRead) {
  struct Case {
    std::string csv;
    std::string errors;
  };
  // These endings follow the quoted value and close the line, so a case adds only the line number,
  // the column and the value.
  const std::string kEndForms =
      " is not a date from 1980-01-01 to 2107-12-31 as YYYY-MM-DD, +N or -N days from today, or "
      "none (or empty)\n";
  const std::string kLevelRange = " is not a whole number from -32768 to 32767\n";
  const std::string kCommas =
      "; --import reads fields separated by commas (save the CSV with commas)\n";
  const std::string kSemicolons = ": the row seems to be separated by semicolons" + kCommas;
  const std::string kTabs = ": the row seems to be separated by tabs" + kCommas;
  // Some literals are split after a hex escape, because a following "1" or "e" would be read as
  // part of it. An end of -17500 falls in 1979, since 1980-01-01 is 17157 days before today. A
  // faulty header is the only error reported: "A,1" below "name,level" gets no line of its own. An
  // unclosed quote likewise takes in the rows after it, while a misplaced quote spoils just its
  // own row.
  const Case cases[] = {
      {"A,1,\r\nB,2\r\n", "2: 2 fields where 3 were expected\n"},
      {"A,1,,x\r\nB\r\n", "1: 4 fields where 3 were expected\n2: 1 field where 3 were expected\n"},
      // A spreadsheet's other separators are named; a row of one field with neither is not.
      {"name;level;end\r\nA;1;\r\n", "1: 1 field where 3 were expected" + kSemicolons +
                                         "2: 1 field where 3 were expected" + kSemicolons},
      {"A\t1\t\r\nB;1\t2\t\r\n",
       "1: 1 field where 3 were expected" + kTabs + "2: 1 field where 3 were expected" + kTabs},
      {"name,level,end\r\nA;1;\r\n", "2: 1 field where 3 were expected" + kSemicolons},
      {"A,1,\r\n,2,\r\n\"\",3,\r\n",
       "2: the name is empty; every member needs one\n3: the name is empty; every member needs "
       "one\n"},
      {"A,1,\r\nB,abc,\r\n", "2: level \"abc\"" + kLevelRange},
      {"A,32768,\r\n", "1: level \"32768\"" + kLevelRange},
      {"A,,\r\n", "1: level \"\"" + kLevelRange},
      // Blanks around a field are taken off, but blanks alone are no level, and blanks inside
      // a number are not blanks around it.
      {"A, \t,\r\nB,5 5,\r\n", "1: level \" ?\"" + kLevelRange + "2: level \"5 5\"" + kLevelRange},
      {"A,+-5,\r\nB,-+5,\r\nC,--5,\r\nD,++5,\r\n",
       "1: level \"+-5\"" + kLevelRange + "2: level \"-+5\"" + kLevelRange + "3: level \"--5\"" +
           kLevelRange + "4: level \"++5\"" + kLevelRange},
      {"A,1,2026-02-29\r\n", "1: end date \"2026-02-29\"" + kEndForms},
      {"A,1,2026-13-01\r\n", "1: end date \"2026-13-01\"" + kEndForms},
      {"A,1,2026-00-10\r\n", "1: end date \"2026-00-10\"" + kEndForms},
      {"A,1,1979-12-31\r\n", "1: end date \"1979-12-31\"" + kEndForms},
      {"A,1,2108-01-01\r\n", "1: end date \"2108-01-01\"" + kEndForms},
      {"A,1,2026-1-5\r\n", "1: end date \"2026-1-5\"" + kEndForms},
      {"A,1,-17500\r\n", "1: end date \"-17500\"" + kEndForms},
      {"A,1,+3x\r\n", "1: end date \"+3x\"" + kEndForms},
      {"A,1,+-3\r\n", "1: end date \"+-3\"" + kEndForms},
      {"A,1,+\r\n", "1: end date \"+\"" + kEndForms},
      // Control bytes and C1 characters of the CSV are never sent to the terminal.
      {"A,\x1B[2J\x07,\r\nB,1,\xC2\x9B"
       "1m\r\n",
       "1: level \"?[2J?\"" + kLevelRange + "2: end date \"?1m\"" + kEndForms},
      {"A,1,\r\nPrice \xE2\x82\xAC,1,\r\n\xE6\x9D\x8E,1,\r\n",
       "2: the name holds \"\xE2\x82\xAC\", which cannot be written in code page 437\n"
       "3: the name holds \"\xE6\x9D\x8E\", which cannot be written in code page 437\n"},
      {"Ren\xE9"
       "e,1,\r\n",
       "1: the name holds the byte 0xE9, which is not UTF-8 (save the CSV as UTF-8)\n"},
      {std::string(114, 'x') + ",1,\r\n",
       "1: the name has 114 characters; a record holds at most 113\n"},
      {"A,1,\r\n\r\nB\"C,1,\r\nD,x,\r\n",
       "3: a quote inside field 1, which does not start with one (quote the whole field and "
       "double its quotes)\n4: level \"x\"" +
           kLevelRange},
      {"A,1,\r\n\"B,1,\r\nC,1,\r\n", "2: a quoted field is never closed\n"},
      {"name,level\r\nA,1\r\n", "1: the header has no \"end\" column\n"},
      {"name,level,end,level\r\n", "1: column \"level\" twice\n"},
      {"name,level,ends\r\n",
       "1: unknown column \"ends\" in the header (name, level, end, and the ignored record, "
       "time and days_left)\n"},
      {"name,level,end\r\nA,1,,\r\n", "2: 4 fields where 3 were expected\n"},
      // Every bad row, not only the first, CR line ends counted like the others.
      {"A,x,\rB,1,\rC,y,\rD,1,+z\r", "1: level \"x\"" + kLevelRange + "3: level \"y\"" +
                                         kLevelRange + "4: end date \"+z\"" + kEndForms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.csv);
    // All messages are compared as one string, so a missing, extra or misordered error fails the
    // case.
    EXPECT_EQ(ErrorsOf(c.csv), c.errors);
  }
}

TEST(MemberImportTest, TakesAsManyMembersAsAFileHoldsAndNoMore) {
  std::string csv = "name,level,end\r\n";
  for (int i = 0; i < input::kMaxRecords; ++i) csv += "M,1,\r\n";
  std::vector<input::MemberRecord> records;
  EXPECT_TRUE(ImportMembers(csv, kToday, &records).empty());
  EXPECT_EQ(records.size(), 32767u);
  csv += "\r\nOne more,1,\r\nAnd another,1,\r\n";
  EXPECT_EQ(ErrorsOf(csv),
            "32770: a member beyond the 32,767 that a member file holds, and so are the rows after "
            "it\n");
}

}  // namespace
}  // namespace lkusers
