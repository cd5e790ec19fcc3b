// How a run ended, with what the closing log line needs to explain it: the Status of the step
// that ended it, the counters, the names of the files the run wrote and when it started.
#pragma once

#include <cstdint>
#include <string>

#include "base/status.h"
#include "input/member_file.h"
#include "platform/clock.h"
#include "run/run_state.h"

namespace run {

struct RunOutcome {
  base::Status status;
  RunState state;
  platform::TimeReading start;  // the first clock reading
  platform::DateReading today;  // the date the run took as today, once taken
  int32_t seconds = 0;          // the elapsed time, once worked out
  bool settings_loaded = false;
  bool counted = false;     // the member file's records were counted: state.part_record_bytes holds
  std::string output_dir;   // as loaded, once settings_loaded
  std::string report_name;  // as the run wrote it, OutputDir + ReportName + ".CLR"
  // Of the two closings at the end, the member file's failed: it, not the report's, is pending.
  bool member_file_close_failed = false;
  // The member file's open failed for its lock: who holds it.
  input::InUse member_file_in_use;
  std::string refusal;  // why the run refused to go on, when it did (Ending::kRefused)
};

}  // namespace run
