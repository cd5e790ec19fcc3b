// SPDX-License-Identifier: MIT
// What one start of the nightly job is asked to do: its command line, and the settings the
// operator gives it in its environment (for a cron line or a unit's Environment=).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "nightly/night.h"

namespace nightly {

enum class JobVerb : uint8_t { kNight, kUndo, kFinish, kList, kHelp, kVersion };

// Where the night's events go (EVENTS): the log alone, the log and what the job prints (so that
// cron mails a night that did anything), or nowhere.
enum class EventsTo : uint8_t { kLog, kMail, kNone };

struct JobOptions {
  JobVerb verb = JobVerb::kNight;
  bool dry_run = false;                   // --undo --dry-run
  bool json = false;                      // --list --json
  std::string target;                     // the board directory, or the night's directory
  std::string backups = "backups";        // BACKUPS: the directory of the nights in the board
  std::optional<int64_t> keep_days = 30;  // KEEP_DAYS; empty: no night is removed
  std::string max_lapses = "10%,10";      // MAX_LAPSES; empty: no limit
  std::string log = "lapsekeeper.log";    // LOG, in the board directory
  EventsTo events = EventsTo::kLog;       // EVENTS: log, mail or none
  std::string program;                    // LAPSEKEEPER: the program the job runs
};

extern const char kJobUsage[];

// Reads the command line (without the program's name) and the environment. Fails with 64 and
// the line that says what is wrong.
base::Status ReadJobOptions(const std::vector<std::string>& words, JobOptions* options);

}  // namespace nightly
