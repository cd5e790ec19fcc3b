#include "run/preview.h"

#include <string>

#include "bulletins/ansi.h"
#include "input/cp437.h"
#include "input/member_file.h"
#include "input/settings.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/process.h"
#include "rules/calendar.h"
#include "rules/member_decisions.h"
#include "run/input_stop.h"
#include "run/lapse_guard.h"
#include "run/outcome_log.h"
#include "run/run_state.h"

namespace run {
namespace {

// The preview's lines go out in pieces of about this size, so that a board of 32,767 events is
// neither held whole nor written a line at a time.
constexpr size_t kOutputChunk = 16 * 1024;

using bulletins::Decimal;

// A text setting as the operator would see it: quoted, so that blanks at either end show, and
// with control bytes drawn as their glyphs.
std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  quoted += input::NameForTerminal(text);
  quoted += '"';
  return quoted;
}

void Line(std::string& out, const char* label, const std::string& value) {
  out += "  ";
  out += label;
  out.append(18 - std::string_view(label).size(), ' ');
  out += value;
  out += '\n';
}

std::string SettingsLines(const input::RunSettings& s) {
  std::string exempt;
  for (int16_t level : s.exempt_levels) {
    if (!exempt.empty()) exempt += ' ';
    exempt += Decimal(level);
  }
  std::string out = "settings from ";
  out += input::kSettingsFileName;
  out += ":\n";
  Line(out, "lapsed level", Decimal(s.expired_level));
  Line(out, "free level", Decimal(s.free_level));
  Line(out, "free days", Decimal(s.free_days));
  Line(out, "warning days", Decimal(s.warn_days));
  Line(out, "highlight colour", Decimal(s.highlight_colour));
  Line(out, "message colour", Decimal(s.message_colour));
  Line(out, "text colour", Decimal(s.text_colour));
  Line(out, "exempt levels", exempt);
  Line(out, "output directory", Quoted(s.output_dir));
  Line(out, "report name", Quoted(s.report_name));
  Line(out, "clear lapse block",
       Quoted(s.clear_on_expiry) +
           (s.clear_on_expiry == "TRUE" ? " (cleared on a lapse)" : " (kept on a lapse)"));
  Line(out, "warning message", Quoted(s.warning_message));
  Line(out, "expired message", Quoted(s.expired_message));
  return out;
}

// The lines of one record's events, in the order the run makes them. A lapse shows the level
// it leaves and the one it gives: a level below the lapsed level is raised to it, which the
// operator should see before a run does it.
std::string EventLines(int16_t record_number, const input::MemberRecord& record,
                       const rules::MemberDecision& d) {
  const std::string who =
      "record " + Decimal(record_number) + " " + input::NameForTerminal(input::Name(record));
  std::string lines;
  if (d.grant) lines += who + ": granted, ends " + rules::DateText(d.expiry) + "\n";
  if (d.lapse) {
    const int16_t before = input::SecurityLevel(record);
    lines += who + ": lapsed, level " + Decimal(before) + " -> " + Decimal(d.level) +
             (before < d.level ? " (raised)" : "") + "\n";
  }
  if (d.warn) {
    lines += who + ": warned, " + Decimal(d.days_left) +
             (d.days_left == 1 ? " day left\n" : " days left\n");
  }
  return lines;
}

// The preview is its output: one that cannot be written fails it, whatever the records said.
base::Status OutputFailed(uint16_t error) {
  platform::WriteStandardError(PreviewOutputLog(error));
  return base::Status{base::Ending::kOutputFailed, error};
}

}  // namespace

base::Status Preview(const Options& options) {
  platform::Disk disk;
  platform::File members;
  if (uint16_t err = input::OpenMemberFile(disk, &members, platform::Access::kRead); err != 0) {
    return StopForInput(members, base::Where::kMemberFileStop, err);
  }
  platform::File config;
  if (uint16_t err = input::OpenSettingsFile(disk, &config); err != 0) {
    return StopForInput(config, base::Where::kSettingsFileStop, err);
  }
  input::RunSettings settings;
  base::Status status = input::LoadSettings(config, &settings);
  if (!status.ok()) return status;
  const platform::DateReading today = options.date_given ? options.date : platform::ReadDate();
  if (!options.date_given && !rules::DateFitsDos(today)) {
    platform::WriteStandardError(WrongClockLog(today));
    return base::Status{base::Ending::kWrongClock};
  }
  const rules::Calendar calendar = rules::TakeToday(today);
  std::string out;
  if (options.date_given) {
    out += "the night of " + rules::DateText(calendar.today) +
           " (--date), as if the clock showed it\n";
  }
  out += SettingsLines(settings);

  RunState state;
  int16_t warned = 0;
  status = input::CountRecords(members, &state.record_count);
  if (!status.ok()) {
    if (uint16_t err = platform::WriteStandardOutput(out); err != 0) return OutputFailed(err);
    return status;
  }
  out += "today " + rules::DateText(calendar.today) + ", " + Decimal(state.record_count) +
         " records:\n";
  for (; state.record_index < state.record_count; ++state.record_index) {
    input::MemberRecord record;
    status = input::ReadRecord(members, state.record_index, &record);
    if (!status.ok()) break;
    const rules::MemberDecision d = rules::DecideMember(record, settings, calendar);
    state.free_given = static_cast<int16_t>(state.free_given + d.grant);
    state.expired_count = static_cast<int16_t>(state.expired_count + d.lapse);
    warned = static_cast<int16_t>(warned + d.warn);
    out += EventLines(static_cast<int16_t>(state.record_index + 1), record, d);
    if (out.size() >= kOutputChunk) {
      if (uint16_t err = platform::WriteStandardOutput(out); err != 0) return OutputFailed(err);
      out.clear();
    }
  }
  if (status.ok()) {
    out += "a run would give " + Decimal(state.free_given) + " free subscriptions, lapse " +
           Decimal(state.expired_count) + ", warn " + Decimal(warned) + ", of " +
           Decimal(state.record_count) + " users; nothing was written\n";
    if (options.max_lapses.set) {
      const LapseLimit& limit = options.max_lapses;
      const bool within = WithinLimit(limit, state.expired_count, state.record_count);
      out += std::string(within ? "the run would go on: " : "the run would be refused: ") +
             LapseCountWords(limit, state.expired_count, state.record_count) + "\n";
      if (!within) status = base::Status{base::Ending::kRefused, 0, base::Where::kNone};
    }
  }
  if (uint16_t err = platform::WriteStandardOutput(out); err != 0) return OutputFailed(err);
  return status;
}

}  // namespace run
