// Member records from CSV rows: the three columns, a header that names them, end dates in each
// form, and the row that cannot be read, named by its line.
#include "lkusers/member_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/member_record.h"
#include "support/board.h"

namespace lkusers {
namespace {

using testing_support::PackedDate;

const platform::DateReading kToday{2026, 12, 22};

std::vector<input::MemberRecord> Import(const std::string& csv) {
  std::vector<input::MemberRecord> records;
  std::string error = ImportMembers(csv, kToday, &records);
  EXPECT_EQ(error, "");
  return records;
}

TEST(MemberImportTest, MakesRecordsWithEveryOtherByteZero) {
  const std::vector<input::MemberRecord> records = Import(
      "Anna,20,\r\n\"Smith, \"\"Bo\"\"\",-7,2027-03-01\r\nR\xC3\xA9my \xE2\x98\xBA,+300,+10\r\n");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(input::Name(records[0]), "Anna");
  EXPECT_EQ(input::SecurityLevel(records[0]), 20);
  EXPECT_EQ(input::Expiry(records[0]), 0u);
  EXPECT_EQ(input::Name(records[1]), "Smith, \"Bo\"");
  EXPECT_EQ(input::SecurityLevel(records[1]), -7);
  EXPECT_EQ(input::Expiry(records[1]), PackedDate(2027, 3, 1));
  EXPECT_EQ(input::Name(records[2]), "R\x82my \x01");
  EXPECT_EQ(input::SecurityLevel(records[2]), 300);
  EXPECT_EQ(input::Expiry(records[2]), PackedDate(2027, 1, 1));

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
  EXPECT_EQ(input::Expiry(records[0]), PackedDate(2027, 1, 5));

  records = Import("name,end,level\nBo,+1,5\n");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(input::SecurityLevel(records[0]), 5);
  EXPECT_EQ(input::Expiry(records[0]), PackedDate(2026, 12, 23));

  EXPECT_TRUE(Import("name,level,end\r\n").empty());
  EXPECT_TRUE(Import("").empty());
}

TEST(MemberImportTest, NamesTheLineItCannotRead) {
  struct Case {
    std::string csv;
    std::string error;
  };
  const std::string kEndForms =
      " is not a date from 1980-01-01 to 2107-12-31 as YYYY-MM-DD, +N or -N days from today, or "
      "empty for none";
  const std::string kLevelRange = " is not a whole number from -32768 to 32767";
  const Case cases[] = {
      {"A,1,\r\nB,2\r\n", "LINE 2: 2 fields where 3 were expected"},
      {"A,1,,x\r\n", "LINE 1: 4 fields where 3 were expected"},
      {"A,1,\r\nB,abc,\r\n", "LINE 2: level \"abc\"" + kLevelRange},
      {"A,32768,\r\n", "LINE 1: level \"32768\"" + kLevelRange},
      {"A,,\r\n", "LINE 1: level \"\"" + kLevelRange},
      {"A, 5,\r\n", "LINE 1: level \" 5\"" + kLevelRange},
      {"A,1,2026-02-29\r\n", "LINE 1: end date \"2026-02-29\"" + kEndForms},
      {"A,1,2026-13-01\r\n", "LINE 1: end date \"2026-13-01\"" + kEndForms},
      {"A,1,2026-00-10\r\n", "LINE 1: end date \"2026-00-10\"" + kEndForms},
      {"A,1,1979-12-31\r\n", "LINE 1: end date \"1979-12-31\"" + kEndForms},
      {"A,1,2108-01-01\r\n", "LINE 1: end date \"2108-01-01\"" + kEndForms},
      {"A,1,2026-1-5\r\n", "LINE 1: end date \"2026-1-5\"" + kEndForms},
      {"A,1,-17500\r\n", "LINE 1: end date \"-17500\"" + kEndForms},
      {"A,1,+3x\r\n", "LINE 1: end date \"+3x\"" + kEndForms},
      {"A,1,+\r\n", "LINE 1: end date \"+\"" + kEndForms},
      {"A,1,\r\nPrice \xE2\x82\xAC,1,\r\n",
       "LINE 2: the name holds \"\xE2\x82\xAC\", which is not UTF-8 or not in code page 437"},
      {std::string(114, 'x') + ",1,\r\n",
       "LINE 1: the name has 114 characters; a record holds at most 113"},
      {"A,1,\r\n\r\nB\"C,1,\r\n", "LINE 3: a quote out of place, or a quoted field not closed"},
      {"name,level\r\nA,1\r\n", "LINE 1: the header has no \"end\" column"},
      {"name,level,end,level\r\n", "LINE 1: column \"level\" twice"},
      {"name,level,ends\r\n",
       "LINE 1: unknown column \"ends\" in the header (name, level, end, and the ignored record, "
       "time and days_left)"},
      {"name,level,end\r\nA,1,,\r\n", "LINE 2: 4 fields where 3 were expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.csv);
    std::vector<input::MemberRecord> records;
    EXPECT_EQ(ImportMembers(c.csv, kToday, &records), c.error);
  }
}

}  // namespace
}  // namespace lkusers
