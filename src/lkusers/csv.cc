// SPDX-License-Identifier: MIT
#include "lkusers/csv.h"

namespace lkusers {
namespace {

// Writes fields as one CSV row and splits CSV text back into rows. ReadCsv walks the text once
// with a position and a line counter, which PassLineEnd moves together, so a row's line number
// stays right even after quoted fields that span lines. An error spoils its own row and SkipLine
// goes on at the next line, except for an unclosed quote, which ends the reading.
bool AtLineEnd(std::string_view text, size_t at) {
  return at < text.size() && (text[at] == '\r' || text[at] == '\n');
}

// Moves `*at` past the line end there (CR LF, LF or CR) and counts it.
void PassLineEnd(std::string_view text, size_t* at, size_t* line) {
  // CR LF is one line end: for "a\r\nb" the position moves by two and the count by one.
  if (text[*at] == '\r' && *at + 1 < text.size() && text[*at + 1] == '\n') ++*at;
  ++*at;
  ++*line;
}

// Moves `*at` to the next line, for a row that cannot be read.
void SkipLine(std::string_view text, size_t* at, size_t* line) {
  while (*at < text.size() && !AtLineEnd(text, *at)) ++*at;
  if (*at < text.size()) PassLineEnd(text, at, line);
}

}  // namespace

std::string CsvRow(const std::vector<std::string>& fields) {
  std::string row;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) row += ',';
    const std::string& field = fields[i];
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
      row += field;
      continue;
    }
    row += '"';
    for (char c : field) {
      // A quote is written twice, so a"b becomes "a""b" with its outer quotes.
      if (c == '"') row += '"';
      row += c;
    }
    row += '"';
  }
  row += "\r\n";
  return row;
}

std::vector<CsvRecord> ReadCsv(std::string_view text) {
  std::vector<CsvRecord> rows;
  size_t line = 1;
  size_t at = 0;
  while (at < text.size()) {
    CsvRecord row;
    row.line = line;
    bool row_ended = false;
    while (!row_ended) {
      std::string field;
      if (at < text.size() && text[at] == '"') {
        ++at;
        for (;;) {
          if (at >= text.size()) {
            row.error = "a quoted field is never closed";
            rows.push_back(std::move(row));
            return rows;
          }
          if (text[at] == '"') {
            ++at;
            // Two quotes in a row stand for one in the field; a single one closes it, with the
            // position already past it.
            if (at < text.size() && text[at] == '"') {
              field += '"';
              ++at;
              continue;
            }
            break;
          }
          // A line end inside the field is kept as it stands, and counted.
          if (AtLineEnd(text, at)) {
            const size_t start = at;
            PassLineEnd(text, &at, &line);
            field.append(text.substr(start, at - start));
            continue;
          }
          field += text[at++];
        }
        if (at < text.size() && text[at] != ',' && !AtLineEnd(text, at)) {
          row.error =
              "text after the closing quote of field " + std::to_string(row.fields.size() + 1);
        }
      } else {
        while (at < text.size() && text[at] != ',' && !AtLineEnd(text, at)) {
          if (text[at] == '"') {
            row.error = "a quote inside field " + std::to_string(row.fields.size() + 1) +
                        ", which does not start with one (quote the whole field and double "
                        "its quotes)";
            break;
          }
          field += text[at++];
        }
      }
      if (!row.error.empty()) {
        // The fields read so far stay in the row, which is still added below because its error is
        // set.
        SkipLine(text, &at, &line);
        break;
      }
      row.fields.push_back(std::move(field));
      if (at >= text.size()) {
        row_ended = true;
      } else if (text[at] == ',') {
        // The row goes on after a comma even at the end of the text, so "a," gives two fields, the
        // second empty.
        ++at;
      } else {
        PassLineEnd(text, &at, &line);
        row_ended = true;
      }
    }
    // An empty line reads as one empty field, whereas "," gives two and is kept.
    const bool empty_line = row.error.empty() && row.fields.size() == 1 && row.fields[0].empty();
    if (!empty_line) rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace lkusers
