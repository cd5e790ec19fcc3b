// SPDX-License-Identifier: MIT
// The command line of lapsekeeper: every word read and checked before anything is touched, so
// that a mistyped option never starts a run over the member file. Options may come in any order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "run/lapse_guard.h"

namespace run {

// What the program was asked to do. --help wins over --version and both over the rest; --paths
// and --forecast, each refused with the other, make a --dry-run beside them redundant.
enum class Action { kHelp, kVersion, kForecast, kPaths, kPreview, kRun };

struct Options {
  Action action = Action::kRun;
  std::string board_dir;        // -C: the directory to run in; empty for the working directory
  bool quiet = false;           // --quiet: no screen, no completed line
  bool events = false;          // --events: each record's events on standard output
  bool date_given = false;      // --date: the night to preview or to forecast from
  platform::DateReading date;   // a real calendar date, 1980 to 2107
  int16_t forecast_nights = 0;  // --forecast: 1 to 366
  bool csv = false;             // --forecast --csv
  LapseLimit max_lapses;        // --max-lapses
};

// Reads the arguments after the program's name. On a word it does not take, a value it cannot
// read or options that do not go together, returns false with `*error` saying which word.
bool ParseOptions(int argc, const char* const* argv, Options* options, std::string* error);

// YYYY-MM-DD, a date of the real calendar within the years a DOS date can hold, as --date takes
// it: false for any other text.
bool ReadDate(std::string_view text, platform::DateReading* date);

// The line that follows a refused command line.
extern const char kUsageHint[];

}  // namespace run
