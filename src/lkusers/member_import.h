// SPDX-License-Identifier: MIT
// A new member file from CSV rows of name, level and end date. Every row is read and checked
// before anything is written, so a bad row leaves no file behind.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "input/member_file.h"
#include "input/member_record.h"
#include "platform/clock.h"

namespace lkusers {

// The longest name a record holds: the name area ends where the security level starts.
constexpr size_t kLongestName = input::MemberRecord::kSecurityLevelOffset - 1;

struct RowError {
  size_t line = 0;  // counted from 1
  std::string message;
};

// The records that `csv` describes, with "+N" and "-N" counted from `today`. The columns are
// name, level and end; a first row whose first field is "record" or "name" is a header instead,
// naming the columns in their order (those of lkusers --csv: record, name, level, end, time,
// days_left), and columns other than name, level and end are then ignored. A UTF-8 byte-order
// mark at the start is passed over. Returns what is wrong with each row that cannot be taken, in
// the order of the lines, quoting the CSV's text safely for a terminal (shown_text.h); the
// records are then of no use. Rows after the kMaxRecords-th are refused as one.
std::vector<RowError> ImportMembers(std::string_view csv, const platform::DateReading& today,
                                    std::vector<input::MemberRecord>* records);

}  // namespace lkusers
