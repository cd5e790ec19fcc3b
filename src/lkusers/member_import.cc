// SPDX-License-Identifier: MIT
#include "lkusers/member_import.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "input/cp437.h"
#include "lkusers/csv.h"
#include "lkusers/end_date.h"
#include "lkusers/shown_text.h"
#include "lkusers/whole_number.h"

namespace lkusers {
namespace {

// Turns CSV text into member records, gathering the errors of all rows rather than stopping at the
// first bad one. ImportMembers splits the text, settles which column holds what, and sends each
// row through ReadMember to MakeMemberRecord, which checks the name, level and end date and fills
// the record. The helpers report failure as a non-empty string. Notes on a row are kept apart
// until it is known to be taken.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The defaults are the layout of a CSV without a header. `count` is the number of fields a row
// must have, so with a header it includes the ignored columns.
struct Columns {
  size_t name = 0;
  size_t level = 1;
  size_t end = 2;
  size_t count = 3;
};

// The largest size_t, which no field index reaches; 0 would not do, being a real column.
constexpr size_t kNoColumn = static_cast<size_t>(-1);

std::string Counted(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Reads a header row into `*columns`; returns "" or what is wrong with it.
std::string ReadHeader(const CsvRecord& row, Columns* columns) {
  // The defaults must go first, or a title found at its slot would be taken for a repeat and a
  // missing one would go unnoticed.
  columns->name = columns->level = columns->end = kNoColumn;
  columns->count = row.fields.size();
  for (size_t i = 0; i < row.fields.size(); ++i) {
    // Blanks around a title, as around any field, are not part of it.
    const std::string_view title = TrimBlanks(row.fields[i]);
    size_t* slot = nullptr;
    if (title == "name") {
      slot = &columns->name;
    } else if (title == "level") {
      slot = &columns->level;
    } else if (title == "end") {
      slot = &columns->end;
    } else if (title != "record" && title != "time" && title != "days_left") {
      return "unknown column " + Quoted(title) +
             " in the header (name, level, end, and the ignored record, time and days_left)";
    }
    // Ignored titles leave `slot` null, so they may appear more than once.
    if (slot != nullptr) {
      if (*slot != kNoColumn) return "column " + Quoted(title) + " twice";
      *slot = i;
    }
  }
  for (auto [slot, title] : {std::pair{columns->name, "name"}, std::pair{columns->level, "level"},
                             std::pair{columns->end, "end"}}) {
    if (slot == kNoColumn) return std::string("the header has no \"") + title + "\" column";
  }
  return "";
}

// For a row read as one field where several were expected: the separator it seems to use
// instead of commas, as spreadsheets set to some languages save them, or "".
std::string OtherSeparator(const CsvRecord& row, size_t expected) {
  // A row that did split at commas is not guessed about; its field count alone is reported.
  if (row.fields.size() != 1 || expected < 2) return "";
  const std::string& text = row.fields[0];
  const auto semicolons = std::count(text.begin(), text.end(), ';');
  const auto tabs = std::count(text.begin(), text.end(), '\t');
  if (semicolons == 0 && tabs == 0) return "";
  // The more frequent character wins, and semicolons win a tie. "Ann;10;" is one field with two
  // semicolons and no tabs, so "semicolons".
  return semicolons >= tabs ? "semicolons" : "tabs";
}

// Fills `*record` from one data row; returns "" or what is wrong with the row.
std::string ReadMember(const CsvRecord& row, const Columns& columns,
                       const platform::DateReading& today, bool transliterate,
                       std::vector<std::string>* notes, input::MemberRecord* record,
                       bool* name_spellable) {
  if (row.fields.size() != columns.count) {
    std::string error = Counted(row.fields.size(), "field", "fields") + " where " +
                        std::to_string(columns.count) + " were expected";
    // The hint is added only to a wrong field count, so a semicolon inside a field of a
    // well-formed row is never complained of.
    if (std::string other = OtherSeparator(row, columns.count); !other.empty()) {
      error += ": the row seems to be separated by " + other +
               "; --import reads fields separated by commas (save the CSV with commas)";
    }
    return error;
  }
  return MakeMemberRecord(
      {row.fields[columns.name], row.fields[columns.level], row.fields[columns.end]}, today,
      transliterate, notes, record, name_spellable);
}

}  // namespace

std::string MakeMemberRecord(const MemberTexts& texts, const platform::DateReading& today,
                             bool transliterate, std::vector<std::string>* notes,
                             input::MemberRecord* record, bool* name_spellable) {
  *name_spellable = false;
  NameOutcome name = TakeName(texts.name, transliterate);
  // The name's notes come first, the blanks before the spelling, then the other fields'.
  if (name.error.empty()) notes->insert(notes->end(), name.notes.begin(), name.notes.end());
  if (!name.error.empty()) {
    *name_spellable = name.spellable;
    return name.error;
  }
  // From here on a failure can leave notes already added to `*notes`, so a caller has to drop them
  // when an error is returned.
  const std::string_view level_text = TrimBlanks(texts.level);
  if (level_text.size() != texts.level.size()) {
    notes->push_back("the blanks around the level were taken off");
  }
  int32_t level = 0;
  // The bounds given here are what lets the cast to int16_t below keep the value unchanged.
  if (!ParseWholeNumber(level_text, INT16_MIN, INT16_MAX, &level)) {
    return "level " + Quoted(texts.level) + " is not a whole number from -32768 to 32767";
  }
  const std::string_view end_text = TrimBlanks(texts.end);
  if (end_text.size() != texts.end.size()) {
    notes->push_back("the blanks around the end date were taken off");
  }
  // An empty field gives an optional holding 0, the stored form of no end date, while an empty
  // optional means the text could not be read as a date.
  std::optional<uint32_t> end = end_text.empty() ? 0 : ParseEndDate(end_text, today);
  if (!end) {
    return "end date " + Quoted(texts.end) + " is not " + kEndDateForms + " (or empty)";
  }
  *record = input::MemberRecord{};
  // The name is stored as a length byte followed by its characters: "ANN" becomes 3, 'A', 'N',
  // 'N'. The record was zeroed just before, so the rest of the field stays 0.
  record->bytes[0] = static_cast<uint8_t>(name.cp437.size());
  for (size_t i = 0; i < name.cp437.size(); ++i) {
    record->bytes[1 + i] = static_cast<uint8_t>(name.cp437[i]);
  }
  input::SetSecurityLevel(*record, static_cast<int16_t>(level));
  input::SetExpiry(*record, *end);
  return "";
}

std::vector<RowError> ImportMembers(std::string_view csv, const platform::DateReading& today,
                                    std::vector<input::MemberRecord>* records, bool transliterate,
                                    std::vector<RowNote>* notes) {
  // The mark has to go before the split, or it would stick to the first field and a header would
  // not be recognised. On text shorter than the mark, substr returns what there is and the
  // comparison fails.
  if (csv.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    csv.remove_prefix(kByteOrderMark.size());
  }
  const std::vector<CsvRecord> rows = ReadCsv(csv);
  std::vector<RowError> errors;
  Columns columns;
  size_t first = 0;
  // Only the first field decides, and it is looked at only if the row was split without error. A
  // header beginning with another title, such as "level,name,end", is therefore read as a data
  // row.
  if (!rows.empty() && rows[0].error.empty() &&
      (TrimBlanks(rows[0].fields[0]) == "record" || TrimBlanks(rows[0].fields[0]) == "name")) {
    first = 1;
    if (std::string error = ReadHeader(rows[0], &columns); !error.empty()) {
      // Without its columns no row can be read.
      errors.push_back({rows[0].line, error});
      return errors;
    }
  }
  records->clear();
  for (size_t i = first; i < rows.size(); ++i) {
    // Tested before a row is read, so exactly 32,767 rows pass and the next one adds a single
    // error and ends the loop.
    if (records->size() == static_cast<size_t>(input::kMaxRecords)) {
      errors.push_back({rows[i].line,
                        "a member beyond the 32,767 that a member file holds, and so are the "
                        "rows after it"});
      break;
    }
    if (!rows[i].error.empty()) {
      errors.push_back({rows[i].line, rows[i].error});
      // A refused row still adds a blank record, so the size of `records` counts the rows handled
      // and the limit holds for refused rows too.
      records->emplace_back();
      continue;
    }
    input::MemberRecord record;
    // Fresh for each row, so the notes of a row that fails later are dropped with it.
    std::vector<std::string> row_notes;
    bool name_spellable = false;
    if (std::string error = ReadMember(rows[i], columns, today, transliterate, &row_notes, &record,
                                       &name_spellable);
        !error.empty()) {
      errors.push_back({rows[i].line, error, name_spellable});
    } else if (notes != nullptr) {
      for (std::string& note : row_notes) notes->push_back({rows[i].line, std::move(note)});
    }
    records->push_back(record);
  }
  return errors;
}

}  // namespace lkusers
