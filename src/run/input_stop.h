// SPDX-License-Identifier: MIT
// How the passes that only read the board (the preview, the paths, the forecast) open its two
// inputs, and how they stop for one that cannot be opened: as a preview stops, with the message
// on standard error and the open's error.
#pragma once

#include <cstdint>
#include <string>

#include "base/status.h"
#include "input/settings.h"
#include "platform/file.h"

namespace run {

// Writes "<file> not found!" and "Halting!!!" to standard error. Returns the stop's Status,
// which says why where the open knows more (in use by another run, a FIFO, a device).
base::Status StopForInput(const platform::File& file, base::Where where, uint16_t open_error);

// The closing line of such a pass that ended early, for standard error: with `as_preview` the
// line a preview of the same board ends with ("a run would end so: ..."), otherwise the run's
// own; "" for a pass that went to its end or whose standard output failed, which said so.
std::string ReadingPassLog(const base::Status& status, bool as_preview);

// Opens the member file for reading under a shared lock and the settings file, and loads the
// settings, which closes `config`. Returns the stop's Status for an input that cannot be opened
// (StopForInput), or the loading's.
base::Status OpenInputsToRead(platform::Disk& disk, platform::File* members,
                              platform::File* config, input::RunSettings* settings);

}  // namespace run
