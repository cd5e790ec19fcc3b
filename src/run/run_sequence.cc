// SPDX-License-Identifier: MIT
#include "run/run_sequence.h"

#include <string>

#include "bulletins/run_report.h"
#include "input/member_file.h"
#include "input/settings.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/process.h"
#include "rules/calendar.h"
#include "run/input_stop.h"
#include "run/member_visit.h"
#include "run/run_state.h"
#include "run/status_screen.h"

namespace run {
namespace {

constexpr int32_t kSecondsPerDay = 86400;

int32_t SecondsSinceMidnight(const platform::TimeReading& time) {
  return int32_t{time.hours} * 3600 + int32_t{time.minutes} * 60 + int32_t{time.seconds};
}

// One record: read it into `record`, show the countdown, visit the member and write the record
// back. The record and the visit are the caller's, made once for the run. True when every step
// went well; otherwise `failed` holds the Status of the step that failed.
bool VisitRecord(platform::File& members, Visit& visit, input::MemberRecord& record,
                 base::Status* failed) {
  // A step that went well makes no Status: a record is the run's common case, and a Status
  // carries strings. Under callgrind on the quiet board of 32,767 records, a Status made and
  // destroyed by each step cost a record 103 more instructions, an eighth of them all.
  RunState& state = visit.state;
  if (!input::ReadRecord(members, state.record_index, &record, failed)) return false;
  --state.users_to_go;
  if (!ShowUsersToGo(visit.screen, state.users_to_go, failed)) return false;
  if (!VisitMember(record, visit, failed)) return false;
  // Every visited record goes back, changed or not.
  return input::WriteBack(members, record, failed);
}

// Notes the other spellings of the input `name` beside the one the run opened, for the log.
void NoteSpellings(const char* name, RunOutcome& outcome) {
  RunOutcome::Spellings found;
  platform::OtherSpellings(name, &found.used, &found.others);
  if (!found.others.empty()) outcome.spellings.push_back(std::move(found));
}

}  // namespace

namespace {

// One sync for each file system written on, made on the first file written there: the report's,
// unless the member file or a notice is on a file system of its own.
constexpr base::Step kSteps[] = {
    {kSync, "syncing to disk what the run wrote on the file system of {file}",
     platform::FileRole::kReport, "sync"},
};

}  // namespace

std::span<const base::Step> SequenceSteps() { return kSteps; }

int32_t ElapsedSeconds(const platform::TimeReading& start, const platform::TimeReading& end) {
  int32_t seconds = SecondsSinceMidnight(end) - SecondsSinceMidnight(start);
  return seconds < 0 ? seconds + kSecondsPerDay : seconds;
}

namespace {

// A preview's lines written out once they have grown; its standard output failing ends it.
base::Status WritePreviewLines(PreviewLines* preview) {
  if (preview == nullptr) return base::Ok();
  if (uint16_t err = WritePreview(*preview, false); err != 0) {
    return base::Status::OutputFailed(err);
  }
  return base::Ok();
}

// A run's events written out once they have grown: a write that fails stops them, not the run.
void WriteRunEvents(RunOutcome& outcome, PreviewLines*& events, bool all) {
  if (events == nullptr) return;
  if (uint16_t err = WritePreview(*events, all); err != 0) {
    outcome.events_error = err;
    events = nullptr;
  }
}

base::Status Run(const RunPlan& plan, RunOutcome& outcome) {
  PreviewLines* const preview = plan.preview;
  // The lines that take each record's events: the preview's, or a run's with --events.
  PreviewLines* events = preview != nullptr ? nullptr : plan.events;
  outcome.start = platform::ReadTime();
  platform::Disk& disk = *plan.disk;
  // A run draws on the console it is given; a preview's screen is drawn nowhere.
  platform::console::Console unshown;
  StatusScreen screen{plan.console != nullptr ? *plan.console : unshown, disk};
  base::Status status = ClearScreen(screen);
  if (!status.ok()) return status;

  platform::BoardLock board;  // held to the end of the run, as the member file's own lock
  platform::File members;
  platform::File config;
  // A preview opens the member file as the run does, so that it is refused what the run would
  // be, but locks it as a reader: it writes nothing. Its stop goes to standard error: it draws
  // no screen.
  status = OpenInputs(disk, platform::Access::kReadWrite,
                      preview != nullptr ? platform::Lock::kShared : platform::Lock::kExclusive,
                      preview != nullptr ? nullptr : &screen, &board, &members, &config);
  if (!status.ok()) return status;
  // No output file may replace the settings, by any name, once they are read and closed.
  platform::RememberInput(config);
  NoteSpellings(input::kMemberFileName, outcome);
  NoteSpellings(input::kSettingsFileName, outcome);

  input::RunSettings settings;
  status = input::LoadSettings(config, &settings);
  if (!status.ok()) return status;
  outcome.today = plan.date != nullptr ? *plan.date : platform::ReadDate();
  const rules::Calendar calendar = rules::TakeToday(outcome.today);
  // A night asked for by date is the operator's; the clock's must be one a DOS date holds.
  if (plan.date == nullptr && !rules::DateFitsDos(outcome.today)) {
    return base::Status::WrongClock();
  }
  if (preview != nullptr) PreviewSettings(*preview, settings, plan.date != nullptr, calendar);
  if (plan.max_lapses.set) {
    LapseCount count;
    status = GuardAgainstMassLapse(members, settings, calendar, plan.max_lapses, &count,
                                   &outcome.refusal);
    if (!outcome.refusal.empty() && preview != nullptr) {
      PreviewGuard(*preview, plan.max_lapses, count.lapses, count.records);
    }
    if (!status.ok()) return status;
  }
  status = ShowBanner(screen);
  if (!status.ok()) return status;

  // Counted before the report is created: a member file the run refuses leaves last night's
  // report as it was.
  RunState& state = outcome.state;
  status = input::CountRecords(members, &state.record_count, &state.part_record_bytes);
  if (!status.ok()) return status;
  outcome.counted = true;
  state.users_to_go = state.record_count;
  if (preview != nullptr) PreviewRecords(*preview, calendar, state.record_count);
  platform::File report;
  status = bulletins::BeginRunReport(disk, settings.output_dir, settings.report_name, &report);
  if (!status.ok()) return status;
  status = ShowLabels(screen);
  if (!status.ok()) return status;

  // Within the loop, as in a record's steps, a Status is made only by a step that fails. A read
  // that fails ends the run, so no record is ever visited with another's bytes.
  // One Status for every record: a record that goes well leaves it as it was.
  input::MemberRecord record;
  base::Status visited;
  Visit visit{screen, disk, settings, calendar, state, report, nullptr};
  for (; state.record_index < state.record_count; ++state.record_index) {
    // The events' lines, until writing them fails.
    visit.preview = preview != nullptr ? preview : events;
    if (!VisitRecord(members, visit, record, &visited)) {
      WriteRunEvents(outcome, events, true);
      return visited;
    }
    if (preview != nullptr) {
      if (base::Status written = WritePreviewLines(preview); !written.ok()) return written;
    }
    WriteRunEvents(outcome, events, false);
  }

  status =
      bulletins::FinishRunReport(report, state.free_given, state.expired_count, state.record_count);
  if (!status.ok()) return status;
  status = input::CheckMemberFileStill(board, members);
  if (!status.ok()) return status;
  // Not tested here: a failure stays pending and ends the run at the elapsed-time line.
  platform::CloseTestedLater(members);
  platform::CloseTestedLater(report);

  const platform::TimeReading end = platform::ReadTime();
  outcome.seconds = ElapsedSeconds(outcome.start, end);
  status = ShowElapsed(screen, outcome.seconds);
  if (!status.ok()) return status;
  // The run is done only once it is on disk: the member file, the report, every notice and the
  // directory entries of the files it made, before the run says it completed.
  platform::ClosingFailure failed;
  if (uint16_t err = platform::Sync(disk, &failed); err != 0) {
    WriteRunEvents(outcome, events, true);
    return base::Status::RuntimeError(err, kSync, failed.role, failed.name);
  }
  if (events != nullptr) {
    RunTotals(*events, state);
    WriteRunEvents(outcome, events, true);
  }
  return base::Ok();
}

}  // namespace

RunOutcome RunSequence(platform::console::Console& console, const LapseLimit& max_lapses) {
  RunPlan plan;
  plan.console = &console;
  plan.max_lapses = max_lapses;
  return RunSequence(plan);
}

RunOutcome RunSequence(const RunPlan& plan) {
  RunOutcome outcome;
  if (plan.disk == nullptr) {
    // Every file of the run is made on this disk, which knows nothing of any run before.
    platform::RealDisk disk;
    RunPlan on_disk = plan;
    on_disk.disk = &disk;
    return RunSequence(on_disk);
  }
  outcome.status = Run(plan, outcome);
  if (outcome.status.ending == base::Ending::kInputMissing) {
    outcome.working_directory = platform::WorkingDirectory();
  }
  return outcome;
}

}  // namespace run
