// SPDX-License-Identifier: MIT
// CSV as RFC 4180 has it: fields quoted when they need it, quotes doubled, CR LF after each row.
// The reader is lenient where files from other tools differ: LF alone and CR alone end a row
// too, and the last row need not end at all.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lkusers {

// The fields as one row, CR LF included; a field holding a comma, a quote, CR or LF is quoted.
std::string CsvRow(const std::vector<std::string>& fields);

struct CsvRecord {
  size_t line = 0;  // the line the row starts on, counted from 1
  std::vector<std::string> fields;
  // Why the row cannot be read, or empty. Its fields are then incomplete.
  std::string error;
};

// Splits `text` into rows. A row that is an empty line is left out. A quote inside an unquoted
// field or text after a closing quote spoils its row, and reading goes on at the next line; a
// quoted field that is never closed spoils its row and ends the text.
std::vector<CsvRecord> ReadCsv(std::string_view text);

}  // namespace lkusers
