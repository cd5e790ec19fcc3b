// SPDX-License-Identifier: MIT
#include "run/exit_status.h"

namespace run {

// Maps the ending of a pass to the number the process exits with: errors pass their own number
// through, an interruption with error 0 gives 255 and with 2 gives 130, and the other endings
// share fixed codes.
int ExitStatus(const base::Status& status) {
  switch (status.ending) {
    case base::Ending::kNone:
      return kExitSuccess;
    case base::Ending::kInputMissing:
    case base::Ending::kRuntimeError:
    case base::Ending::kJobFailed:
      return status.error;
    case base::Ending::kInterrupted:
      return status.error == 0 ? kExitInterrupted : kExitSignalBase + status.error;
    case base::Ending::kRefused:
    case base::Ending::kWrongClock:
      return kExitRefused;
    case base::Ending::kOutputFailed:
    case base::Ending::kMemberFileReplaced:
      return kExitIoError;
  }
  return kExitSuccess;
}

}  // namespace run
