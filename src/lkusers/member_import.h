// A new member file from CSV rows of name, level and end date. Every row is read and checked
// before anything is written, so a bad row leaves no file behind.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "input/member_record.h"
#include "platform/clock.h"

namespace lkusers {

// The longest name a record holds: the name area ends where the security level starts.
constexpr size_t kLongestName = input::MemberRecord::kSecurityLevelOffset - 1;

// The records that `csv` describes, with "+N" and "-N" counted from `today`. The columns are
// name, level and end; a first row whose first field is "record" or "name" is a header instead,
// naming the columns in their order (those of lkusers --csv: record, name, level, end, time,
// days_left), and columns other than name, level and end are then ignored. Returns "" or what is
// wrong, starting with "LINE n: ".
std::string ImportMembers(std::string_view csv, const platform::DateReading& today,
                          std::vector<input::MemberRecord>* records);

}  // namespace lkusers
