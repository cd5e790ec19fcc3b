// SPDX-License-Identifier: MIT
// The preview: what a run would do to the board, shown on standard output, without writing
// anything. It is the run's own sequence over the preview's disk (run_sequence.h,
// RunPlan): it opens, creates and reads as the run does and asks the very rules the run asks, so
// it ends wherever the run would; it draws no screen, and each record's events are its lines.
#pragma once

#include <cstdint>
#include <string>

#include "base/status.h"
#include "input/member_record.h"
#include "input/settings.h"
#include "rules/calendar.h"
#include "rules/member_decisions.h"
#include "run/lapse_guard.h"
#include "run/options.h"
#include "run/run_state.h"

namespace run {

// The preview's lines not yet written to standard output.
struct PreviewLines {
  std::string out;
  // Kept whole for the caller rather than written out: a run made in-process, whose events its
  // caller tells in its own place.
  bool held = false;
};

// The lines the sequence adds as it goes: the night asked for by date and the settings as read,
// once loaded; the date and the record count, once counted; each record's events, in the order
// the run makes them.
void PreviewSettings(PreviewLines& lines, const input::RunSettings& settings, bool date_given,
                     const rules::Calendar& calendar);
void PreviewRecords(PreviewLines& lines, const rules::Calendar& calendar, int16_t record_count);
void PreviewEvents(PreviewLines& lines, int16_t record_number, const input::MemberRecord& record,
                   const rules::MemberDecision& decision);

// A run's totals after its events: "totals: 1 granted, 2 lapsed, 3 warned, of 300 records".
void RunTotals(PreviewLines& lines, const RunState& state);

// The guard's verdict on a night of `records` of which `lapses` would lapse: that the run would
// go on, or be refused.
void PreviewGuard(PreviewLines& lines, const LapseLimit& limit, int32_t lapses, int32_t records);

// Writes the lines held to standard output once they are many enough that a board of 32,767
// events is neither held whole nor written a line at a time, or all of them with `all`. Returns
// 0 or the DOS error of the write.
uint16_t WritePreview(PreviewLines& lines, bool all);

// The preview of tonight's run, or of the night of `options.date` when one is given: the
// settings, one line per event, and the totals. With `options.max_lapses` set it takes the run's
// guard at the run's step: refused (Ending::kRefused) after the settings and the guard's verdict,
// where the run would be, or else it says at the end that the run would go on.
// Where the run would end early, the preview ends there too, with the run's Status (its
// run-time error report follows on standard output) and on standard error the line the run
// would end with, saying that a run would end so. Standard output that cannot be written ends
// it with Ending::kOutputFailed.
base::Status Preview(const Options& options);

}  // namespace run
