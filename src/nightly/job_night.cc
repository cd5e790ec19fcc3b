// SPDX-License-Identifier: MIT
#include "nightly/job_night.h"

#include <cerrno>

#include "nightly/job_log.h"
#include "nightly/job_owner.h"
#include "nightly/night_copies.h"
#include "nightly/night_finish.h"
#include "nightly/night_list.h"
#include "nightly/night_prune.h"
#include "nightly/night_state.h"
#include "nightly/night_undo.h"
#include "nightly/shell_words.h"
#include "platform/child_process.h"
#include "platform/process.h"
#include "platform/user_switch.h"

namespace nightly {

using platform::job::Follow;
using platform::job::Handle;

namespace {

// The job's copies, lists and log hold the members' records: for the board's user alone.
constexpr uint32_t kJobMask = 077;

// The endings of a run killed by a signal it does not handle: the night was cut short.
bool KilledBySignal(int status) {
  return status == 131 || status == 132 || status == 134 || status == 135 || status == 136 ||
         status == 137 || status == 139;
}

// Each line of `text` that begins with `prefix`, but those that begin with `but`.
std::string LinesOf(std::string_view text, std::string_view prefix, std::string_view but) {
  std::string kept;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line =
        text.substr(0, end == std::string_view::npos ? text.size() : end + 1);
    text.remove_prefix(line.size());
    if (line.substr(0, prefix.size()) != prefix) continue;
    if (!but.empty() && line.substr(0, but.size()) == but) continue;
    kept += line;
    if (kept.back() != '\n') kept += '\n';
  }
  return kept;
}

// The lines of the run's events (--events) in `output`, "record ..." and "totals: ...", and the
// rest.
void SplitEvents(std::string_view output, std::string* events, std::string* rest) {
  while (!output.empty()) {
    const size_t end = output.find('\n');
    const std::string_view line =
        output.substr(0, end == std::string_view::npos ? output.size() : end + 1);
    output.remove_prefix(line.size());
    const bool event = line.rfind("record ", 0) == 0 || line.rfind("totals: ", 0) == 0;
    *(event ? events : rest) += line;
  }
}

std::string WithoutCompleted(std::string_view lines) {
  std::string kept;
  while (!lines.empty()) {
    const size_t end = lines.find('\n');
    const std::string_view line =
        lines.substr(0, end == std::string_view::npos ? lines.size() : end + 1);
    lines.remove_prefix(line.size());
    constexpr std::string_view kPrefix = "lapsekeeper: ";
    const bool completed =
        line.substr(0, kPrefix.size()) == kPrefix && IsCompletedLine(line.substr(kPrefix.size()));
    if (!completed) kept += line;
  }
  return kept;
}

// The count of lapses in the guard's refusal, "... refused: 1,204 of 3,277 ...", without its
// separators; "" when the screen holds none.
std::string RefusedLapses(std::string_view screen) {
  const std::string lines = LinesOf(screen, "lapsekeeper: ", "");
  constexpr std::string_view kMark = "refused: ";
  for (size_t at = lines.find(kMark); at != std::string::npos; at = lines.find(kMark, at + 1)) {
    std::string count;
    size_t i = at + kMark.size();
    for (; i < lines.size() && ((lines[i] >= '0' && lines[i] <= '9') || lines[i] == ','); ++i) {
      if (lines[i] != ',') count += lines[i];
    }
    if (!count.empty() && lines.compare(i, 4, " of ") == 0) return count;
  }
  return "";
}

struct Child {
  std::vector<std::string> arguments;
  Handle* output = nullptr;
  Handle* error = nullptr;
  const Handle* lock = nullptr;
  uint32_t umask = 022;
};

// Runs the program as the child `child` describes and waits for it; its status, or 127 and the
// line saying why it could not start.
int RunChild(const Child& child, JobLog& log) {
  platform::child::Start start;
  start.arguments = child.arguments;
  start.standard_output = child.output != nullptr ? child.output->fd() : -1;
  start.standard_error = child.error != nullptr ? child.error->fd() : -1;
  if (child.lock != nullptr) start.kept.push_back(child.lock->fd());
  start.umask = child.umask;
  int64_t pid = 0;
  if (int error = platform::child::Run(start, &pid); error != 0) {
    Say(log, "cannot start " + child.arguments[0] + ": " + platform::job::ErrorWords(error) +
                 " (LAPSEKEEPER names the program, when it is not beside lapsekeeper-nightly)");
    return 127;
  }
  return platform::child::Wait(pid);
}

// The job's lock on the directory of the nights: one job per board at a time, also for --undo
// and --finish. The run inherits it.
base::Status LockJob(const Handle& backups, const std::string& board) {
  if (int error = platform::job::LockDirectory(backups); error != 0) {
    if (error == EAGAIN) {
      return Failed(kExitTryLater, "another lapsekeeper-nightly is at work on the board " + board +
                                       "; nothing was done, try again later");
    }
    return Failed(kExitCannotCreate, "cannot lock the directory of the nights of " + board + ": " +
                                         platform::job::ErrorWords(error));
  }
  return Done();
}

std::string ReadNightFile(const Handle& night, const char* name) {
  std::string bytes;
  ReadFile(night, name, Follow::kNo, &bytes);
  return bytes;
}

}  // namespace

int RunNight(const JobOptions& options, platform::job::Files& file_calls) {
  JobLog log;
  const uint32_t run_mask = platform::child::SetMask(kJobMask);
  if (base::Status owner =
          WorkAsOwner(options.target, ShellLine({"lapsekeeper-nightly", options.target}), log);
      !owner.ok()) {
    Say(log, owner.cause);
    return owner.error;
  }
  const Handle here = platform::job::WorkingDirectory(file_calls);
  Handle opened;
  int error = platform::job::OpenDirectory(here, options.target, Follow::kYes, &opened);
  if (error == 0) error = platform::job::Enter(opened);
  if (error != 0) {
    Say(log, "cannot enter the board directory " + options.target + ": " +
                 platform::job::ErrorWords(error) + "; nothing was run");
    return kExitNoInput;
  }
  const std::string board_path = platform::WorkingDirectory();
  const auto fail = [&](const base::Status& outcome) {
    Say(log, outcome.cause);
    return outcome.error;
  };

  // The board and its nights, held by handle from here to the end.
  Board board;
  if (base::Status prepared = PrepareBackups(std::move(opened), options.backups, &board);
      !prepared.ok()) {
    return fail(prepared);
  }
  if (base::Status locked = LockJob(board.backups, board_path); !locked.ok()) return fail(locked);
  if (error = OpenLog(board.dir, options.log, &log); error != 0) {
    return fail(Failed(kExitCannotCreate, "cannot write the log " + options.log + ": " +
                                              platform::job::ErrorWords(error) +
                                              " (it must be a file, not a link)"));
  }
  if (error = AppendToLog(log, "--- " + TimeNow() + " in " + board_path + "\n"); error != 0) {
    return fail(Failed(kExitCannotCreate, "cannot write the log " + options.log + ": " +
                                              platform::job::ErrorWords(error)));
  }

  // A night cut short (a kill, a power cut) is finished before tonight's starts, with the run's
  // file creation mask: it writes the board's notices.
  {
    std::string said;
    std::string events;
    platform::child::SetMask(run_mask);
    const base::Status finished = FinishCutNights(board, &said, &events);
    platform::child::SetMask(kJobMask);
    Tell(log, said);
    if (options.events != EventsTo::kNone) AppendToLog(log, events);
    if (options.events == EventsTo::kMail) platform::WriteStandardError(events);
    if (!finished.ok()) return fail(finished);
  }

  // Tonight's night, with the board's files as the program itself finds them from the settings.
  Paths now;
  {
    std::string lines;
    if (base::Status found = BoardPathsNow(&now, &lines); !found.ok()) {
      Tell(log, lines);
      return fail(found);
    }
  }
  std::string night_path;
  if (base::Status begun = BeginNight(board, now, &night_path); !begun.ok()) {
    return fail(begun);
  }
  Night night;
  Handle screen;
  Handle output;
  // Refused before the run: the night's directory holds nothing worth keeping.
  const auto refuse = [&](const base::Status& outcome) {
    night = Night();
    RemoveTree(board.backups, night_path);
    return fail(outcome);
  };
  if (base::Status found = OpenNight(board, now, night_path, &night); !found.ok()) {
    return refuse(found);
  }
  Handle& night_dir = night.dir;
  error = platform::job::CreateFile(night_dir, files::kScreen, &screen);
  if (error == 0) error = platform::job::CreateFile(night_dir, "output.txt", &output);
  if (error != 0) {
    return refuse(Failed(kExitCannotCreate, "cannot make the files of " + night.path + ": " +
                                                platform::job::ErrorWords(error) +
                                                "; nothing was run"));
  }

  // Without a whole copy of each file the run changes, on disk, the run does not start.
  if (base::Status copied = CopyBefore(night, options.max_lapses); !copied.ok()) {
    return refuse(Failed(copied.error, copied.cause + "; the run did not start"));
  }

  // The run, with the signals a stop sends passed on to it: the job waits for the run to end as
  // it ends on Ctrl-Break, then still keeps its copies and the log.
  Child run;
  run.arguments = {options.program};
  if (!options.max_lapses.empty()) {
    run.arguments.push_back("--max-lapses");
    run.arguments.push_back(options.max_lapses);
  }
  if (options.events != EventsTo::kNone) run.arguments.push_back("--events");
  run.output = &output;
  run.error = &screen;
  run.lock = &board.backups;
  run.umask = run_mask;
  platform::child::PassSignalsOn();
  const int status = RunChild(run, log);

  // A run killed by a signal it does not handle did not end: the night is left cut short, for
  // the next job (or --finish) to finish from the copies.
  bool lost = false;
  if (!KilledBySignal(status)) {
    // Known as soon as the run has exited: the night is never run again, whatever comes after.
    if (base::Status recorded = RecordRunEnding(night, status); !recorded.ok()) {
      Say(log, recorded.cause);
      lost = true;
    }
  }
  if (KilledBySignal(status)) {
    Say(log, "the run was killed (status " + std::to_string(status) +
                 "): the next lapsekeeper-nightly finishes that night first, or "
                 "lapsekeeper-nightly --finish " +
                 ShellQuoted(board_path + "/" + night.path));
  } else if (base::Status after = lost ? Done() : CopyAfter(night, status); !after.ok()) {
    Say(log, after.cause);
    lost = true;
  }
  const std::string shown = ReadNightFile(night_dir, "screen.txt");
  AppendToLog(log, shown);
  // The run's standard output: its events, then whatever else it printed (a run-time error's
  // report).
  std::string events;
  std::string printed;
  SplitEvents(ReadNightFile(night_dir, "output.txt"), &events, &printed);
  // A night cut short is told whole once it is finished: not in part now.
  if (KilledBySignal(status)) events.clear();
  AppendToLog(log, events);

  // Old nights go only after a night that completed, and never the newest few.
  if (status == 0 && options.keep_days) {
    if (base::Status pruned = PruneNights(board, *options.keep_days); !pruned.ok()) {
      Say(log, pruned.cause);
    }
  }

  // A night with an event is mailed its events when asked; a quiet one prints nothing.
  if (options.events == EventsTo::kMail && events.rfind("record ", 0) == 0) {
    platform::WriteStandardError(events);
  }
  platform::WriteStandardError(printed);
  platform::WriteStandardError(WithoutCompleted(LinesOf(shown, "lapsekeeper: ", "")));
  if (status == 65) {
    if (const std::string lapses = RefusedLapses(shown); !lapses.empty()) {
      const std::string unit = "lapsekeeper-nightly@" + UnitInstance(board_path) + ".service";
      Say(log, "to let this night through, run it once with MAX_LAPSES=" + lapses +
                   ": from the shell, MAX_LAPSES=" + lapses + " " +
                   ShellLine({"lapsekeeper-nightly", board_path}) + "; for cron, put MAX_LAPSES=" +
                   lapses + " before the command in its line; for the unit, systemctl edit " +
                   ShellQuoted(unit) + " and add Environment=MAX_LAPSES=" + lapses +
                   " under [Service] (remove it after that night)");
    }
  }
  if (status == kExitRefused) {
    // A refusal writes nothing: there is no night to undo, only one to let through or mend.
    Say(log, "lapsekeeper refused the night in " + board_path +
                 " (status 65): nothing was written, so there is nothing to undo; the screen is "
                 "in " +
                 options.log);
    return status;
  }
  if (status != 0) {
    Say(log, "lapsekeeper ended with status " + std::to_string(status) + " in " + board_path +
                 "; the screen is in " + options.log + ", the copies in " + night.path);
    return status;
  }
  return lost ? kExitCannotCreate : 0;
}

int RunByHand(const JobOptions& options, platform::job::Files& file_calls) {
  JobLog none;
  const uint32_t run_mask = platform::child::SetMask(kJobMask);
  const auto fail = [&](const base::Status& outcome) {
    Say(none, outcome.cause);
    return outcome.error;
  };
  // The board is the directory that holds the night's directory of nights.
  std::vector<std::string> command = {"lapsekeeper-nightly",
                                      options.verb == JobVerb::kUndo ? "--undo" : "--finish"};
  if (options.dry_run) command.push_back("--dry-run");
  command.push_back(options.target);
  // The night named as given when it is not there, before anything else is asked of it.
  uint32_t uid = 0;
  uint32_t gid = 0;
  if (int error = platform::user::OwnerOf(options.target, &uid, &gid); error != 0) {
    return fail(Failed(kExitNoInput, "no such directory: " + options.target + " (" +
                                         platform::job::ErrorWords(error) + "); nothing was done"));
  }
  if (base::Status owner = WorkAsOwner(options.target + "/../..", ShellLine(command), none);
      !owner.ok()) {
    return fail(owner);
  }
  const Handle here = platform::job::WorkingDirectory(file_calls);
  Handle night_dir;
  Handle backups;
  int error = platform::job::OpenDirectory(here, options.target, Follow::kYes, &night_dir);
  if (error == 0) error = platform::job::OpenDirectory(night_dir, "..", Follow::kNo, &backups);
  if (error != 0) {
    return fail(Failed(kExitNoInput, "no such directory: " + options.target + " (" +
                                         platform::job::ErrorWords(error) + "); nothing was done"));
  }
  // The board's name for the lines, as the system names the directory that holds the nights.
  Handle board;
  std::string board_path = options.target + "/../..";
  if (platform::job::OpenDirectory(backups, "..", Follow::kNo, &board) == 0 &&
      platform::job::Enter(board) == 0) {
    board_path = platform::WorkingDirectory();
    platform::job::Enter(here);
  }
  if (base::Status locked = LockJob(backups, board_path); !locked.ok()) return fail(locked);
  Night night;
  if (base::Status opened = OpenNightByHand(here, options.target, &night); !opened.ok()) {
    return fail(opened);
  }
  base::Status done;
  if (options.verb == JobVerb::kUndo) {
    if (!options.dry_run) platform::child::SetMask(run_mask);
    done = UndoNight(night, options.dry_run);
    return done.ok() ? 0 : fail(done);
  }
  int status = 0;
  const NightState state = StateOf(night, &status);
  if (state == NightState::kRan) {
    // Its run ended: it is never run again, only its copies from after are taken.
    done = RecordRunEnding(night, status);
    if (done.ok()) done = CopyAfter(night, status);
    if (done.ok()) {
      platform::WriteStandardOutput("took the copies from after the run of " + options.target +
                                    ", which ended with status " + std::to_string(status) +
                                    " before they were taken\n");
    }
  } else if (state != NightState::kCutShort) {
    done = Failed(kExitRefused,
                  options.target + " is not a night that was cut short: " +
                      (state == NightState::kEnded ? "its run ended" : "its run never started") +
                      "; nothing was done");
  } else {
    platform::child::SetMask(run_mask);
    std::string said;
    std::string events;
    done = FinishNight(night, &said, &events);
    platform::WriteStandardOutput(said + events);
  }
  return done.ok() ? 0 : fail(done);
}

int RunList(const JobOptions& options, platform::job::Files& file_calls) {
  JobLog none;
  platform::child::SetMask(kJobMask);
  const auto fail = [&](const base::Status& outcome) {
    Say(none, outcome.cause);
    return static_cast<int>(outcome.error);
  };
  std::vector<std::string> command = {"lapsekeeper-nightly", "--list"};
  if (options.json) command.push_back("--json");
  command.push_back(options.target);
  if (base::Status owner = WorkAsOwner(options.target, ShellLine(command), none); !owner.ok()) {
    return fail(owner);
  }
  const Handle here = platform::job::WorkingDirectory(file_calls);
  Board board;
  int error = platform::job::OpenDirectory(here, options.target, Follow::kYes, &board.dir);
  if (error == 0) error = platform::job::Enter(board.dir);
  if (error != 0) {
    return fail(Failed(kExitNoInput, "cannot enter the board directory " + options.target + ": " +
                                         platform::job::ErrorWords(error)));
  }
  board.backups_name = options.backups;
  std::vector<NightSummary> nights;
  error = platform::job::OpenDirectory(board.dir, options.backups, Follow::kNo, &board.backups);
  if (error != 0 && error != ENOENT) {
    return fail(Failed(kExitNoInput, BackupsWords("open", options.backups, error)));
  }
  if (error == 0) {
    if (base::Status listed = ListNights(board, &nights); !listed.ok()) return fail(listed);
  }
  const std::string text = options.json ? NightsJson(nights) : NightsTable(nights);
  if (uint16_t err = platform::WriteStandardOutput(text); err != 0) {
    return fail(Failed(kExitIoError, "cannot write the list of the nights to standard output"));
  }
  return 0;
}

}  // namespace nightly
