// SPDX-License-Identifier: MIT
// The --max-lapses limit: its two forms, where a share's edge falls, and the numbers of the
// refusal line.
#include "run/lapse_guard.h"

#include <gtest/gtest.h>

namespace {

// Parses limit texts and puts them to the three uses a run has for them: the verdict on a number
// of lapses, the limit written back as text, and the lines that tell the operator. The tests get
// their limits through this helper, so a text that fails to parse is reported with its wording.
run::LapseLimit Limit(const char* text) {
  run::LapseLimit limit;
  EXPECT_TRUE(run::ParseLapseLimit(text, &limit)) << text;
  return limit;
}

TEST(LapseGuard, AtTheLimitIsWithinItAndOneMoreIsNot) {
  struct Case {
    const char* limit;
    int32_t lapses;
    int32_t records;
    bool within;
  };
  // A share is not rounded up: 1% of 32767 is 327.67, so 327 lapses pass and 328 do not, and 10%
  // of 9 records allows none. With both forms the larger allowance decides: for 30 records 10% is
  // 3, so the count lets 10 through; for 2000 it is 200, and the share does.
  const Case cases[] = {
      {"50", 50, 2000, true},
      {"50", 51, 2000, false},
      {"0", 0, 10, true},
      {"0", 1, 10, false},
      {"10%", 200, 2000, true},
      {"10%", 201, 2000, false},
      {"10%", 0, 9, true},
      {"10%", 1, 9, false},
      {"10%", 1, 10, true},
      {"0%", 0, 0, true},
      {"0%", 1, 32767, false},
      {"100%", 32767, 32767, true},
      {"1%", 327, 32767, true},
      {"1%", 328, 32767, false},
      {"32767", 32767, 32767, true},
      // A share or a count: a small board's ordinary night gets through by the count, a large
      // board's by the share.
      {"10%,10", 5, 30, true},
      {"10%,10", 10, 30, true},
      {"10%,10", 11, 30, false},
      {"10%,10", 200, 2000, true},
      {"10%,10", 201, 2000, false},
      {"0%,0", 1, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.limit) + " " + std::to_string(c.lapses) + " of " +
                 std::to_string(c.records));
    EXPECT_EQ(run::WithinLimit(Limit(c.limit), c.lapses, c.records), c.within);
  }
}

TEST(LapseGuard, ShareAndCountReadOnlyInThatOrder) {
  const run::LapseLimit both = Limit("10%,10");
  EXPECT_EQ(run::LimitText(both), "10%,10");
  run::LapseLimit limit;
  // Each text breaks one rule: the share comes first, both halves are present, neither form
  // appears twice, the count stays within 32767, and nothing follows it.
  for (const char* wrong : {"10,10%", "10,10", "10%,", ",10", "10%,10%", "10%,40000", "10%,1,2"}) {
    EXPECT_FALSE(run::ParseLapseLimit(wrong, &limit)) << wrong;
  }
}

TEST(LapseGuard, RefusalLineGroupsThousands) {
  EXPECT_EQ(run::RefusalWords(Limit("10%"), 1389, 2000),
            "refused: 1,389 of 2,000 records would lapse, more than --max-lapses 10%; nothing was "
            "written; lapsekeeper --dry-run lists them");
  // The same words serve both verdicts, "within" or "more than", and "record" is singular when the
  // total is 1.
  EXPECT_EQ(run::LapseCountWords(Limit("50"), 7, 999),
            "7 of 999 records would lapse, within "
            "--max-lapses 50");
  EXPECT_EQ(run::LapseCountWords(Limit("0"), 1, 1),
            "1 of 1 record would lapse, more than "
            "--max-lapses 0");
  // The comma starts at four digits, so 999 stays bare.
  EXPECT_EQ(base::GroupedDecimal(32767), "32,767");
  EXPECT_EQ(base::GroupedDecimal(100000), "100,000");
  EXPECT_EQ(base::GroupedDecimal(999), "999");
  EXPECT_EQ(base::GroupedDecimal(0), "0");
}

}  // namespace
