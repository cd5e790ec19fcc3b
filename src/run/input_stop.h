// SPDX-License-Identifier: MIT
// How the passes that only read the board (the preview, the paths, the forecast) open its two
// inputs, and how they stop for one that cannot be opened: as a preview stops, with the message
// on standard error and the open's error.
#pragma once

#include <cstdint>

#include "base/status.h"
#include "input/settings.h"
#include "platform/board_lock.h"
#include "platform/file.h"

namespace run {

// Writes "<file> not found!" and "Halting!!!" to standard error and, when the member file is
// `in_use` by another run or the open knows more of its refusal (a FIFO, a device), the closing
// line that says so. Returns the stop's Status.
base::Status StopForInput(const platform::File& file, base::Where where, uint16_t open_error,
                          bool in_use = false);

// Opens the member file for reading under a shared lock, with the board directory's shared lock
// in `*board`, and the settings file, and loads the settings, which closes `config`. Returns the
// stop's Status for an input that cannot be opened (StopForInput), or the loading's.
base::Status OpenInputsToRead(platform::Disk& disk, platform::BoardLock* board,
                              platform::File* members, platform::File* config,
                              input::RunSettings* settings);

}  // namespace run
