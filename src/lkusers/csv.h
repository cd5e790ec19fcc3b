// CSV as RFC 4180 has it: fields quoted when they need it, quotes doubled, CR LF after each row.
// The reader is lenient where files from other tools differ: LF alone ends a row too, and the
// last row need not end at all.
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
};

// Splits `text` into rows. A row that is an empty line is left out. False when a quoted field
// is not closed or a quote stands inside a field; `*error_line` is then the line of the fault.
bool ReadCsv(std::string_view text, std::vector<CsvRecord>* rows, size_t* error_line);

}  // namespace lkusers
