// SPDX-License-Identifier: MIT
// The forecast's calendar of nights and its text: one line per night with an event, the lapses'
// bar scaled to the widest night within 80 columns, and the totals.
#include "run/forecast.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::DateReading;

// Comparing dates as text lets a failure print both of them. Months and days are not padded, as in
// 2027-1-1, which does not matter because both sides go through here.
std::string Text(const DateReading& d) {
  return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day);
}

TEST(Forecast, NextDayIsTheRealCalendarsNextDay) {
  struct Case {
    DateReading date;
    DateReading next;
  };
  // Beside month and year ends the rows hold the century rule: 2000 divides by 400 and has a 29
  // February, 2100 does not and has none.
  const Case cases[] = {
      {{2026, 12, 22}, {2026, 12, 23}}, {{2026, 12, 31}, {2027, 1, 1}},
      {{2027, 1, 31}, {2027, 2, 1}},    {{2027, 2, 28}, {2027, 3, 1}},
      {{2028, 2, 28}, {2028, 2, 29}},   {{2028, 2, 29}, {2028, 3, 1}},
      {{2000, 2, 28}, {2000, 2, 29}},   {{2100, 2, 28}, {2100, 3, 1}},
      {{2026, 4, 30}, {2026, 5, 1}},    {{2026, 11, 30}, {2026, 12, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(c.date));
    EXPECT_EQ(Text(run::NextDay(c.date)), Text(c.next));
  }
}

TEST(Forecast, TextShowsNightsWithEventsAndBarsScaledToTheWidest) {
  const std::vector<run::NightCounts> nights = {
      {{2026, 12, 22}, 2, 4, 1}, {{2026, 12, 23}, 0, 0, 0}, {{2026, 12, 24}, 0, 1, 12},
      {{2026, 12, 25}, 0, 0, 3}, {{2026, 12, 26}, 0, 0, 0}, {{2026, 12, 27}, 1, 3, 0},
  };
  const std::string prefix_of_widest = "2026-12-22  granted 2  lapsed 4  warned  1  ";
  // The prefix takes 44 columns, which leaves 36 for the widest bar, that of 4 lapses. The others
  // are scaled and rounded up: (36 + 3) / 4 = 9 for 1 lapse and (108 + 3) / 4 = 27 for 3.
  const size_t room = 80 - prefix_of_widest.size();
  EXPECT_EQ(
      run::ForecastText(nights, 1234),
      "forecast of 6 nights from 2026-12-22, 1,234 records, no renewals:\n" + prefix_of_widest +
          std::string(room, '#') + "\n" + "2026-12-24  granted 0  lapsed 1  warned 12  " +
          std::string((room + 3) / 4, '#') + "\n" + "2026-12-25  granted 0  lapsed 0  warned  3\n" +
          "2026-12-27  granted 1  lapsed 3  warned  0  " + std::string((3 * room + 3) / 4, '#') +
          "\n" + "in all: 3 granted, 8 lapsed, 16 warned; nothing was written\n");
}

// A night without events keeps its row of zeros here, where the text leaves it out.
TEST(Forecast, CsvHasARowForEveryNight) {
  const std::vector<run::NightCounts> nights = {{{2026, 12, 31}, 1, 2, 3}, {{2027, 1, 1}, 0, 0, 0}};
  EXPECT_EQ(run::ForecastCsv(nights),
            "date,granted,lapsed,warned\n2026-12-31,1,2,3\n2027-01-01,0,0,0\n");
}

}  // namespace
