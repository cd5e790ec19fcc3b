// SPDX-License-Identifier: MIT
// The true calendar of the operator's and the clock's dates: leap years and month ends.
#include "rules/civil_date.h"

#include <gtest/gtest.h>

namespace rules {
namespace {

// Runs tables of dates through AddDays and IsRealDate, comparing year, month and day one by one so
// that a failure names the field that is off. Both tests lean on the century rule: 2000 has a 29
// February and 2100 has none.
TEST(CivilDateTest, AddsRealDays) {
  struct Case {
    CivilDate from;
    int32_t days;
    CivilDate to;
  };
  // The last row spans 128 whole years: 128 times 365 plus 31 leap days, 2100 having none, is
  // 46751 days, so the last of them lies 46750 after the first.
  const Case cases[] = {
      {{2026, 12, 22}, 0, {2026, 12, 22}},   {{2026, 12, 22}, 10, {2027, 1, 1}},
      {{2026, 12, 22}, -90, {2026, 9, 23}},  {{2024, 2, 28}, 1, {2024, 2, 29}},
      {{2023, 2, 28}, 1, {2023, 3, 1}},      {{2100, 2, 28}, 1, {2100, 3, 1}},
      {{2000, 2, 28}, 1, {2000, 2, 29}},     {{2024, 3, 1}, -1, {2024, 2, 29}},
      {{1996, 1, 1}, 366, {1997, 1, 1}},     {{2026, 1, 31}, 29, {2026, 3, 1}},
      {{1980, 1, 1}, 46750, {2107, 12, 31}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.from.year << "-" << c.from.month << "-" << c.from.day << " + " << c.days);
    const CivilDate to = AddDays(c.from, c.days);
    EXPECT_EQ(to.year, c.to.year);
    EXPECT_EQ(to.month, c.to.month);
    EXPECT_EQ(to.day, c.to.day);
  }
}

TEST(CivilDateTest, KnowsTheDaysOfEachMonth) {
  EXPECT_TRUE(IsRealDate({2024, 2, 29}));
  EXPECT_TRUE(IsRealDate({2000, 2, 29}));
  EXPECT_TRUE(IsRealDate({2026, 12, 31}));
  EXPECT_FALSE(IsRealDate({2026, 2, 29}));
  EXPECT_FALSE(IsRealDate({2100, 2, 29}));
  EXPECT_FALSE(IsRealDate({2026, 4, 31}));
  // Months 0 and 13 and day 0 are refused, not carried into a neighbouring month.
  EXPECT_FALSE(IsRealDate({2026, 0, 10}));
  EXPECT_FALSE(IsRealDate({2026, 13, 10}));
  EXPECT_FALSE(IsRealDate({2026, 5, 0}));
}

}  // namespace
}  // namespace rules
