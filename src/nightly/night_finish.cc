// SPDX-License-Identifier: MIT
#include "nightly/night_finish.h"

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <vector>

#include "nightly/file_moves.h"
#include "nightly/notice_list.h"
#include "nightly/run_fields.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/process.h"
#include "run/lapse_guard.h"
#include "run/outcome_log.h"
#include "run/run_sequence.h"

namespace nightly {

using platform::job::Follow;
using platform::job::Handle;

namespace {

// The scratch run's output directory.
constexpr char kScratchOutput[] = "OUT";

Outcome CannotFinish(const Night& night, const std::string& why) {
  return Failed(kExitIoError, "cannot finish the night of " + night.path +
                                  ", which was cut short: " + why + "; nothing was run tonight");
}

std::string Words(int error) { return platform::job::ErrorWords(error); }

bool ReadDateText(const std::string& text, platform::DateReading* date) {
  unsigned year = 0;
  unsigned month = 0;
  unsigned day = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%4u-%2u-%2u%c", &year, &month, &day, &tail) != 3) return false;
  date->year = static_cast<uint16_t>(year);
  date->month = static_cast<uint16_t>(month);
  date->day = static_cast<uint16_t>(day);
  return true;
}

// Runs the night of `date` over the member file and settings in `scratch`, which it enters and
// leaves for `board`.
Outcome RunAgain(const Night& night, const Handle& scratch, const platform::DateReading& date,
                 const run::LapseLimit& limit, bool* refused) {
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
  run::RunOutcome outcome = run::RunSequence(plan);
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
  return Exists(night.dir, files::kBegan) && !Exists(night.dir, files::kEnded);
}

Outcome FinishNight(Night& night, std::string* said) {
  std::string began;
  std::string before;
  std::string settings;
  platform::DateReading date;
  if (ReadFile(night.dir, files::kBegan, Follow::kNo, &began) != 0 ||
      !ReadDateText(RecordValue(began, "date"), &date) ||
      ReadFile(night.dir, files::kMembersBefore, Follow::kNo, &before) != 0 ||
      ReadFile(night.dir, files::kSettingsBefore, Follow::kNo, &settings) != 0) {
    return CannotFinish(night, "its copies from before are not all there");
  }
  run::LapseLimit limit;
  if (const std::string text = RecordValue(began, "max_lapses");
      !text.empty() && !run::ParseLapseLimit(text, &limit)) {
    return CannotFinish(night, "its limit of lapses, " + text + ", cannot be read");
  }
  platform::BoardLock board;
  Handle members;
  if (Outcome locked =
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
  if (Outcome ran = RunAgain(night, scratch, date, limit, &refused); !ran.ok()) return ran;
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
    std::vector<platform::job::Entry> left;
    error = platform::job::ListDirectory(output, &left);
    for (size_t i = 0; error == 0 && i < left.size(); ++i) {
      if (!left[i].directory && !left[i].link && IsTemporaryName(left[i].name)) {
        error = platform::job::Remove(output, left[i].name);
      }
    }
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
  return Done();
}

Outcome FinishCutNights(const std::string& backups, std::string* said) {
  const Handle board = platform::job::WorkingDirectory();
  Handle dir;
  if (int error = platform::job::OpenDirectory(board, backups, Follow::kNo, &dir); error != 0) {
    return Failed(kExitCannotCreate, "cannot open the directory for the copies, " + backups + ": " +
                                         Words(error) + "; nothing was run");
  }
  std::vector<platform::job::Entry> entries;
  if (int error = platform::job::ListDirectory(dir, &entries); error != 0) {
    return Failed(kExitCannotCreate, "cannot list the directory for the copies, " + backups + ": " +
                                         Words(error) + "; nothing was run");
  }
  std::vector<std::string> names;
  for (const platform::job::Entry& entry : entries) {
    if (entry.directory && !entry.link) names.push_back(entry.name);
  }
  // The names are the nights' times: in their order, the oldest night first.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    Night night;
    if (!OpenNight(backups + "/" + name, &night).ok() || !WasCutShort(night)) continue;
    if (Outcome finished = FinishNight(night, said); !finished.ok()) return finished;
    platform::job::Enter(board);
  }
  return Done();
}

}  // namespace nightly
