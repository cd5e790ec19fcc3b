// SPDX-License-Identifier: MIT
// The run from the first clock reading to the elapsed time: one pass over the member records.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "platform/console.h"
#include "run/lapse_guard.h"
#include "run/preview.h"
#include "run/run_outcome.h"

namespace run {

// Makes the whole run. Its status is Ok after the elapsed time is shown; otherwise the Status of
// the step that ended it (a stop for a missing input file, a run-time error or Ctrl-Break). With
// `max_lapses` set, the run first decides every record and is refused, before the banner and
// with nothing written, when more would lapse than it allows; otherwise it goes on as without.
RunOutcome RunSequence(platform::console::Console& console, const LapseLimit& max_lapses = {});

// What the sequence is asked to make: a run, or, with `preview`, the run's preview. A preview's
// sequence is the run's over a disk that writes nothing (platform::DiskKind::kUnwritten): every
// open and create asks what the run's would and is refused where the run's would be, nothing is
// made, emptied or written, no screen is drawn, a stop's message goes to standard error, and the
// events of each record are the preview's lines, written out as they grow.
struct RunPlan {
  platform::console::Console* console = nullptr;  // a run's, started; none for a preview
  LapseLimit max_lapses;  // a run's guard; a preview weighs the limit at its end instead
  PreviewLines* preview = nullptr;
  const platform::DateReading* date = nullptr;  // the night a preview is asked for, or tonight
};

// Makes the run or the preview `plan` asks for. A preview ends as the run would, or, when its
// standard output cannot be written, with Ending::kOutputFailed.
RunOutcome RunSequence(const RunPlan& plan);

// Whole seconds from `start` to `end`; a run that passes midnight counts a day more.
int32_t ElapsedSeconds(const platform::TimeReading& start, const platform::TimeReading& end);

}  // namespace run
