#include "lkusers/member_import.h"

#include <charconv>
#include <optional>

#include "input/cp437.h"
#include "lkusers/civil_date.h"
#include "lkusers/csv.h"
#include "rules/calendar.h"

namespace lkusers {
namespace {

// The years a DOS packed date holds.
constexpr int32_t kFirstYear = 1980;
constexpr int32_t kLastYear = 2107;

// Relative end dates are kept within reach of the packed dates' years.
constexpr int32_t kMostDaysAway = 999999;

struct Columns {
  size_t name = 0;
  size_t level = 1;
  size_t end = 2;
  size_t count = 3;
};

constexpr size_t kNoColumn = static_cast<size_t>(-1);

std::string LineError(size_t line, const std::string& what) {
  return "LINE " + std::to_string(line) + ": " + what;
}

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  quoted.append(text);
  quoted += '"';
  return quoted;
}

// Reads a header row into `*columns`; returns "" or what is wrong with it.
std::string ReadHeader(const CsvRecord& row, Columns* columns) {
  columns->name = columns->level = columns->end = kNoColumn;
  columns->count = row.fields.size();
  for (size_t i = 0; i < row.fields.size(); ++i) {
    const std::string& title = row.fields[i];
    size_t* slot = nullptr;
    if (title == "name") {
      slot = &columns->name;
    } else if (title == "level") {
      slot = &columns->level;
    } else if (title == "end") {
      slot = &columns->end;
    } else if (title != "record" && title != "time" && title != "days_left") {
      return LineError(row.line, "unknown column " + Quoted(title) +
                                     " in the header (name, level, end, and the ignored "
                                     "record, time and days_left)");
    }
    if (slot != nullptr) {
      if (*slot != kNoColumn) return LineError(row.line, "column " + Quoted(title) + " twice");
      *slot = i;
    }
  }
  for (auto [slot, title] : {std::pair{columns->name, "name"}, std::pair{columns->level, "level"},
                             std::pair{columns->end, "end"}}) {
    if (slot == kNoColumn)
      return LineError(row.line, "the header has no " + Quoted(title) + " column");
  }
  return "";
}

template <typename Number>
bool ParseNumber(std::string_view text, Number* value) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty() || text[0] == '+') return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return error == std::errc() && end == text.data() + text.size();
}

bool AllDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return !text.empty();
}

// The packed end date of `text`, or nullopt when it is none of the accepted forms.
std::optional<uint32_t> ParseEnd(std::string_view text, const platform::DateReading& today) {
  if (text.empty() || text == "none") return 0;
  CivilDate date;
  if (text[0] == '+' || text[0] == '-') {
    int32_t days = 0;
    if (!AllDigits(text.substr(1)) || !ParseNumber(text, &days) || days > kMostDaysAway ||
        days < -kMostDaysAway) {
      return std::nullopt;
    }
    date = AddDays({today.year, today.month, today.day}, days);
  } else {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !AllDigits(text.substr(0, 4)) ||
        !AllDigits(text.substr(5, 2)) || !AllDigits(text.substr(8, 2))) {
      return std::nullopt;
    }
    ParseNumber(text.substr(0, 4), &date.year);
    ParseNumber(text.substr(5, 2), &date.month);
    ParseNumber(text.substr(8, 2), &date.day);
    if (!IsRealDate(date)) return std::nullopt;
  }
  if (date.year < kFirstYear || date.year > kLastYear) return std::nullopt;
  rules::DateRecord packed;
  packed.year = static_cast<uint16_t>(date.year);
  packed.month = static_cast<uint16_t>(date.month);
  packed.day = static_cast<uint16_t>(date.day);
  return rules::PackDateTime(packed);
}

// Fills `*record` from one data row; returns "" or what is wrong with the row.
std::string ReadMember(const CsvRecord& row, const Columns& columns,
                       const platform::DateReading& today, input::MemberRecord* record) {
  if (row.fields.size() != columns.count) {
    return LineError(row.line, std::to_string(row.fields.size()) + " fields where " +
                                   std::to_string(columns.count) + " were expected");
  }
  std::string bad;
  std::optional<std::string> name = input::NameFromTerminal(row.fields[columns.name], &bad);
  if (!name) {
    return LineError(
        row.line, "the name holds " + Quoted(bad) + ", which is not UTF-8 or not in code page 437");
  }
  if (name->size() > kLongestName) {
    return LineError(row.line, "the name has " + std::to_string(name->size()) +
                                   " characters; a record holds at most " +
                                   std::to_string(kLongestName));
  }
  int16_t level = 0;
  if (!ParseNumber(row.fields[columns.level], &level)) {
    return LineError(row.line, "level " + Quoted(row.fields[columns.level]) +
                                   " is not a whole number from -32768 to 32767");
  }
  std::optional<uint32_t> end = ParseEnd(row.fields[columns.end], today);
  if (!end) {
    return LineError(row.line, "end date " + Quoted(row.fields[columns.end]) +
                                   " is not a date from 1980-01-01 to 2107-12-31 as YYYY-MM-DD, "
                                   "+N or -N days from today, or empty for none");
  }
  *record = input::MemberRecord{};
  record->bytes[0] = static_cast<uint8_t>(name->size());
  for (size_t i = 0; i < name->size(); ++i) record->bytes[1 + i] = static_cast<uint8_t>((*name)[i]);
  input::SetSecurityLevel(*record, level);
  input::SetExpiry(*record, *end);
  return "";
}

}  // namespace

std::string ImportMembers(std::string_view csv, const platform::DateReading& today,
                          std::vector<input::MemberRecord>* records) {
  std::vector<CsvRecord> rows;
  size_t error_line = 0;
  if (!ReadCsv(csv, &rows, &error_line)) {
    return LineError(error_line, "a quote out of place, or a quoted field not closed");
  }
  Columns columns;
  size_t first = 0;
  if (!rows.empty() && (rows[0].fields[0] == "record" || rows[0].fields[0] == "name")) {
    if (std::string error = ReadHeader(rows[0], &columns); !error.empty()) return error;
    first = 1;
  }
  records->clear();
  for (size_t i = first; i < rows.size(); ++i) {
    input::MemberRecord record;
    if (std::string error = ReadMember(rows[i], columns, today, &record); !error.empty()) {
      return error;
    }
    records->push_back(record);
  }
  return "";
}

}  // namespace lkusers
