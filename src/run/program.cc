// SPDX-License-Identifier: MIT
#include "run/program.h"

#include <new>
#include <string>

#include "platform/board_dir.h"
#include "platform/console.h"
#include "platform/process.h"
#include "run/board_paths.h"
#include "run/exit_status.h"
#include "run/forecast.h"
#include "run/input_stop.h"
#include "run/options.h"
#include "run/outcome_log.h"
#include "run/preview.h"
#include "run/run_sequence.h"
#include "run/status_screen.h"

namespace run {
namespace {

constexpr char kUsage[] =
    "Usage: lapsekeeper [OPTION]...\n"
    "\n"
    "Run without options in the board directory that holds LKUSERS.DAT and LKEEP.CFG:\n"
    "grants free subscriptions, lapses and warns members, writes every record back in\n"
    "place, and writes the run report and the member notices in the output directory.\n"
    "Options may come in any order.\n"
    "\n"
    "  -C DIR, --directory=DIR\n"
    "                      run in the board directory DIR, as if started there\n"
    "  -q, --quiet         no screen and no completed line: only the lines of a\n"
    "                      failure, a refusal or a warning (such as a part-record)\n"
    "  --max-lapses LIMIT  write nothing and end with status 65 when more records\n"
    "                      would lapse than LIMIT: a count (50), a share (10%),\n"
    "                      or both (10%,10: let through when within either)\n"
    "  --events            print each member's events on standard output as the run\n"
    "                      makes them, in the preview's words (record 2 Bob Baker:\n"
    "                      lapsed, level 50 -> 10), and the totals once it is done\n"
    "  -n, --dry-run       show the settings as read and what a run would do to each\n"
    "                      member, on standard output, and write nothing at all;\n"
    "                      with --max-lapses, also whether the run would be refused,\n"
    "                      ending with the run's status\n"
    "  --date YYYY-MM-DD   with --dry-run: preview the night of that date, as if the\n"
    "                      clock showed it; with --forecast: start on that night\n"
    "  --forecast DAYS     the rules run in memory over the next DAYS nights (1 to\n"
    "                      366), tonight first, with no renewals: a line for each\n"
    "                      night with an event and a bar of its lapses, then the\n"
    "                      totals; writes nothing\n"
    "  --csv               with --forecast: a date,granted,lapsed,warned row a night\n"
    "  --paths             with --dry-run: print the board's files for scripts, as\n"
    "                      member_file=, settings_file=, output_dir= and report=\n"
    "                      lines, each a host path relative to the board directory\n"
    "  -h, --help          show this text\n"
    "  -V, --version       show the version\n"
    "\n"
    "LKEEP.CFG lines may end with CR LF, CR or LF. A file that ends before line 7 is\n"
    "refused with run-time error 100 and nothing is written. A notice that would\n"
    "replace the open run report is refused with run-time error 5.\n"
    "\n"
    "After the run, a line on standard error beginning \"lapsekeeper: \" says how it\n"
    "ended: completed, with its counts, or which step failed on which file, and why.\n"
    "\n"
    "Exit status: 0 completed; the DOS error number after a stop or a run-time error;\n"
    "64 a command line the program does not take (nothing was touched); 65 refused\n"
    "by --max-lapses, a system clock outside 1980 to 2107, or a member file that is\n"
    "text (make one with lkusers --import); 66 the -C directory cannot be entered;\n"
    "71 out of memory; 74 a preview, forecast or paths that cannot write standard\n"
    "output, or a member file replaced while the run went (its changes are not in\n"
    "it); 129 SIGHUP, 143 SIGTERM; 255 Ctrl-Break.\n";

constexpr char kStreamsLog[] =
    "lapsekeeper: a standard stream is closed and /dev/null cannot be opened in its place; "
    "nothing was done\n";

// Writes the run-time error report of an ending that has one on standard output, as DOS did.
void ShowRuntimeError(const base::Status& status) {
  if (status.ending == base::Ending::kRuntimeError) {
    platform::WriteStandardOutput(RuntimeErrorReport(status));
  }
}

// The ending of a preview: its report where it has one, then its status.
int EndOfPreview(const base::Status& status) {
  ShowRuntimeError(status);
  return ExitStatus(status);
}

// The exit status of a pass that only reads the board, after its report where it has one and the
// closing line of one that ended early (ReadingPassLog).
int EndOfReadingPass(const base::Status& status, bool as_preview) {
  ShowRuntimeError(status);
  if (const std::string log = ReadingPassLog(status, as_preview); !log.empty()) {
    platform::WriteStandardError(log);
  }
  return ExitStatus(status);
}

// The lines of a program that ran out of memory: the run's says what its records are left as.
constexpr char kOutOfMemoryRunLog[] =
    "lapsekeeper: stopped: out of memory; no record is half written: those before the record in "
    "hand keep their changes and the rest are as they were; run again once memory is free\n";
constexpr char kOutOfMemoryLog[] =
    "lapsekeeper: stopped: out of memory; nothing was written; run again once memory is free\n";

int Program(int argc, char** argv);

}  // namespace

int ProgramMain(int argc, char** argv) {
  // A lack of memory can come at any allocation; it ends the program here, with its line, and
  // never mid-write: each record goes out in one write, and the files the run had open are
  // closed as they are.
  try {
    return Program(argc, argv);
  } catch (const std::bad_alloc&) {
    platform::WriteStandardError(kOutOfMemoryLog);
    return kExitOsError;
  }
}

namespace {

int Program(int argc, char** argv) {
  if (!platform::PrepareProcess()) {
    platform::WriteStandardError(kStreamsLog);
    return kExitOsError;
  }
  Options options;
  std::string error;
  // An operator trying an option must never set off a real run over the member file.
  if (!ParseOptions(argc, argv, &options, &error)) {
    platform::WriteStandardError("lapsekeeper: " + PrintableName(error) + " " + kUsageHint + "\n");
    return kExitUsage;
  }
  if (options.action == Action::kHelp) {
    platform::WriteStandardOutput(kUsage);
    return kExitSuccess;
  }
  if (options.action == Action::kVersion) {
    platform::WriteStandardOutput("lapsekeeper " LAPSEKEEPER_VERSION "\n");
    return kExitSuccess;
  }
  if (!options.board_dir.empty()) {
    std::string reason;
    if (!platform::EnterDirectory(options.board_dir, &reason)) {
      platform::WriteStandardError("lapsekeeper: cannot enter the board directory " +
                                   PrintableName(options.board_dir) + ": " + reason + "\n");
      return kExitNoInput;
    }
  }
  switch (options.action) {
    case Action::kPaths:
      // A script takes its paths from here: when they cannot be given, its log tells why as a
      // preview's would.
      return EndOfReadingPass(PrintBoardPaths(), true);
    case Action::kPreview:
      return EndOfPreview(Preview(options));
    case Action::kForecast:
      return EndOfReadingPass(Forecast(options), false);
    default:
      break;
  }

  platform::console::Console console;
  platform::console::Start(console, options.quiet);
  bool finished = false;
  try {
    RunPlan plan;
    plan.console = &console;
    plan.max_lapses = options.max_lapses;
    PreviewLines events;
    if (options.events) plan.events = &events;
    RunOutcome outcome = RunSequence(plan);
    // A screen that cannot be written fails the run at its last step, unless it had ended
    // already.
    finished = true;
    if (uint16_t err = platform::console::Finish(console, outcome.status.ok());
        err != 0 && outcome.status.ok()) {
      outcome.status = base::Guard({}, err, kElapsed, nullptr);
    }
    ShowRuntimeError(outcome.status);
    platform::WriteStandardError(OutcomeLog(outcome, options.quiet));
    if (outcome.events_error != 0) {
      platform::WriteStandardError(
          "lapsekeeper: the events could not all be written to standard output (DOS error " +
          std::to_string(outcome.events_error) +
          "); the run itself went on, and the report lists what it did\n");
    }
    return ExitStatus(outcome.status);
  } catch (const std::bad_alloc&) {
    // The terminal gets its modes and colours back, and the screen ends as after a failure.
    if (!finished) platform::console::Finish(console, false);
    platform::WriteStandardError(kOutOfMemoryRunLog);
    return kExitOsError;
  }
}

}  // namespace
}  // namespace run
