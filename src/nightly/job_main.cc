// SPDX-License-Identifier: MIT
#include "nightly/job_main.h"

#include <string>
#include <vector>

#include "nightly/job_log.h"
#include "nightly/job_night.h"
#include "nightly/job_options.h"
#include "platform/process.h"

namespace nightly {

namespace {

// Turns the command line into one action and its exit status. JobMain prepares the process, has
// ReadJobOptions fill a JobOptions, then chooses by its verb: help and version are answered here,
// while the other verbs go to RunNight, RunList or RunByHand with the system's files, and their
// status is returned unchanged. This text opens with a line break because it is printed straight
// after kJobUsage.
constexpr char kHelp[] =
    "\n"
    "Runs lapsekeeper on the board in BOARD_DIRECTORY for the night, with copies of every file\n"
    "the run changes taken first (in BOARD_DIRECTORY/backups), so that a night cut short is\n"
    "finished by the next job and any night can be put back:\n"
    "  --undo BACKUP_DIRECTORY   put that night back, field by field\n"
    "  --dry-run                 with --undo: say what it would put back, and change nothing\n"
    "  --finish BACKUP_DIRECTORY finish that night, which was cut short\n"
    "  --list BOARD_DIRECTORY    the board's nights, newest first: date, how the run\n"
    "                            ended, its totals, whether it was undone, its copies\n"
    "  --json                    with --list: the same as JSON, for scripts\n"
    "  -h, --help                show this text\n"
    "  -V, --version             show the version\n"
    "\n"
    "Settings, from the environment: MAX_LAPSES (10%,10), KEEP_DAYS (30), BACKUPS (backups),\n"
    "LOG (lapsekeeper.log), LAPSEKEEPER (the program beside this command).\n"
    "See lapsekeeper-nightly(1).\n";

}  // namespace

int JobMain(int argc, char** argv) {
  if (!platform::PrepareProcess()) return kExitIoError;
  // Drops the program's name, so argc must be at least 1.
  const std::vector<std::string> words(argv + 1, argv + argc);
  JobOptions options;
  if (base::Status read = ReadJobOptions(words, &options); !read.ok()) {
    // Its file is never opened, so Say reaches standard error alone; no board is known yet.
    JobLog none;
    Say(none, read.cause);
    platform::WriteStandardError(kJobUsage);
    return read.error;
  }
  switch (options.verb) {
    case JobVerb::kHelp:
      platform::WriteStandardOutput(std::string(kJobUsage) + kHelp);
      return 0;
    case JobVerb::kVersion:
      platform::WriteStandardOutput("lapsekeeper-nightly " LAPSEKEEPER_VERSION "\n");
      return 0;
    case JobVerb::kNight:
      return RunNight(options, platform::job::SystemFiles());
    case JobVerb::kList:
      return RunList(options, platform::job::SystemFiles());
    case JobVerb::kUndo:
    // Both share one entry, which looks at the verb again to tell them apart.
    case JobVerb::kFinish:
      return RunByHand(options, platform::job::SystemFiles());
  }
  // Reached only when the verb is none of the listed values, since each case returns.
  return kExitUsage;
}

}  // namespace nightly
