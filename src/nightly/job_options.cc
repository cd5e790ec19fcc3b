// SPDX-License-Identifier: MIT
#include "nightly/job_options.h"

#include "input/digits.h"
#include "platform/child_process.h"
#include "platform/process.h"

namespace nightly {

// Turns the command line, and then the environment, into a filled JobOptions, or into a failure
// that carries the line to show. The words settle the verb and the target first; the environment
// is read after them for each verb except help and version, so a bad KEEP_DAYS or EVENTS stops
// --undo and --list too. A setting that is not given leaves what JobOptions already holds, so the
// defaults hold only for a fresh one. After a failure the options may be partly filled.
const char kJobUsage[] =
    "usage: lapsekeeper-nightly BOARD_DIRECTORY\n"
    "       lapsekeeper-nightly --undo [--dry-run] BACKUP_DIRECTORY\n"
    "       lapsekeeper-nightly --finish BACKUP_DIRECTORY\n"
    "       lapsekeeper-nightly --list [--json] BOARD_DIRECTORY\n";

namespace {

// The program beside this command, where the install puts both: cron's PATH may not reach it.
std::string ProgramBeside() {
  const std::string here = platform::child::OwnDirectory();
  // An empty directory would make the path /lapsekeeper, at the root, so it is not tried.
  if (!here.empty()) {
    const std::string beside = here + "/lapsekeeper";
    if (platform::child::IsProgram(beside)) return beside;
  }
  return "lapsekeeper";
}

base::Status Usage(const std::string& why) {
  return Failed(kExitUsage, why + " (lapsekeeper-nightly --help shows the usage)");
}

}  // namespace

base::Status ReadJobOptions(const std::vector<std::string>& words, JobOptions* options) {
  const size_t count = words.size();
  const std::string first = count > 0 ? words[0] : "";
  // Help and version return before the environment is read, so a bad setting cannot keep them from
  // being shown.
  if (first == "-h" || first == "--help") {
    options->verb = JobVerb::kHelp;
    return Done();
  }
  if (first == "-V" || first == "--version") {
    options->verb = JobVerb::kVersion;
    return Done();
  }
  if (first == "--undo") {
    options->verb = JobVerb::kUndo;
    if (count == 3 && words[1] == "--dry-run") {
      options->dry_run = true;
    } else if (count != 2) {
      return Usage("--undo takes one night's directory, after --dry-run if given");
    }
    options->target = words[count - 1];
  } else if (first == "--list") {
    options->verb = JobVerb::kList;
    if (count == 3 && words[1] == "--json") {
      options->json = true;
    } else if (count != 2) {
      return Usage("--list takes one board directory, after --json if given");
    }
    options->target = words[count - 1];
  } else if (first == "--finish") {
    options->verb = JobVerb::kFinish;
    if (count != 2) return Usage("--finish takes one night's directory");
    options->target = words[1];
  } else if (count != 1 || first.empty() || first[0] == '-') {
    // `first` is empty both for no words and for one empty word; `count` tells the two apart. An
    // unknown option lands here too, because of its leading dash.
    return Usage(count == 0 ? "no board directory given" : "wrong arguments");
  } else {
    options->target = first;
  }

  if (const char* value = platform::EnvironmentValue("BACKUPS"); value != nullptr && *value) {
    options->backups = value;
  }
  // Unlike BACKUPS and LOG, an empty value has a meaning here: it clears the number, and every
  // night is kept. Only an unset KEEP_DAYS leaves the default of 30.
  if (const char* value = platform::EnvironmentValue("KEEP_DAYS"); value != nullptr) {
    uint64_t days = 0;
    if (*value == '\0') {
      options->keep_days.reset();
    } else if (input::ReadDigits(value, 10, 36525, &days)) {
      options->keep_days = static_cast<int64_t>(days);
    } else {
      return Failed(kExitUsage, std::string("KEEP_DAYS is '") + value +
                                    "', not a number of days (at most 36525, or empty to keep "
                                    "every night)");
    }
  }
  // An empty value is taken over as well, since it stands for no limit.
  if (const char* value = platform::EnvironmentValue("MAX_LAPSES"); value != nullptr) {
    options->max_lapses = value;
  }
  if (const char* value = platform::EnvironmentValue("LOG"); value != nullptr && *value) {
    options->log = value;
  }
  if (const char* value = platform::EnvironmentValue("EVENTS"); value != nullptr && *value) {
    const std::string events = value;
    if (events == "log") {
      options->events = EventsTo::kLog;
    } else if (events == "mail") {
      options->events = EventsTo::kMail;
    } else if (events == "none") {
      options->events = EventsTo::kNone;
    } else {
      return Failed(kExitUsage, "EVENTS is '" + events + "', not log, mail or none");
    }
  }
  const char* program = platform::EnvironmentValue("LAPSEKEEPER");
  // An empty LAPSEKEEPER counts as unset.
  options->program = program != nullptr && *program ? program : ProgramBeside();
  return Done();
}

}  // namespace nightly
