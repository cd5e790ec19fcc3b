// SPDX-License-Identifier: MIT
// Names compared without regard to case in code page 437, the listing's filters one by one and
// together, and numbers and quoted text as lkusers reads and shows them.
#include "lkusers/member_match.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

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

TEST(MemberMatchTest, ANameTypedInAnyCaseFindsTheMember) {
  struct Case {
    const char* member;  // CP437
    const char* typed;   // UTF-8
    bool same;
  };
  const Case cases[] = {
      // Capital E diaeresis is not in code page 437: the small one stands for both.
      {"Zo\x89 Bront\x89", "ZO\xC3\x8B BRONT\xC3\x8B", true},
      {"Zo\x89 Bront\x89", "zo\xC3\xAB bront\xC3\xAB", true},
      {"ZO\x89", "Zoe", false},
      // Both cases in code page 437, either way round.
      {"Ren\x82"
       "e",
       "REN\xC3\x89"
       "E",
       true},
      {"\x90va", "\xC3\xA9VA", true},
      {"\xE4\xE5", "\xCF\x83\xCE\xA3", true},  // sigma, small then capital
      {"\x98", "\xC5\xB8", true},              // y diaeresis, whose capital is not Latin-1
      // Only the capital gamma is there, and the sharp s has one case.
      {"\xE2", "\xCE\xB3", true},
      {"\xE1", "\xC3\x9F", true},
      {"a\tb", "A\tB", true},
      {"\x82", "E", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string bad;
    std::optional<std::string> typed = FoldTerminalName(c.typed, &bad);
    ASSERT_TRUE(typed.has_value()) << bad;
    EXPECT_EQ(*typed == FoldName(c.member), c.same);
  }
  // A character code page 437 has in neither case, and text that is not UTF-8.
  for (auto [typed, bad_part] : {std::pair{"Price \xE2\x82\xAC", "\xE2\x82\xAC"},
                                 std::pair{"DO\xC4\x9E"
                                           "AN",
                                           "\xC4\x9E"},
                                 std::pair{"Ren\xC3", "\xC3"}}) {
    SCOPED_TRACE(typed);
    std::string bad;
    EXPECT_FALSE(FoldTerminalName(typed, &bad).has_value());
    EXPECT_EQ(bad, bad_part);
  }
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
