// SPDX-License-Identifier: MIT
// A member's name as an operator gives one: the blanks around it, the code page 437 bytes it
// becomes, its length, and the spelling --transliterate writes where code page 437 lacks a
// character, which keeps the letters code page 437 holds.
#include "lkusers/name_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lkusers {
namespace {

struct Case {
  std::string given;  // UTF-8
  bool transliterate;
  std::string cp437;  // empty when refused
  std::vector<std::string> notes;
  std::string error;
  bool spellable = false;
};

void Check(const Case& c) {
  SCOPED_TRACE(c.given + (c.transliterate ? " (transliterated)" : ""));
  const NameOutcome outcome = TakeName(c.given, c.transliterate);
  EXPECT_EQ(outcome.error, c.error);
  EXPECT_EQ(outcome.cp437, c.cp437);
  EXPECT_EQ(outcome.notes, c.notes);
  EXPECT_EQ(outcome.spellable, c.spellable);
}

const char kBlanks[] = "the blanks around the name were taken off";

TEST(NameFieldTest, TakesTheBlanksAroundANameOff) {
  const Case cases[] = {
      {"  Spacey Sam\t", false, "Spacey Sam", {kBlanks}, ""},
      {"Spacey  Sam", false, "Spacey  Sam", {}, ""},  // blanks inside are the name's
      {"Ren\xC3\xA9"
       "e",
       false,
       "Ren\x82"
       "e",
       {},
       ""},
      {" \t ", false, "", {}, "the name is empty; every member needs one"},
      {"x\xE9",
       false,
       "",
       {},
       "the name holds the byte 0xE9, which is not UTF-8 (save the CSV as UTF-8)"},
      {" " + std::string(113, 'x') + " ", false, std::string(113, 'x'), {kBlanks}, ""},
      {std::string(114, 'x'),
       false,
       "",
       {},
       "the name has 114 characters; a record holds at most 113"},
  };
  for (const Case& c : cases) Check(c);
}

TEST(NameFieldTest, TransliteratesOnlyWhatCodePage437Lacks) {
  if (!LKUSERS_TRANSLITERATES) GTEST_SKIP() << "this build has no ICU";
  const Case cases[] = {
      // Without the option the name is refused, and said to be one the option would take.
      {"\xC5\xBD"
       "ofie",
       false,
       "",
       {},
       "the name holds \"\xC5\xBD\", which cannot be written in code page 437",
       true},
      {"\xC5\xBD"
       "ofie",
       true,
       "Zofie",
       {"\xC5\xBD"
        "ofie written as Zofie"},
       ""},
      // Cyrillic as people spell their names in Latin letters: "Yana", not "Ana".
      {"\xD0\xAF\xD0\xBD\xD0\xB0", true, "Yana", {"\xD0\xAF\xD0\xBD\xD0\xB0 written as Yana"}, ""},
      // The letters code page 437 holds stay, the others beside them are spelt: "Ñandú Ž".
      {"\xC3\x91"
       "and\xC3\xBA \xC5\xBD",
       true,
       "\xA5"
       "and\xA3 Z",
       {"\xC3\x91"
        "and\xC3\xBA \xC5\xBD written as \xC3\x91"
        "and\xC3\xBA Z"},
       ""},
      // A name that needs nothing is left alone, also with the option.
      {"Ren\xC3\xA9"
       "e M\xC3\xBCller",
       true,
       "Ren\x82"
       "e M\x81ller",
       {},
       ""},
      // A letter given as e and a combining diaeresis is the one letter code page 437 holds.
      {"Zoe\xCC\x88", true, "Zo\x89", {}, ""},
      // A Greek word is spelt whole, the Greek letters code page 437 holds with the rest; alone
      // such a letter stays.
      {"\xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1",
       true,
       "Sophia",
       {"\xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1 written as Sophia"},
       ""},
      {"\xCE\xA3", true, "\xE4", {}, ""},
      // No spelling for an emoji: refused still, and not said to be one the option takes.
      {"Sam \xF0\x9F\x98\x80",
       true,
       "",
       {},
       "the name holds \"\xF0\x9F\x98\x80\", which cannot be written in code page 437 and has no "
       "spelling in it"},
      {"Sam \xF0\x9F\x98\x80",
       false,
       "",
       {},
       "the name holds \"\xF0\x9F\x98\x80\", which cannot be written in code page 437",
       false},
      // The spelling is what must fit: 40 shchas are 160 letters.
      {[] {
         std::string name;
         for (int i = 0; i < 40; ++i) name += "\xD0\xA9";
         return name;
       }(),
       true,
       "",
       {},
       "the name has 160 characters; a record holds at most 113"},
      {" \xD0\xAF\xD0\xBD\xD0\xB0 ",
       true,
       "Yana",
       {kBlanks, "\xD0\xAF\xD0\xBD\xD0\xB0 written as Yana"},
       ""},
  };
  for (const Case& c : cases) Check(c);
}

}  // namespace
}  // namespace lkusers
