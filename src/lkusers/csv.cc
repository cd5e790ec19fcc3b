#include "lkusers/csv.h"

namespace lkusers {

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
      if (c == '"') row += '"';
      row += c;
    }
    row += '"';
  }
  row += "\r\n";
  return row;
}

bool ReadCsv(std::string_view text, std::vector<CsvRecord>* rows, size_t* error_line) {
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
            *error_line = row.line;
            return false;
          }
          char c = text[at++];
          if (c == '"') {
            if (at < text.size() && text[at] == '"') {
              field += '"';
              ++at;
              continue;
            }
            break;
          }
          if (c == '\n') ++line;
          field += c;
        }
      } else {
        while (at < text.size() && text[at] != ',' && text[at] != '\r' && text[at] != '\n') {
          if (text[at] == '"') {
            *error_line = line;
            return false;
          }
          field += text[at++];
        }
      }
      row.fields.push_back(std::move(field));
      // After a field: a comma, a line end or the end of the text; anything else follows a
      // closing quote, which RFC 4180 does not allow.
      if (at >= text.size()) {
        row_ended = true;
      } else if (text[at] == ',') {
        ++at;
      } else if (text[at] == '\n' ||
                 (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n')) {
        at += text[at] == '\r' ? size_t{2} : size_t{1};
        ++line;
        row_ended = true;
      } else if (text[at] == '\r' && at + 1 == text.size()) {
        ++at;
        row_ended = true;
      } else {
        *error_line = line;
        return false;
      }
    }
    const bool empty_line = row.fields.size() == 1 && row.fields[0].empty();
    if (!empty_line) rows->push_back(std::move(row));
  }
  return true;
}

}  // namespace lkusers
