#include "run/input_stop.h"

#include "platform/process.h"
#include "run/outcome_log.h"

namespace run {

base::Status StopForInput(const platform::File& file, base::Where where, uint16_t open_error,
                          bool in_use) {
  platform::WriteStandardError(file.name + " not found!\nHalting!!!\n");
  base::Status status = base::InputMissing(open_error, where, file);
  if (in_use) {
    RunOutcome outcome;
    outcome.status = status;
    outcome.working_directory = platform::WorkingDirectory();
    platform::WriteStandardError(OutcomeLog(outcome));
  }
  return status;
}

}  // namespace run
