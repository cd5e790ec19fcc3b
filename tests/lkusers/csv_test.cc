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
  std::vector<CsvRecord> rows;
  size_t error_line = 0;
  ASSERT_TRUE(ReadCsv(CsvRow(fields) + CsvRow({"next"}), &rows, &error_line));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].fields, fields);
  EXPECT_EQ(rows[0].line, 1u);
  // The line break inside the quoted field moves the next row to line 3.
  EXPECT_EQ(rows[1].fields, std::vector<std::string>{"next"});
  EXPECT_EQ(rows[1].line, 3u);
}

TEST(CsvTest, TakesLfLineEndsAndALastRowWithoutOne) {
  std::vector<CsvRecord> rows;
  size_t error_line = 0;
  ASSERT_TRUE(ReadCsv("a,b\n\nc,\r\n\r\nd", &rows, &error_line));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].fields, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(rows[1].fields, (std::vector<std::string>{"c", ""}));
  EXPECT_EQ(rows[1].line, 3u);
  EXPECT_EQ(rows[2].fields, std::vector<std::string>{"d"});
  EXPECT_EQ(rows[2].line, 5u);
}

TEST(CsvTest, NamesTheLineOfAQuoteOutOfPlace) {
  struct Case {
    const char* text;
    size_t line;
  };
  const Case cases[] = {
      {"a\r\nb\"c\r\n", 2},          // a quote inside an unquoted field
      {"a\r\n\"b\"c\r\n", 2},        // text after a closing quote
      {"a\r\n\r\n\"b\r\nc\r\n", 3},  // never closed: the line it opened on
      {"a\rb\r\n", 1},               // a CR alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<CsvRecord> rows;
    size_t error_line = 0;
    EXPECT_FALSE(ReadCsv(c.text, &rows, &error_line));
    EXPECT_EQ(error_line, c.line);
  }
}

}  // namespace
}  // namespace lkusers
