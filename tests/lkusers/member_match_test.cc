// SPDX-License-Identifier: MIT
// Names compared without regard to case in code page 437, the listing's filters one by one and
// together, and numbers and quoted text as lkusers reads and shows them.
#include "lkusers/member_match.h"

#include <gtest/gtest.h>

#include "lkusers/shown_text.h"
#include "lkusers/whole_number.h"
#include "support/board.h"

namespace lkusers {
namespace {

using testing_support::PackedDate;

TEST(MemberMatchTest, FoldsTheLettersOfBothCases) {
  EXPECT_EQ(FoldName("azAZ@[`{09"), "AZAZ@[`{09");
  // e acute, a umlaut, o umlaut, u umlaut, c cedilla, a ring, ae, n tilde: small to capital.
  EXPECT_EQ(FoldName("\x82\x84\x94\x81\x87\x86\x91\xA4"), "\x90\x8E\x99\x9A\x80\x8F\x92\xA5");
  EXPECT_EQ(FoldName("\x90\x8E\x99\x9A\x80\x8F\x92\xA5"), "\x90\x8E\x99\x9A\x80\x8F\x92\xA5");
  // Letters with no pair, and box drawing, stay.
  EXPECT_EQ(FoldName("\xE1\x83\xC9"), "\xE1\x83\xC9");
}

TEST(MemberMatchTest, FiltersSelectAloneAndTogether) {
  const rules::Calendar calendar = rules::TakeToday({2026, 12, 22});
  auto member = [&](const char* name, int16_t level, uint32_t expiry) {
    return ListMember(testing_support::MakeMember(name, level, expiry), 1, calendar);
  };
  const ListedMember anna = member("Anna Smith", 20, PackedDate(2026, 12, 29));  // 7 days left
  const ListedMember bo = member("Bo SMITH", 50, PackedDate(2026, 12, 1));       // lapsed
  // 69 days on the calendar, 74 as a run counts them with its 30-day months.
  const ListedMember cy = member("Cy Jones", 20, PackedDate(2027, 3, 1));
  const ListedMember di = member("Di Smith", 20, 0);  // no end
  struct Case {
    MemberFilter filter;
    bool anna, bo, cy, di;
  };
  const Case cases[] = {
      {{}, true, true, true, true},
      {{7, std::nullopt, std::nullopt}, true, true, false, false},
      {{6, std::nullopt, std::nullopt}, false, true, false, false},
      {{73, std::nullopt, std::nullopt}, true, true, false, false},
      {{74, std::nullopt, std::nullopt}, true, true, true, false},
      {{std::nullopt, 20, std::nullopt}, true, false, true, true},
      {{std::nullopt, std::nullopt, "SMITH"}, true, true, false, true},
      {{std::nullopt, std::nullopt, "NNA S"}, true, false, false, false},
      {{30, 20, std::nullopt}, true, false, false, false},
      {{std::nullopt, 20, "SMITH"}, true, false, false, true},
      {{100, 20, "SMITH"}, true, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Selects(c.filter, anna), c.anna);
    EXPECT_EQ(Selects(c.filter, bo), c.bo);
    EXPECT_EQ(Selects(c.filter, cy), c.cy);
    EXPECT_EQ(Selects(c.filter, di), c.di);
  }
}

TEST(MemberMatchTest, WholeNumbersTakeOneSignAtMost) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  };
  const Case cases[] = {
      {"0", true, 0},         {"+5", true, 5},          {"-5", true, -5},
      {"32767", true, 32767}, {"-32768", true, -32768}, {"32768", false, 0},
      {"+-5", false, 0},      {"-+5", false, 0},        {"--5", false, 0},
      {"", false, 0},         {"-", false, 0},          {" 5", false, 0},
      {"5 ", false, 0},       {"0x10", false, 0},       {"99999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int32_t value = 0;
    EXPECT_EQ(ParseWholeNumber(c.text, -32768, 32767, &value), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(MemberMatchTest, ShownTextHoldsNoControlCharacters) {
  EXPECT_EQ(Shown("Ren\xC3\xA9"
                  "e \xE6\x9D\x8E"),
            "Ren\xC3\xA9"
            "e \xE6\x9D\x8E");
  EXPECT_EQ(Shown("\x1B[2J\x07\t\x7F"), "?[2J???");
  EXPECT_EQ(Shown("\xC2\x9B"
                  "1m \xC2\x85"),
            "?1m ?");  // C1 controls, as UTF-8
  EXPECT_EQ(Shown("a\xE9"
                  "b\xFF"),
            "a?b?");  // bytes that are not UTF-8
  EXPECT_EQ(Quoted("x\ny"), "\"x?y\"");
}

}  // namespace
}  // namespace lkusers
