// SPDX-License-Identifier: MIT
// Inside the platform layer: what the file services of every platform share, built on each
// platform's own reads, writes and closes (file.cc).
#pragma once

#include <cstdint>

#include "platform/file.h"

namespace platform {

// Writes out a text output file's buffer and empties it, whether or not the write succeeded:
// a failure ends the run. Returns 0 or the error of the write.
uint16_t FlushTextBuffer(File& file);

}  // namespace platform
