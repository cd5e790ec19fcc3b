// SPDX-License-Identifier: MIT
// CSV rows as RFC 4180 writes them, and read back from files other tools may have written.
#include "lkusers/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lkusers {
namespace {

TEST(CsvTest, QuotesOnlyTheFieldsThatNeedIt) {
  EXPECT_EQ(CsvRow({"1", "Anna", "", "x y"}), "1,Anna,,x y\r\n");
  EXPECT_EQ(CsvRow({"Smith, Anna", "say \"hi\"", "a\rb", "a\nb"}),
            "\"Smith, Anna\",\"say \"\"hi\"\"\",\"a\rb\",\"a\nb\"\r\n");
  EXPECT_EQ(CsvRow({"\""}), "\"\"\"\"\r\n");
}

TEST(CsvTest, ReadsBackWhatItWrites) {
  const std::vector<std::string> fields = {"Smith, Anna", "say \"hi\"", "", "two\r\nlines", "x"};
  const std::vector<CsvRecord> rows = ReadCsv(CsvRow(fields) + CsvRow({"next"}));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].fields, fields);
  EXPECT_EQ(rows[0].line, 1u);
  EXPECT_EQ(rows[0].error, "");
  // The line break inside the quoted field moves the next row to line 3.
  EXPECT_EQ(rows[1].fields, std::vector<std::string>{"next"});
  EXPECT_EQ(rows[1].line, 3u);
}

TEST(CsvTest, TakesEveryLineEndAndALastRowWithoutOne) {
  struct Case {
    const char* text;
    size_t last_line;
  };
  // The same three rows and a blank line, with CR LF, LF and CR line ends, mixed and alone.
  const Case cases[] = {
      {"a,b\r\n\r\nc,\r\nd", 4}, {"a,b\n\nc,\nd\n", 4},       {"a,b\r\rc,\rd\r", 4},
      {"a,b\r\n\nc,\rd", 4},     {"a,b\n\r\nc,\r\nd\r\n", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<CsvRecord> rows = ReadCsv(c.text);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].fields, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(rows[1].fields, (std::vector<std::string>{"c", ""}));
    EXPECT_EQ(rows[1].line, 3u);
    EXPECT_EQ(rows[2].fields, std::vector<std::string>{"d"});
    EXPECT_EQ(rows[2].line, c.last_line);
    for (const CsvRecord& row : rows) EXPECT_EQ(row.error, "");
  }
  // A CR alone inside a quoted field is kept, and counted as a line.
  const std::vector<CsvRecord> rows = ReadCsv("\"a\rb\"\rc");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].fields, std::vector<std::string>{"a\rb"});
  EXPECT_EQ(rows[1].line, 3u);
}

TEST(CsvTest, ARowWithAQuoteOutOfPlaceIsSpoiltAndTheNextReadOn) {
  struct Case {
    const char* text;
    size_t line;
    const char* error;
  };
  const Case cases[] = {
      {"a\r\nb\"c\r\nnext\r\n", 2,
       "a quote inside field 1, which does not start with one (quote the whole field and double "
       "its quotes)"},
      {"a\r\nx,\"b\"c,d\r\nnext\r\n", 2, "text after the closing quote of field 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<CsvRecord> rows = ReadCsv(c.text);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].line, c.line);
    EXPECT_EQ(rows[1].error, c.error);
    EXPECT_EQ(rows[2].fields, std::vector<std::string>{"next"});
    EXPECT_EQ(rows[2].line, c.line + 1);
    EXPECT_EQ(rows[2].error, "");
  }
}

TEST(CsvTest, AQuotedFieldNeverClosedEndsTheText) {
  const std::vector<CsvRecord> rows = ReadCsv("a\r\n\r\n\"b\r\nc\r\n");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].line, 3u);
  EXPECT_EQ(rows[1].error, "a quoted field is never closed");
}

}  // namespace
}  // namespace lkusers
