// SPDX-License-Identifier: MIT
// The command line: what each accepted one asks for, and that every refused one is refused
// naming the word at fault.
#include "run/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using run::Action;
using run::Options;

// Feeds command lines to ParseOptions as main would and checks either the options filled in or the
// error text. Accepted lines are compared field by field, while refused ones need only hold the
// telling words, so the rest of a message can change freely. The date has a test of its own
// because both its form and its calendar day are checked.
bool Parse(std::vector<const char*> words, Options* options, std::string* error) {
  words.insert(words.begin(), "lapsekeeper");
  // Unlike main's argv, this array has no null pointer after its last word, so the count alone
  // marks the end.
  return run::ParseOptions(static_cast<int>(words.size()), words.data(), options, error);
}

TEST(Options, AcceptedCommandLinesInAnyOrder) {
  struct Case {
    std::vector<const char*> words;
    Action action;
    std::string board_dir;
    bool quiet;
    std::string limit;  // "" for none
  };
  // A value may follow its option as the next word, be joined by "=" to a long name, or be joined
  // directly to a short one; "-qC" also shows short options sharing a word. When a limit is given
  // twice the last one holds: 50 and then 0 leaves 0. Where several actions are asked for, the
  // more specific one wins over the preview: "--paths -n" lists paths and "-n --forecast 1"
  // forecasts.
  const Case cases[] = {
      {{}, Action::kRun, "", false, ""},
      {{"-n"}, Action::kPreview, "", false, ""},
      {{"--dry-run"}, Action::kPreview, "", false, ""},
      {{"--quiet", "-C", "/srv/bbs"}, Action::kRun, "/srv/bbs", true, ""},
      {{"-C/srv/bbs", "-q"}, Action::kRun, "/srv/bbs", true, ""},
      {{"-qC", "/srv/bbs"}, Action::kRun, "/srv/bbs", true, ""},
      {{"--directory=/srv/bbs"}, Action::kRun, "/srv/bbs", false, ""},
      {{"--max-lapses", "10%", "-C", "b"}, Action::kRun, "b", false, "10%"},
      {{"--max-lapses=50", "--max-lapses", "0"}, Action::kRun, "", false, "0"},
      {{"--paths", "-n"}, Action::kPaths, "", false, ""},
      {{"-n", "--max-lapses", "100%"}, Action::kPreview, "", false, "100%"},
      {{"-V", "-C", "x"}, Action::kVersion, "x", false, ""},
      {{"-h", "-V"}, Action::kHelp, "", false, ""},
      {{"--forecast", "30", "-C", "b"}, Action::kForecast, "b", false, ""},
      {{"--csv", "--forecast=366", "--date", "2027-01-01"}, Action::kForecast, "", false, ""},
      {{"-n", "--forecast", "1"}, Action::kForecast, "", false, ""},
  };
  for (const Case& c : cases) {
    std::string words;
    for (const char* word : c.words) words += std::string(word) + " ";
    SCOPED_TRACE(words);
    Options options;
    std::string error;
    // Stops the test at a refused line, since the options compared below would mean nothing.
    ASSERT_TRUE(Parse(c.words, &options, &error)) << error;
    EXPECT_EQ(options.action, c.action);
    EXPECT_EQ(options.board_dir, c.board_dir);
    EXPECT_EQ(options.quiet, c.quiet);
    // The limit is compared as LimitText writes it back, so the row checks what was understood and
    // not merely the word typed.
    EXPECT_EQ(options.max_lapses.set ? run::LimitText(options.max_lapses) : "", c.limit);
  }
}

TEST(Options, DateOfThePreviewIsARealCalendarDate) {
  struct Case {
    const char* text;
    bool accepted;
  };
  // The first and last accepted years are 1980 and 2107, each tried with the day just outside. The
  // form is strict as well: "2026-1-05" names a real day but is refused for its one-digit month.
  const Case cases[] = {
      {"2026-12-25", true},  {"2028-02-29", true},  {"2000-02-29", true},  {"1980-01-01", true},
      {"2107-12-31", true},  {"2026-02-29", false}, {"1900-02-29", false}, {"2026-04-31", false},
      {"2026-13-01", false}, {"2026-00-10", false}, {"2026-12-00", false}, {"1979-12-31", false},
      {"2108-01-01", false}, {"2026-1-05", false},  {"20261225", false},   {"2026-12-2x", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Options options;
    std::string error;
    // The preview option is there because a date without it is refused for that reason alone,
    // which would hide the verdict on the date.
    const bool accepted = Parse({"-n", "--date", c.text}, &options, &error);
    EXPECT_EQ(accepted, c.accepted) << error;
    if (!accepted) {
      // The quotes are part of the search, so even the empty date must show up in the message, as
      // ''.
      EXPECT_NE(error.find(std::string("'") + c.text + "'"), std::string::npos) << error;
    }
  }
  Options options;
  std::string error;
  // Here the date comes before the option it depends on, so whether the two go together can be
  // judged only once the whole line is read.
  ASSERT_TRUE(Parse({"--date=2028-02-29", "--dry-run"}, &options, &error)) << error;
  EXPECT_TRUE(options.date_given);
  EXPECT_EQ(options.date.year, 2028);
  EXPECT_EQ(options.date.month, 2);
  EXPECT_EQ(options.date.day, 29);
}

TEST(Options, RefusedCommandLinesNameTheWordAtFault) {
  struct Case {
    std::vector<const char*> words;
    const char* named;  // what the message must hold
  };
  // Numbers are tried just past their limits: 32768 lapses, 101%, and 0 and 367 days, where the
  // accepted lines above hold 1 and 366. In a group such as "-nx" the message names both the
  // letter and the whole word. The row with "-n", "--paths" and "--forecast" includes the preview
  // that "--paths" needs, so the clash with the forecast is what remains to be reported.
  const Case cases[] = {
      {{"--bogus"}, "'--bogus'"},
      // Beside --help too: nothing an unknown word asks for is guessed.
      {{"--bogus", "--help"}, "'--bogus'"},
      {{"-x"}, "'-x'"},
      {{"-nx"}, "'-x' in '-nx'"},
      {{"run"}, "'run'"},
      {{"-n", "LKUSERS.DAT"}, "'LKUSERS.DAT'"},
      {{"-"}, "'-'"},
      {{"--dry-run=yes"}, "--dry-run takes no value"},
      {{"-C"}, "-C needs a value"},
      {{"-C", ""}, "-C takes a directory"},
      {{"--max-lapses"}, "--max-lapses needs a value"},
      {{"--max-lapses", "ten"}, "'ten'"},
      {{"--max-lapses", "101%"}, "'101%'"},
      {{"--max-lapses", "-5"}, "'-5'"},
      {{"--max-lapses", "32768"}, "'32768'"},
      {{"--max-lapses", "%"}, "'%'"},
      {{"--max-lapses", "2.5%"}, "'2.5%'"},
      {{"--date", "2026-12-25"}, "--date goes with --dry-run"},
      {{"--paths"}, "--paths goes with --dry-run"},
      {{"--dry-run", "--date"}, "--date needs a value"},
      {{"--forecast", "0"}, "'0'"},
      {{"--forecast", "367"}, "'367'"},
      {{"--forecast", "+5"}, "'+5'"},
      {{"--forecast", "a week"}, "'a week'"},
      {{"--csv"}, "--csv goes with --forecast"},
      {{"--forecast", "7", "--max-lapses", "10%"}, "--max-lapses and --forecast"},
      {{"-n", "--paths", "--forecast", "7"}, "--paths and --forecast"},
      {{"--events", "-n"}, "--events goes with a run"},
      {{"--forecast", "7", "--events"}, "--events goes with a run"},
      {{"--events=yes"}, "--events takes no value"},
  };
  for (const Case& c : cases) {
    std::string words;
    for (const char* word : c.words) words += std::string(word) + " ";
    SCOPED_TRACE(words);
    Options options;
    std::string error;
    EXPECT_FALSE(Parse(c.words, &options, &error));
    // The error is printed on a mismatch, which shows whether the line was refused for another
    // reason.
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
  }
}

}  // namespace
