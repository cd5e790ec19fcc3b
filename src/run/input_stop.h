// SPDX-License-Identifier: MIT
// How the passes that only read the board (the preview, the paths, the forecast) stop for an input file that
// cannot be opened: as a preview stops, with the message on standard error and the open's error.
#pragma once

#include <cstdint>

#include "base/status.h"
#include "platform/file.h"

namespace run {

// Writes "<file> not found!" and "Halting!!!" to standard error and, when the member file is
// `in_use` by another run or the open knows more of its refusal (a FIFO, a device), the closing
// line that says so. Returns the stop's Status.
base::Status StopForInput(const platform::File& file, base::Where where, uint16_t open_error,
                          bool in_use = false);

}  // namespace run
