// SPDX-License-Identifier: MIT
// End dates as the operator gives them to lkusers, and a renewal from the later of today and
// the member's end, on the true calendar and within the years a member record holds.
#include "lkusers/end_date.h"

#include <gtest/gtest.h>

#include "support/board.h"

namespace lkusers {
namespace {

using testing_support::PackedDate;

const platform::DateReading kToday{2026, 12, 22};

TEST(EndDateTest, ReadsEachFormAndRefusesTheRest) {
  struct Case {
    const char* text;
    std::optional<uint32_t> packed;
  };
  const Case cases[] = {
      {"none", 0},
      {"2024-02-29", PackedDate(2024, 2, 29)},
      {"1980-01-01", PackedDate(1980, 1, 1)},
      {"2107-12-31", PackedDate(2107, 12, 31)},
      {"+0", PackedDate(2026, 12, 22)},
      {"+10", PackedDate(2027, 1, 1)},
      {"-90", PackedDate(2026, 9, 23)},
      {"+435", PackedDate(2028, 3, 1)},  // through 29 February 2028
      {"", std::nullopt},
      {"None", std::nullopt},
      {"2026-02-29", std::nullopt},
      {"1979-12-31", std::nullopt},
      {"2108-01-01", std::nullopt},
      {"2026-1-5", std::nullopt},
      {"+-5", std::nullopt},
      {"++5", std::nullopt},
      {"+", std::nullopt},
      {"-17000", PackedDate(1980, 6, 6)},
      {"-17200", std::nullopt},  // 1979
      {"+1000000", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseEndDate(c.text, kToday), c.packed);
  }
}

TEST(EndDateTest, RenewsFromTheLaterOfTodayAndTheEnd) {
  struct Case {
    uint32_t expiry;
    int32_t days;
    std::optional<uint32_t> renewed;
    const char* why;
  };
  const Case cases[] = {
      // Lapsed: from today.
      {PackedDate(2026, 11, 1), 30, PackedDate(2027, 1, 21), ""},
      // Still running: from its end, its time left out.
      {PackedDate(2027, 2, 28, 0x8000), 1, PackedDate(2027, 3, 1), ""},
      {PackedDate(2028, 2, 28), 1, PackedDate(2028, 2, 29), ""},
      // Ends today: the same either way.
      {PackedDate(2026, 12, 22), 365, PackedDate(2027, 12, 22), ""},
      {0, 30, std::nullopt, "has no end date to renew from"},
      {0x0000'0800u, 30, std::nullopt, "ends on 1980-00-00, which is not a day of the calendar"},
      {PackedDate(2027, 2, 30), 30, std::nullopt,
       "ends on 2027-02-30, which is not a day of the calendar"},
      {PackedDate(2107, 12, 1), 31, std::nullopt,
       "would end on 2108-01-01, outside the years 1980 to 2107 that a member record holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expiry);
    std::string why;
    EXPECT_EQ(RenewedEndDate(c.expiry, c.days, kToday, &why), c.renewed);
    EXPECT_EQ(why, c.why);
  }
}

}  // namespace
}  // namespace lkusers
