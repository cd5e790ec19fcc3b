// SPDX-License-Identifier: MIT
#include "nightly/shell_words.h"

#include <gtest/gtest.h>

namespace {

// Compares exact strings from a table for both conversions, a word quoted for a shell and a path
// turned into a systemd instance name; the first test also joins a whole command line.
TEST(ShellWordsTest, AWordIsQuotedOnlyWhenAShellWouldSplitOrChangeIt) {
  const struct {
    const char* word;
    // A quote inside the word closes the quoting, is escaped by itself and opens it again; an
    // empty word needs '' to remain an argument.
    const char* quoted;
  } cases[] = {
      {"/srv/bbs", "/srv/bbs"},
      {"MAX_LAPSES=11", "MAX_LAPSES=11"},
      {"/srv/my board", "'/srv/my board'"},
      {"it's", "'it'\\''s'"},
      {"$HOME", "'$HOME'"},
      {"a\\x2db", "'a\\x2db'"},
      {"", "''"},
  };
  for (const auto& c : cases) EXPECT_EQ(nightly::ShellQuoted(c.word), c.quoted) << c.word;
  EXPECT_EQ(nightly::ShellLine({"runuser", "-u", "bbs", "--", "/srv/a b"}),
            "runuser -u bbs -- '/srv/a b'");
}

TEST(ShellWordsTest, TheUnitInstanceIsThePathAsSystemdEscapesIt) {
  const struct {
    const char* path;
    // Slashes become dashes, so the path's own dash is escaped.
    const char* instance;
  } cases[] = {
      {"/srv/bbs", "srv-bbs"},
      {"/srv/bbs-big", "srv-bbs\\x2dbig"},
      {"//srv//bbs/", "srv-bbs"},
      {"/srv/.hidden/b.c", "srv-.hidden-b.c"},
      {"/.board", "\\x2eboard"},
      {"/srv/my board", "srv-my\\x20board"},
      {"/", "-"},
  };
  for (const auto& c : cases) EXPECT_EQ(nightly::UnitInstance(c.path), c.instance) << c.path;
}

}  // namespace
