// SPDX-License-Identifier: MIT
// The run from the first clock reading to the elapsed time: one pass over the member records.
#pragma once

#include <cstdint>
#include <span>

#include "platform/clock.h"
#include "platform/console.h"
#include "run/lapse_guard.h"
#include "run/preview.h"
#include "run/run_outcome.h"
#include "run/status_screen.h"

namespace run {

// Putting what the run wrote on stable storage, after the elapsed time: the run's own unit.
constexpr base::Where kSync = base::At(kScreenUnit, 0x0011);

// The sequence's own steps, beside the screen's.
std::span<const base::Step> SequenceSteps();

// Makes the whole run on the system's disk. Its status is Ok once the elapsed time is shown and
// everything written is synced; otherwise the Status of the step that ended it (a stop for a
// missing input file, a run-time error or Ctrl-Break). With `max_lapses` set, the run first
// decides every record and is refused, before the banner and with nothing written, when more
// would lapse than it allows; otherwise it goes on as without.
RunOutcome RunSequence(platform::console::Console& console, const LapseLimit& max_lapses = {});

// What the sequence is asked to make: a run, or, with `preview`, the run's preview. A preview's
// sequence is the run's over the preview's disk (platform::PreviewDisk): every open and create
// asks what the run's would and is refused where the run's would be, nothing is made, emptied,
// written or synced, the member file and the board are locked shared, as a reader locks them,
// no screen is drawn, a stop's message goes to standard error, and the events
// of each record are the preview's lines, written out as they grow.
struct RunPlan {
  platform::console::Console* console = nullptr;  // a run's, started; none for a preview
  platform::Disk* disk = nullptr;  // the run's files; the system's own when none is given
  LapseLimit max_lapses;           // the guard, taken by the run and its preview alike
  PreviewLines* preview = nullptr;
  // A run's events (--events), in the preview's words, written to standard output as they grow,
  // and the totals once the run is on disk.
  PreviewLines* events = nullptr;
  const platform::DateReading* date = nullptr;  // the night a preview is asked for, or tonight
};

// Makes the run or the preview `plan` asks for. A preview ends as the run would, or, when its
// standard output cannot be written, with Ending::kOutputFailed.
RunOutcome RunSequence(const RunPlan& plan);

// Whole seconds from `start` to `end`; a run that passes midnight counts a day more.
int32_t ElapsedSeconds(const platform::TimeReading& start, const platform::TimeReading& end);

}  // namespace run
