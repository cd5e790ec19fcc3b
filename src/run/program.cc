#include "run/program.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/process.h"
#include "run/exit_status.h"
#include "run/outcome_log.h"
#include "run/preview.h"
#include "run/run_sequence.h"

namespace run {
namespace {

constexpr char kUsage[] =
    "Usage: lapsekeeper [--dry-run | --help | --version]\n"
    "\n"
    "Run without arguments in the board directory that holds LKUSERS.DAT and LKEEP.CFG:\n"
    "grants free subscriptions, lapses and warns members, writes every record back in place,\n"
    "and writes the run report and the member notices into the configured output directory.\n"
    "\n"
    "  --dry-run  show the settings as read and what a run would do to each member, on\n"
    "             standard output, and write nothing at all\n"
    "\n"
    "LKEEP.CFG lines may end with CR LF, CR or LF. A file that ends before line 7 is refused\n"
    "with run-time error 100 and nothing is written. A notice that would replace the open run\n"
    "report is refused with run-time error 5.\n"
    "\n"
    "After the run, a line on standard error beginning \"lapsekeeper: \" says how it ended:\n"
    "completed, with its counts, or which step failed on which file, and why.\n"
    "\n"
    "Exit status: 0 completed; the DOS error number after a stop or a run-time error;\n"
    "64 an unknown argument; 65 a system clock outside 1980 to 2107; 74 a preview that\n"
    "cannot write its standard output; 143 SIGTERM, 129 SIGHUP; 255 Ctrl-Break.\n";

constexpr char kStreamsLog[] =
    "lapsekeeper: a standard stream is closed and /dev/null cannot be opened in its place; "
    "nothing was done\n";

// "Runtime error NNN at SSSS:OOOO." with the error number as three digits.
std::string RuntimeErrorReport(const base::Status& status) {
  char text[64];
  auto where = static_cast<uint32_t>(status.where);
  std::snprintf(text, sizeof text, "Runtime error %03u at %04X:%04X.\r\n",
                static_cast<unsigned>(status.error), static_cast<unsigned>(where >> 16),
                static_cast<unsigned>(where & 0xFFFF));
  return text;
}

// The exit status of an ending, after its run-time error report where it has one.
int ExitStatus(const base::Status& status) {
  switch (status.ending) {
    case base::Ending::kNone:
      return kExitSuccess;
    case base::Ending::kInputMissing:
      return status.error;
    case base::Ending::kInterrupted:
      return status.error == 0 ? kExitInterrupted : kExitSignalBase + status.error;
    case base::Ending::kWrongClock:
      return kExitDataError;
    case base::Ending::kOutputFailed:
      return kExitIoError;
    case base::Ending::kRuntimeError:
      platform::WriteStandardOutput(RuntimeErrorReport(status));
      return status.error;
  }
  return kExitSuccess;
}

}  // namespace

int ProgramMain(int argc, char** argv) {
  if (!platform::PrepareProcess()) {
    platform::WriteStandardError(kStreamsLog);
    return kExitOsError;
  }
  if (argc > 1) {
    std::string_view arg = argv[1];
    if (argc == 2 && arg == "--help") {
      platform::WriteStandardOutput(kUsage);
      return kExitSuccess;
    }
    if (argc == 2 && arg == "--version") {
      platform::WriteStandardOutput("lapsekeeper " LAPSEKEEPER_VERSION "\n");
      return kExitSuccess;
    }
    if (argc == 2 && arg == "--dry-run") return ExitStatus(Preview());
    // An operator trying an option must never set off a real run over the member file.
    platform::WriteStandardError("lapsekeeper: unknown argument '" + std::string(arg) +
                                 "'; usage: lapsekeeper [--dry-run | --help | --version]\n");
    return kExitUsage;
  }

  platform::console::Start();
  RunOutcome outcome = RunSequence();
  // A screen that cannot be written fails the run at its last step, unless it had ended already.
  if (uint16_t err = platform::console::Finish(outcome.status.ok());
      err != 0 && outcome.status.ok()) {
    outcome.status = base::Guard(err, base::Where::kElapsed);
  }
  const int exit_status = ExitStatus(outcome.status);
  platform::WriteStandardError(OutcomeLog(outcome));
  return exit_status;
}

}  // namespace run
