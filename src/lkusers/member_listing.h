// SPDX-License-Identifier: MIT
// The member file as lkusers shows it: one row per whole record, as a table for people and as
// CSV for scripts. Fields are shown as stored, a damaged date with its raw values. A table is
// made line by line once its column widths are known, so that a listing need not hold the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/member_record.h"
#include "rules/calendar.h"

namespace lkusers {

struct ListedMember {
  uint64_t number = 0;  // the record number, counted from 1
  std::string name;     // as stored, CP437
  int16_t level = 0;
  uint32_t expiry = 0;
  int16_t days_left = 0;  // as the program counts them for today; not shown without an end date
};

ListedMember ListMember(const input::MemberRecord& record, uint64_t number,
                        const rules::Calendar& calendar);

// The widths of the table's columns that vary: at least their headings', and widened to each
// member's entries.
struct TableWidths {
  size_t number = 1;
  size_t name = 4;
  size_t level = 5;
  size_t days_left = 9;
};

void Widen(TableWidths* widths, const ListedMember& member);

// The table's heading line and a member's line: columns as wide as `widths` says, no trailing
// blanks, LF line ends. An end date of 0 shows as "none" with no time or days left.
std::string TableHeading(const TableWidths& widths);
std::string TableLine(const ListedMember& member, const TableWidths& widths);

// The heading and a line for each member, the columns as wide as their widest entry.
std::string FormatTable(const std::vector<ListedMember>& members);

// The CSV's header row "record,name,level,end,time,days_left", and a member's row; an end date of
// 0 leaves end, time and days_left empty.
std::string CsvHeading();
std::string CsvLine(const ListedMember& member);

}  // namespace lkusers
