// SPDX-License-Identifier: MIT
// A new member file from CSV rows of name, level and end date. Every row is read and checked
// before anything is written, so a bad row leaves no file behind.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "input/member_file.h"
#include "input/member_record.h"
#include "lkusers/name_field.h"
#include "platform/clock.h"

namespace lkusers {

struct RowError {
  size_t line = 0;  // counted from 1
  std::string message;
  bool name_spellable = false;  // a name --transliterate would take (NameOutcome::spellable)
};

// What was done to a row that was taken: blanks taken off, a name transliterated.
struct RowNote {
  size_t line = 0;
  std::string message;
};

// The texts of one member, as a CSV row or the arguments of lkusers --add give them.
struct MemberTexts {
  std::string_view name;
  std::string_view level;
  std::string_view end;  // empty for none
};

// Fills `*record` as --import makes every record: the name (TakeName), the level and the end
// date, with the blanks around each taken off (which `*notes` says), every other byte 0. Returns ""
// or what is wrong, with `*name_spellable` telling a name --transliterate would take
// (NameOutcome::spellable).
std::string MakeMemberRecord(const MemberTexts& texts, const platform::DateReading& today,
                             bool transliterate, std::vector<std::string>* notes,
                             input::MemberRecord* record, bool* name_spellable);

// The records that `csv` describes, with "+N" and "-N" counted from `today`. The columns are
// name, level and end; a first row whose first field is "record" or "name" is a header instead,
// naming the columns in their order (those of lkusers --csv: record, name, level, end, time,
// days_left), and columns other than name, level and end are then ignored. A UTF-8 byte-order
// mark at the start is passed over. Returns what is wrong with each row that cannot be taken, in
// the order of the lines, quoting the CSV's text safely for a terminal (shown_text.h); the
// records are then of no use. Rows after the kMaxRecords-th are refused as one. With
// `transliterate` names are taken as TakeName does with it. What was done to the rows taken goes
// to `*notes`, when asked for, in the order of the lines.
std::vector<RowError> ImportMembers(std::string_view csv, const platform::DateReading& today,
                                    std::vector<input::MemberRecord>* records,
                                    bool transliterate = false,
                                    std::vector<RowNote>* notes = nullptr);

}  // namespace lkusers
