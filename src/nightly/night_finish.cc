// SPDX-License-Identifier: MIT
#include "nightly/night_finish.h"

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <vector>

#include "nightly/file_moves.h"
#include "nightly/night_copies.h"
#include "nightly/night_state.h"
#include "nightly/notice_list.h"
#include "nightly/run_fields.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/process.h"
#include "run/lapse_guard.h"
#include "run/options.h"
#include "run/outcome_log.h"
#include "run/run_sequence.h"

namespace nightly {

using platform::job::Follow;
using platform::job::Handle;

namespace {

// The scratch run's output directory.
constexpr char kScratchOutput[] = "OUT";

base::Status CannotFinish(const Night& night, const std::string& why) {
  return Failed(kExitIoError, "cannot finish the night of " + night.path +
                                  ", which was cut short: " + why +
                                  "; nothing was run tonight: once that is put right, the next "
                                  "job finishes it (or lapsekeeper-nightly --finish " +
                                  night.path + ")");
}

// Runs the night of `date` over the member file and settings in `scratch`, which it enters and
// leaves for `board`.
base::Status RunAgain(const Night& night, const Handle& scratch, const platform::DateReading& date,
                      const run::LapseLimit& limit, bool* refused, std::string* events) {
  if (int error = platform::job::Enter(scratch); error != 0) {
    return CannotFinish(night,
                        "cannot enter " + night.path + "/" + files::kWhole + ": " + Words(error));
  }
  platform::console::Console console;
  platform::console::Start(console, true);
  run::RunPlan plan;
  plan.console = &console;
  plan.max_lapses = limit;
  plan.date = &date;
  // The whole night's events, told with the lines that say it was finished.
  run::PreviewLines told;
  told.held = true;
  plan.events = &told;
  run::RunOutcome outcome = run::RunSequence(plan);
  *events = std::move(told.out);
  platform::console::Finish(console, outcome.status.ok());
  platform::job::Enter(night.board);
  *refused = outcome.status.ending == base::Ending::kRefused;
  if (!outcome.status.ok() && !*refused) {
    std::string line = run::OutcomeLog(outcome, true);
    while (!line.empty() && line.back() == '\n') line.pop_back();
    return CannotFinish(night, "its run over the copy from before ended: " + line);
  }
  return Done();
}

// The names of `dir`'s entries in capitals, for giving each file the name the run's would take.
std::unordered_map<std::string, std::string> NamesByCapitals(const Handle& dir) {
  std::unordered_map<std::string, std::string> names;
  std::vector<platform::job::Entry> entries;
  if (platform::job::ListDirectory(dir, &entries) == 0) {
    for (platform::job::Entry& entry : entries) names.emplace(Capitals(entry.name), entry.name);
  }
  return names;
}

}  // namespace

std::string WithOutputDir(std::string_view settings, std::string_view output) {
  constexpr size_t kOutputDirLine = 6;
  std::string out;
  size_t line = 1;
  size_t at = 0;
  while (at < settings.size()) {
    size_t end = at;
    while (end < settings.size() && settings[end] != '\r' && settings[end] != '\n') ++end;
    size_t next = end;
    if (next < settings.size() && settings[next] == '\r') ++next;
    if (next < settings.size() && settings[next] == '\n' &&
        (next == end || settings[end] == '\r')) {
      ++next;
    }
    out += line == kOutputDirLine ? output : settings.substr(at, end - at);
    out += settings.substr(end, next - end);
    at = next;
    ++line;
  }
  return out;
}

bool WasCutShort(const Night& night) {
  int status = 0;
  return StateOf(night, &status) == NightState::kCutShort;
}

base::Status FinishNight(Night& night, std::string* said, std::string* events) {
  if (base::Status same = CheckNightPaths(night, "nothing was finished or run tonight");
      !same.ok()) {
    return same;
  }
  std::string began;
  std::string before;
  std::string settings;
  platform::DateReading date;
  if (ReadFile(night.dir, files::kBegan, Follow::kNo, &began) != 0 ||
      !run::ReadDate(RecordValue(began, "date"), &date) ||
      ReadFile(night.dir, files::kMembersBefore, Follow::kNo, &before) != 0 ||
      ReadFile(night.dir, files::kSettingsBefore, Follow::kNo, &settings) != 0) {
    return CannotFinish(night, "its copies from before are not all there");
  }
  run::LapseLimit limit;
  if (const std::string text = RecordValue(began, "max_lapses");
      !text.empty() && !run::ParseLapseLimit(text, &limit)) {
    return CannotFinish(night, "its limit of lapses, " + text + ", cannot be read");
  }
  Handle board;
  Handle members;
  if (base::Status locked =
          LockMemberFile(night, "nothing was finished or run tonight", &board, &members);
      !locked.ok()) {
    return locked;
  }

  // The whole night, on the copy from before, in a directory of the night's own.
  int error = RemoveTree(night.dir, files::kWhole);
  if (error != 0 && error != ENOENT) {
    return CannotFinish(night,
                        "cannot clear " + night.path + "/" + files::kWhole + ": " + Words(error));
  }
  Handle scratch;
  Handle scratch_output;
  error = platform::job::MakeDirectory(night.dir, files::kWhole);
  if (error == 0)
    error = platform::job::OpenDirectory(night.dir, files::kWhole, Follow::kNo, &scratch);
  if (error == 0) error = MakeFile(scratch, "LKUSERS.DAT", before);
  if (error == 0) error = MakeFile(scratch, "LKEEP.CFG", WithOutputDir(settings, kScratchOutput));
  if (error == 0) error = platform::job::MakeDirectory(scratch, kScratchOutput);
  if (error == 0) {
    error = platform::job::OpenDirectory(scratch, kScratchOutput, Follow::kNo, &scratch_output);
  }
  if (error != 0) {
    return CannotFinish(
        night, "cannot make its run in " + night.path + "/" + files::kWhole + ": " + Words(error));
  }
  bool refused = false;
  std::string told;
  if (base::Status ran = RunAgain(night, scratch, date, limit, &refused, &told); !ran.ok()) {
    return ran;
  }
  std::string whole;
  if (int read = ReadFile(scratch, "LKUSERS.DAT", Follow::kNo, &whole); read != 0) {
    return CannotFinish(night, "cannot read its run's member file: " + Words(read));
  }

  // Field by field: the whole night's, but where the board has changed a field since.
  std::string current;
  error = platform::job::ReadAll(members, &current);
  const FieldPlan plan = PlanFinish(before, whole, current);
  if (error == 0) error = WriteFields(members, plan);
  if (error != 0) {
    return CannotFinish(
        night, "cannot write the member file " + night.paths.member_file + ": " + Words(error));
  }

  // The report and the notices of the whole night, each under the name the run's would take.
  std::vector<ListedNotice> written;
  std::string report;
  bool have_report = false;
  if (!refused) {
    Handle output;
    error =
        platform::job::OpenDirectory(night.board, night.paths.output_dir, Follow::kYes, &output);
    if (error != 0) {
      return CannotFinish(night, "cannot open " + night.paths.output_dir + ": " + Words(error));
    }
    // The temporaries of an earlier finishing that a power cut left before their renames.
    error = ClearTemporaries(output);
    if (error != 0) {
      return CannotFinish(night, "cannot clear " + night.paths.output_dir + ": " + Words(error));
    }
    const auto names = NamesByCapitals(output);
    std::vector<platform::job::Entry> made;
    error = platform::job::ListDirectory(scratch_output, &made);
    for (size_t i = 0; error == 0 && i < made.size(); ++i) {
      std::string bytes;
      error = ReadFile(scratch_output, made[i].name, Follow::kNo, &bytes);
      const std::string capitals = Capitals(made[i].name);
      const auto there = names.find(capitals);
      const std::string name = capitals == Capitals(night.report_name) ? night.report_name
                               : there != names.end()                  ? there->second
                                                                       : made[i].name;
      platform::job::Identity identity;
      if (error == 0) {
        Handle file;
        error = platform::job::OpenFile(scratch_output, made[i].name, Follow::kNo, false, &file);
        if (error == 0) error = platform::job::Describe(file, &identity);
      }
      if (error == 0) error = PutFile(output, name, bytes, identity.mode);
      if (error != 0) break;
      if (name == night.report_name) {
        report = std::move(bytes);
        have_report = true;
      } else {
        ListedNotice notice;
        error = platform::job::DescribeIn(output, name, &notice.identity);
        if (error != 0) break;
        notice.name = name;
        written.push_back(std::move(notice));
      }
    }
    if (error == 0) error = platform::job::SyncFileSystem(output);
    if (error != 0) {
      return CannotFinish(night, "cannot write the whole night's report and notices in " +
                                     night.paths.output_dir + ": " + Words(error));
    }
  }

  // The night's copies from after are the whole night's, so that --undo puts back what it did.
  error = ReplaceFile(night.dir, files::kMembersAfter, whole, 0600);
  if (error == 0 && have_report) {
    error = ReplaceFile(night.dir, night.report_name + ".after", report, 0600);
  }
  if (error == 0)
    error = ReplaceFile(night.dir, files::kNoticesWritten, EncodeListing(written), 0600);
  scratch = Handle();
  scratch_output = Handle();
  if (error == 0) error = RemoveTree(night.dir, files::kWhole);
  if (error == 0) error = platform::job::SyncFileSystem(night.dir);
  if (error == 0) {
    error = WriteRecord(
        night.dir, files::kEnded,
        std::string("status=") + (refused ? "65" : "0") + "\nfinished=" + TimeNow() + "\n");
  }
  if (error != 0) return CannotFinish(night, "cannot write its copies from after: " + Words(error));

  *said += "finished the night of " + RecordValue(began, "date") + " (" + night.path +
           "), which was cut short: " +
           (refused ? "its run was refused by --max-lapses, nothing changed"
                    : "the whole night is in the member file, its report "
                      "and its notices") +
           "\n";
  for (const KeptField& kept : plan.kept) {
    *said += "kept " + KeptWords(kept) + ", changed since that night\n";
  }
  if (events != nullptr) *events += told;
  return Done();
}

base::Status FinishCutNights(const Board& board, std::string* said, std::string* events) {
  // The board's paths are found only once a night needs work: with none, a board whose settings
  // are missing meets them missing in tonight's run instead.
  const Paths unknown;
  const std::string& backups = board.backups_name;
  std::vector<platform::job::Entry> entries;
  if (int error = platform::job::ListDirectory(board.backups, &entries); error != 0) {
    return Failed(kExitCannotCreate, BackupsWords("list", backups, error) + "; nothing was run");
  }
  std::vector<std::string> names;
  for (const platform::job::Entry& entry : entries) {
    if (entry.directory && !entry.link && IsNightName(entry.name)) names.push_back(entry.name);
  }
  // The names are the nights' times: in their order, the oldest night first.
  std::sort(names.begin(), names.end());
  struct Found {
    std::string name;
    std::string path;
    NightState state;
    int status;
  };
  std::vector<Found> nights;
  size_t last_ended = 0;  // one past the newest night whose run ended
  for (const std::string& name : names) {
    const std::string path = backups + "/" + name;
    Night night;
    if (base::Status opened = OpenNight(board, unknown, name, &night); !opened.ok()) {
      // A directory with no `began` and no whole marker is no night of the job's, or one whose
      // run never began, cut before its marker was on disk; one that cannot be opened, or that
      // began, is never passed over.
      if (night.dir.open() && !Exists(night.dir, files::kBegan)) continue;
      return Failed(kExitIoError,
                    "cannot open the night " + path +
                        " to see whether it was cut "
                        "short: " +
                        opened.cause +
                        "; nothing was run tonight: make it readable, or remove it if "
                        "it is not wanted");
    }
    int status = 0;
    const NightState state = StateOf(night, &status);
    nights.push_back({name, path, state, status});
    if (state == NightState::kEnded || state == NightState::kRan) last_ended = nights.size();
  }
  Paths now;
  bool found_now = false;
  for (size_t i = 0; i < nights.size(); ++i) {
    const Found& found = nights[i];
    if (found.state != NightState::kCutShort && found.state != NightState::kRan) continue;
    // A later night ran over what this one left: finishing it now would undo that night's work.
    if (i + 1 < last_ended) {
      *said += "lapsekeeper-nightly: warning: " + found.path +
               " was cut short before a later night ran; it is not finished (that would write "
               "over the later night's work): look at it with lapsekeeper-nightly --undo "
               "--dry-run, or remove it\n";
      continue;
    }
    if (!found_now) {
      if (base::Status paths = BoardPathsNow(&now, said); !paths.ok()) return paths;
      found_now = true;
    }
    Night night;
    if (base::Status opened = OpenNight(board, now, found.name, &night); !opened.ok())
      return opened;
    base::Status done;
    if (found.state == NightState::kRan) {
      // Its run ended, and the job died before it took the copies from after: the run is never
      // run again; the ending is recorded (it may be known from the screen only) and the copies
      // taken.
      done = RecordRunEnding(night, found.status);
      if (done.ok()) done = CopyAfter(night, found.status);
      if (done.ok()) {
        *said += "took the copies from after the run of " + found.path +
                 ", which ended with status " + std::to_string(found.status) +
                 " before they were taken\n";
      }
    } else {
      done = FinishNight(night, said, events);
    }
    if (!done.ok()) return done;
  }
  return Done();
}

}  // namespace nightly
