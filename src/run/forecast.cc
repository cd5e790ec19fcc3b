// SPDX-License-Identifier: MIT
#include "run/forecast.h"

#include <algorithm>

#include "base/grouped_decimal.h"
#include "input/member_file.h"
#include "platform/process.h"
#include "rules/calendar.h"
#include "rules/civil_date.h"
#include "rules/member_decisions.h"
#include "run/input_stop.h"
#include "run/lapse_guard.h"
#include "run/pass_output.h"
#include "run/record_pieces.h"

namespace run {
namespace {

using base::GroupedDecimal;

// Plays the lapse rules forward in memory over consecutive nights and prints the counts as text or
// CSV. Forecast opens the inputs with OpenInputsToRead, gathers the whole member file piece by
// piece and hands the records to ForecastNights, whose counts then go to one of the two
// formatters. The formatters see the counts alone, never a record. The board's lock object lives
// until Forecast returns, so it outlasts the reading.
constexpr int kColumns = 80;

// `text` with blanks before it up to `width`.
std::string RightAligned(const std::string& text, size_t width) {
  // The sizes are compared before they are subtracted because both are unsigned: a text of 5 in a
  // width of 3 would otherwise ask for a huge number of blanks.
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

}  // namespace

platform::DateReading NextDay(const platform::DateReading& date) {
  platform::DateReading next = date;
  // Only a day past the month's end carries on: 2024-02-28 stops here as the 29th, while
  // 2023-12-31 becomes day 1 of month 13 and then 2024-01-01.
  if (++next.day <= rules::MonthLength(date.year, date.month)) return next;
  next.day = 1;
  if (++next.month <= 12) return next;
  next.month = 1;
  ++next.year;
  return next;
}

// The records come by value because the rules change them as the nights pass; a caller that is
// done with its vector can move it in and save the copy.
std::vector<NightCounts> ForecastNights(std::vector<input::MemberRecord> records,
                                        const input::RunSettings& settings,
                                        platform::DateReading first, int nights) {
  std::vector<NightCounts> counts;
  platform::DateReading date = first;
  for (int night = 0; night < nights; ++night, date = NextDay(date)) {
    const rules::Calendar calendar = rules::TakeToday(date);
    NightCounts c{.date = date};
    for (input::MemberRecord& record : records) {
      const rules::MemberDecision d = rules::DecideMember(record, settings, calendar);
      c.granted += d.grant;
      c.lapsed += d.lapse;
      c.warned += d.warn;
      // The change stays in the vector, so the next night judges the record as this night left it.
      // It comes after the decision, which must see the record unchanged.
      rules::ApplyToRecord(d, record);
    }
    counts.push_back(c);
  }
  return counts;
}

std::string ForecastText(const std::vector<NightCounts>& nights, int32_t records) {
  NightCounts total;
  int32_t widest = 0;
  size_t granted_width = 1, lapsed_width = 1, warned_width = 1;
  for (const NightCounts& n : nights) {
    total.granted += n.granted;
    total.lapsed += n.lapsed;
    total.warned += n.warned;
    widest = std::max(widest, n.lapsed);
    granted_width = std::max(granted_width, GroupedDecimal(n.granted).size());
    lapsed_width = std::max(lapsed_width, GroupedDecimal(n.lapsed).size());
    warned_width = std::max(warned_width, GroupedDecimal(n.warned).size());
  }
  // front() must not be called on an empty vector, so a forecast of no nights leaves the date
  // blank.
  const std::string from = nights.empty() ? "" : rules::DateText(nights.front().date);
  std::string out = "forecast of " + GroupedDecimal(static_cast<int32_t>(nights.size())) +
                    (nights.size() == 1 ? " night" : " nights") + " from " + from + ", " +
                    GroupedDecimal(records) + (records == 1 ? " record" : " records") +
                    ", no renewals:\n";
  for (const NightCounts& n : nights) {
    // Quiet nights get no row, yet the heading's number of nights includes them, so it can be
    // larger than the number of rows.
    if (n.granted == 0 && n.lapsed == 0 && n.warned == 0) continue;
    std::string line = rules::DateText(n.date) + "  granted " +
                       RightAligned(GroupedDecimal(n.granted), granted_width) + "  lapsed " +
                       RightAligned(GroupedDecimal(n.lapsed), lapsed_width) + "  warned " +
                       RightAligned(GroupedDecimal(n.warned), warned_width);
    if (n.lapsed > 0) {
      line += "  ";
      // The widest night fills the line to the last column; any lapse shows at least one mark.
      const int64_t room = std::max<int64_t>(1, kColumns - static_cast<int64_t>(line.size()));
      // The division rounds up. With a widest night of 50 and 36 columns left, 50 lapses give 36
      // marks, 10 give (360 + 49) / 50 = 8 and 1 gives 1. `widest` cannot be 0 here, as this night
      // has a lapse.
      const int64_t marks = (int64_t{n.lapsed} * room + widest - 1) / widest;
      line.append(static_cast<size_t>(marks), '#');
    }
    out += line + "\n";
  }
  out += "in all: " + GroupedDecimal(total.granted) + " granted, " + GroupedDecimal(total.lapsed) +
         " lapsed, " + GroupedDecimal(total.warned) + " warned; nothing was written\n";
  return out;
}

std::string ForecastCsv(const std::vector<NightCounts>& nights) {
  std::string out = "date,granted,lapsed,warned\n";
  for (const NightCounts& n : nights) {
    out += rules::DateText(n.date) + "," + std::to_string(n.granted) + "," +
           std::to_string(n.lapsed) + "," + std::to_string(n.warned) + "\n";
  }
  return out;
}

base::Status Forecast(const Options& options) {
  platform::RealDisk disk;
  platform::BoardLock board;
  platform::File members;
  platform::File config;
  input::RunSettings settings;
  base::Status status = OpenInputsToRead(disk, &board, &members, &config, &settings);
  if (!status.ok()) return status;
  const platform::DateReading first = options.date_given ? options.date : platform::ReadDate();

  int16_t record_count = 0;
  status = input::CountRecords(members, &record_count);
  if (!status.ok()) return status;
  std::vector<input::MemberRecord> records;
  std::vector<input::MemberRecord> piece;
  records.reserve(static_cast<size_t>(record_count));
  // The loop has no step of its own: ReadNextPiece moves `next` on. An empty member file skips it.
  for (int16_t next = 0; next < record_count;) {
    status = ReadNextPiece(members, record_count, &next, &piece);
    if (!status.ok()) return status;
    records.insert(records.end(), piece.begin(), piece.end());
  }

  // The records are moved away here, so the text below takes its total from record_count and not
  // from the vector.
  const std::vector<NightCounts> nights =
      ForecastNights(std::move(records), settings, first, options.forecast_nights);
  return WritePassOutput(options.csv ? ForecastCsv(nights) : ForecastText(nights, record_count),
                         "the forecast");
}

}  // namespace run
