// The member file as lkusers shows it: one row per whole record, as a table for people and as
// CSV for scripts. Fields are shown as stored, a damaged date with its raw values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/member_record.h"
#include "rules/calendar.h"

namespace lkusers {

struct ListedMember {
  uint32_t number = 0;  // the record number, counted from 1
  std::string name;     // as stored, CP437
  int16_t level = 0;
  uint32_t expiry = 0;
  int16_t days_left = 0;  // as the program counts them for today; not shown without an end date
};

ListedMember ListMember(const input::MemberRecord& record, uint32_t number,
                        const rules::Calendar& calendar);

// The table: a header line, then one line per member, columns as wide as their widest entry,
// no trailing blanks, LF line ends. An end date of 0 shows as "none" with no time or days left.
std::string FormatTable(const std::vector<ListedMember>& members);

// The CSV: the header row "record,name,level,end,time,days_left", then one row per member; an
// end date of 0 leaves end, time and days_left empty.
std::string FormatCsv(const std::vector<ListedMember>& members);

}  // namespace lkusers
