// SPDX-License-Identifier: MIT
// The output of the passes that only read the board (the paths, the forecast): all they make goes
// to standard output, so a standard output that takes nothing fails them, as it fails a preview.
#pragma once

#include <string_view>

#include "base/status.h"

namespace run {

// Writes `text` to standard output. When that fails, says so on standard error, naming the pass
// as `what` ("the forecast"), and returns Ending::kOutputFailed with the DOS error.
base::Status WritePassOutput(std::string_view text, std::string_view what);

}  // namespace run
