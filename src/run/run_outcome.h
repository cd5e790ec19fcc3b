// SPDX-License-Identifier: MIT
// How a run ended, with what the closing log line needs to explain it: the Status of the step
// that ended it (which names its file), the counters and when it started.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"
#include "platform/clock.h"
#include "run/run_state.h"

namespace run {

struct RunOutcome {
  base::Status status;
  RunState state;
  platform::TimeReading start;  // the first clock reading
  platform::DateReading today;  // the date the run took as today, once taken
  int32_t seconds = 0;          // the elapsed time, once worked out
  bool counted = false;  // the member file's records were counted: state.part_record_bytes holds
  std::string working_directory;  // after a stop: where the input files were looked for
  std::string refusal;            // why the run refused to go on, when it did (Ending::kRefused)
  // The DOS error of the write that stopped a run's events (--events), or 0: the run itself went
  // on, as its member file matters more than their telling.
  uint16_t events_error = 0;
  // An input found under more than one spelling (LKUSERS.DAT beside lkusers.dat): the entry the
  // run opened, then the others.
  struct Spellings {
    std::string used;
    std::vector<std::string> others;
  };
  std::vector<Spellings> spellings;
};

}  // namespace run
