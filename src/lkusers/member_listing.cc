#include "lkusers/member_listing.h"

#include <algorithm>
#include <cstdio>

#include "input/cp437.h"
#include "lkusers/csv.h"

namespace lkusers {
namespace {

constexpr char kNone[] = "none";

enum class Align { kLeft, kRight };

// `text` padded with blanks to `width` columns; `columns` is how many it takes itself, which for
// a name is its CP437 length, not its UTF-8 length.
std::string Pad(const std::string& text, size_t columns, size_t width, Align align) {
  const std::string blanks(width > columns ? width - columns : 0, ' ');
  return align == Align::kLeft ? text + blanks : blanks + text;
}

std::string TrimRight(std::string line) {
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

}  // namespace

ListedMember ListMember(const input::MemberRecord& record, uint32_t number,
                        const rules::Calendar& calendar) {
  ListedMember member;
  member.number = number;
  member.name = std::string(input::Name(record));
  member.level = input::SecurityLevel(record);
  member.expiry = input::Expiry(record);
  member.days_left = rules::ComputeDaysLeft(member.expiry, calendar);
  return member;
}

std::string FormatTable(const std::vector<ListedMember>& members) {
  struct Cells {
    std::string number, name, level, ends, time, days_left;
    size_t name_columns;
  };
  std::vector<Cells> rows;
  rows.push_back({"#", "Name", "Level", "Ends", "Time", "Days left", 4});
  for (const ListedMember& member : members) {
    Cells cells{std::to_string(member.number),
                input::NameForTerminal(member.name),
                std::to_string(member.level),
                kNone,
                "",
                "",
                member.name.size()};
    if (member.expiry != 0) {
      cells.ends = rules::DateText(member.expiry);
      cells.time = rules::TimeText(member.expiry);
      cells.days_left = std::to_string(member.days_left);
    }
    rows.push_back(std::move(cells));
  }
  size_t number_width = 0, name_width = 0, level_width = 0, days_width = 0;
  for (const Cells& cells : rows) {
    number_width = std::max(number_width, cells.number.size());
    name_width = std::max(name_width, cells.name_columns);
    level_width = std::max(level_width, cells.level.size());
    days_width = std::max(days_width, cells.days_left.size());
  }
  // The date and time columns are as wide as their header or a stored date and time.
  constexpr size_t kEndsWidth = 10, kTimeWidth = 8;
  std::string table;
  for (const Cells& cells : rows) {
    std::string line = Pad(cells.number, cells.number.size(), number_width, Align::kRight) + "  " +
                       Pad(cells.name, cells.name_columns, name_width, Align::kLeft) + "  " +
                       Pad(cells.level, cells.level.size(), level_width, Align::kRight) + "  " +
                       Pad(cells.ends, cells.ends.size(), kEndsWidth, Align::kLeft) + "  " +
                       Pad(cells.time, cells.time.size(), kTimeWidth, Align::kLeft) + "  " +
                       Pad(cells.days_left, cells.days_left.size(), days_width, Align::kRight);
    table += TrimRight(std::move(line)) + "\n";
  }
  return table;
}

std::string FormatCsv(const std::vector<ListedMember>& members) {
  std::string csv = CsvRow({"record", "name", "level", "end", "time", "days_left"});
  for (const ListedMember& member : members) {
    const bool has_end = member.expiry != 0;
    csv += CsvRow({std::to_string(member.number), input::NameForTerminal(member.name),
                   std::to_string(member.level), has_end ? rules::DateText(member.expiry) : "",
                   has_end ? rules::TimeText(member.expiry) : "",
                   has_end ? std::to_string(member.days_left) : ""});
  }
  return csv;
}

}  // namespace lkusers
