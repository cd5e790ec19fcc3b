// SPDX-License-Identifier: MIT
#include "run/pass_output.h"

#include "platform/process.h"
#include "run/outcome_log.h"

namespace run {

// Writes one pass's text and turns a failure into both a standard error line and the status the
// caller returns.
base::Status WritePassOutput(std::string_view text, std::string_view what) {
  const uint16_t error = platform::WriteStandardOutput(text);
  if (error == 0) return base::Ok();
  platform::WriteStandardError(PreviewOutputLog(error, what));
  return base::Status::OutputFailed(error);
}

}  // namespace run
