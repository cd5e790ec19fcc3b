// SPDX-License-Identifier: MIT
#include "lkusers/member_listing.h"

#include <algorithm>

#include "input/cp437.h"
#include "lkusers/csv.h"

namespace lkusers {
namespace {

// Turns member records into the lines of a table or of a CSV file. ListMember takes the shown
// values out of a record; Widen must then see the members to be shown before TableHeading and
// TableLine are called with the same widths, or the columns will not line up. FormatTable does all
// of this for members held in memory. CSV lines need no widths. An expiry of 0 means no end date,
// shown as this word in the table and as an empty field in CSV.
constexpr char kNone[] = "none";

// The date and time columns are as wide as a stored date and time.
constexpr size_t kEndsWidth = 10;
constexpr size_t kTimeWidth = 8;

enum class Align { kLeft, kRight };

// `text` padded with blanks to `width` columns; `columns` is how many it takes itself, which for
// a name is its CP437 length, not its UTF-8 length.
std::string Pad(const std::string& text, size_t columns, size_t width, Align align) {
  const std::string blanks(width > columns ? width - columns : 0, ' ');
  return align == Align::kLeft ? text + blanks : blanks + text;
}

// For text whose bytes and columns are the same in number, such as digits and dates; names go
// through Pad with their own count.
std::string Padded(const std::string& text, size_t width, Align align) {
  return Pad(text, text.size(), width, align);
}

std::string Line(const std::string& number, const std::string& name, size_t name_columns,
                 const std::string& level, const std::string& ends, const std::string& time,
                 const std::string& days_left, const TableWidths& widths) {
  std::string line = Padded(number, widths.number, Align::kRight) + "  " +
                     Pad(name, name_columns, widths.name, Align::kLeft) + "  " +
                     Padded(level, widths.level, Align::kRight) + "  " +
                     Padded(ends, kEndsWidth, Align::kLeft) + "  " +
                     Padded(time, kTimeWidth, Align::kLeft) + "  " +
                     Padded(days_left, widths.days_left, Align::kRight);
  // Blanks at the end are cut, as for a member without an end date, whose last two columns are
  // empty.
  line.erase(line.find_last_not_of(' ') + 1);
  return line + "\n";
}

}  // namespace

ListedMember ListMember(const input::MemberRecord& record, uint64_t number,
                        const rules::Calendar& calendar) {
  ListedMember member;
  member.number = number;
  // The name stays in code page 437 here, so its size is its width in columns; it is converted
  // only when a line is made.
  member.name = std::string(input::Name(record));
  member.level = input::SecurityLevel(record);
  member.expiry = input::Expiry(record);
  member.days_left = rules::ComputeDaysLeft(member.expiry, calendar);
  return member;
}

void Widen(TableWidths* widths, const ListedMember& member) {
  widths->number = std::max(widths->number, std::to_string(member.number).size());
  widths->name = std::max(widths->name, member.name.size());
  // The width is that of the printed number, sign included: -100 takes four columns.
  widths->level = std::max(widths->level, std::to_string(member.level).size());
  // Without an end date the days left are not shown, so they must not widen the column.
  if (member.expiry != 0) {
    widths->days_left = std::max(widths->days_left, std::to_string(member.days_left).size());
  }
}

std::string TableHeading(const TableWidths& widths) {
  // The 4 is the width of "Name" and has to change with that title.
  return Line("#", "Name", 4, "Level", "Ends", "Time", "Days left", widths);
}

std::string TableLine(const ListedMember& member, const TableWidths& widths) {
  const bool has_end = member.expiry != 0;
  // The converted name is printed but padded by its length before conversion: "Zoë" in a column of
  // six gets three blanks, not two.
  return Line(std::to_string(member.number), input::NameForTerminal(member.name),
              member.name.size(), std::to_string(member.level),
              has_end ? rules::DateText(member.expiry) : kNone,
              has_end ? rules::TimeText(member.expiry) : "",
              has_end ? std::to_string(member.days_left) : "", widths);
}

std::string FormatTable(const std::vector<ListedMember>& members) {
  TableWidths widths;
  for (const ListedMember& member : members) Widen(&widths, member);
  std::string table = TableHeading(widths);
  for (const ListedMember& member : members) table += TableLine(member, widths);
  return table;
}

// ReadHeader accepts just these titles, so one renamed here must be renamed there too, or a
// listing can no longer be imported.
std::string CsvHeading() { return CsvRow({"record", "name", "level", "end", "time", "days_left"}); }

std::string CsvLine(const ListedMember& member) {
  const bool has_end = member.expiry != 0;
  // CsvRow quotes a name that holds a comma or a quote, so the line keeps its six fields.
  return CsvRow({std::to_string(member.number), input::NameForTerminal(member.name),
                 std::to_string(member.level), has_end ? rules::DateText(member.expiry) : "",
                 has_end ? rules::TimeText(member.expiry) : "",
                 has_end ? std::to_string(member.days_left) : ""});
}

}  // namespace lkusers
