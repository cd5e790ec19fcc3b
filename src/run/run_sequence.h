// The run from the first clock reading to the elapsed time: one pass over the member records.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "run/lapse_guard.h"
#include "run/run_outcome.h"

namespace run {

// Makes the whole run. Its status is Ok after the elapsed time is shown; otherwise the Status of
// the step that ended it (a stop for a missing input file, a run-time error or Ctrl-Break). With
// `max_lapses` set, the run first decides every record and is refused, before the banner and
// with nothing written, when more would lapse than it allows; otherwise it goes on as without.
RunOutcome RunSequence(const LapseLimit& max_lapses = {});

// Whole seconds from `start` to `end`; a run that passes midnight counts a day more.
int32_t ElapsedSeconds(const platform::TimeReading& start, const platform::TimeReading& end);

}  // namespace run
