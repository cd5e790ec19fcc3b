// SPDX-License-Identifier: MIT
#include "run/preview.h"

#include <string>

#include "base/grouped_decimal.h"
#include "bulletins/ansi.h"
#include "input/cp437.h"
#include "input/member_file.h"
#include "input/night_records.h"
#include "input/settings.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/process.h"
#include "rules/calendar.h"
#include "rules/member_decisions.h"
#include "run/lapse_guard.h"
#include "run/outcome_log.h"
#include "run/run_sequence.h"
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

// A warning for an output directory that sends the report and the notices out of the board
// directory: the root of the file system (a blank line 6 names it), or a directory from the root
// or above the board's; "" for one within the board directory.
std::string OutputDirWarning(const std::string& dir) {
  std::string parts = dir;
  for (char& c : parts) {
    if (c == '/') c = '\\';
  }
  const bool drive = parts.size() >= 2 && parts[1] == ':';
  if (drive) parts.erase(0, 2);
  const bool from_root = !parts.empty() && parts[0] == '\\';
  bool root = from_root;
  bool above = false;
  int depth = 0;  // below the board directory, as the parts go
  size_t at = 0;
  while (at <= parts.size()) {
    size_t end = parts.find('\\', at);
    if (end == std::string::npos) end = parts.size();
    const std::string part = parts.substr(at, end - at);
    if (part == "..") {
      if (--depth < 0) above = true;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    if (!part.empty() && part != ".") root = false;
    at = end + 1;
  }
  if (root) {
    return "  warning: the output directory is the root of the file system: the report and the "
           "notices would be written there; mend line 6 of " +
           std::string(input::kSettingsFileName) + " (a blank line 6 names the root)\n";
  }
  if (from_root || drive || above) {
    return "  warning: the output directory " + Quoted(dir) +
           " is outside the board directory: the report and the notices would be written "
           "there; mend line 6 of " +
           std::string(input::kSettingsFileName) + " unless that is meant\n";
  }
  return "";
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
  out += OutputDirWarning(s.output_dir);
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

}  // namespace

void PreviewSettings(PreviewLines& lines, const input::RunSettings& settings, bool date_given,
                     const rules::Calendar& calendar) {
  if (date_given) {
    lines.out += "the night of " + rules::DateText(calendar.today) +
                 " (--date), as if the clock showed it\n";
  }
  lines.out += SettingsLines(settings);
}

void PreviewRecords(PreviewLines& lines, const rules::Calendar& calendar, int16_t record_count) {
  lines.out += "today " + rules::DateText(calendar.today) + ", " +
               base::Counted(record_count, "record") + ":\n";
}

void PreviewEvents(PreviewLines& lines, int16_t record_number, const input::MemberRecord& record,
                   const rules::MemberDecision& decision) {
  if (decision.grant || decision.lapse || decision.warn) {
    lines.out += EventLines(record_number, record, decision);
  }
}

uint16_t WritePreview(PreviewLines& lines, bool all) {
  if (lines.held || lines.out.empty() || (!all && lines.out.size() < kOutputChunk)) return 0;
  const uint16_t err = platform::WriteStandardOutput(lines.out);
  lines.out.clear();
  return err;
}

void RunTotals(PreviewLines& lines, const RunState& state) {
  lines.out += "totals: " + base::GroupedDecimal(state.free_given) + " granted, " +
               base::GroupedDecimal(state.expired_count) + " lapsed, " +
               base::GroupedDecimal(state.warned_count) + " warned, of " +
               base::Counted(state.record_count, "record") + "\n";
}

void PreviewGuard(PreviewLines& lines, const LapseLimit& limit, int32_t lapses, int32_t records) {
  lines.out += std::string(WithinLimit(limit, lapses, records) ? "the run would go on: "
                                                               : "the run would be refused: ") +
               LapseCountWords(limit, lapses, records) + "\n";
}

base::Status Preview(const Options& options) {
  PreviewLines lines;
  // A night of the nightly job cut short leaves the member file half done until it is finished:
  // the preview shows what a run would do to the file as it is, and says so first.
  if (const std::string night = input::night::NightWaiting("."); !night.empty()) {
    lines.out += "warning: the nightly job's night " + night +
                 " did not end: until the next lapsekeeper-nightly finishes it (or "
                 "lapsekeeper-nightly --finish " +
                 night + "), the member file may hold half of that night, and this shows it so\n";
  }
  platform::PreviewDisk disk;
  RunPlan plan;
  plan.disk = &disk;
  plan.max_lapses = options.max_lapses;
  plan.preview = &lines;
  if (options.date_given) plan.date = &options.date;
  RunOutcome outcome = RunSequence(plan);
  base::Status status = outcome.status;
  if (status.ending == base::Ending::kOutputFailed) {
    platform::WriteStandardError(PreviewOutputLog(status.error));
    return status;
  }
  if (status.ending == base::Ending::kWrongClock) {
    platform::WriteStandardError(WrongClockLog(outcome.today));
    return status;
  }
  const std::string log = PreviewLog(outcome);
  if (status.ok()) {
    const RunState& state = outcome.state;
    lines.out += "a run would give " + base::Counted(state.free_given, "free subscription") +
                 ", lapse " + base::GroupedDecimal(state.expired_count) + ", warn " +
                 base::GroupedDecimal(state.warned_count) + ", of " +
                 base::Counted(state.record_count, "user") + "; nothing was written\n";
    // The guard let the run through at its step: the preview says so after the totals.
    if (options.max_lapses.set) {
      PreviewGuard(lines, options.max_lapses, state.expired_count, state.record_count);
    }
  }
  // The preview is its output: one that cannot be written fails it, whatever the records said.
  if (uint16_t err = WritePreview(lines, true); err != 0) {
    platform::WriteStandardError(PreviewOutputLog(err));
    return base::Status::OutputFailed(err);
  }
  platform::WriteStandardError(log);
  return status;
}

}  // namespace run
