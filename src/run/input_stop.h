// SPDX-License-Identifier: MIT
// How every pass opens the board's two inputs, the run, its preview, the paths and the forecast
// alike, and how it stops for one that cannot be opened: "<file> not found!" and "Halting!!!", on
// the run's screen or, for a pass that draws none, on standard error, and the open's error.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/status.h"
#include "input/settings.h"
#include "platform/board_lock.h"
#include "platform/file.h"
#include "run/status_screen.h"

namespace run {

// The stop's lines for the input `name`: "<name> not found!", "Halting!!!".
std::array<std::string, 2> StopLines(std::string_view name);

// Opens the member file with `access` under a lock of kind `lock` and the board directory's alike,
// the latter held in `*board` (input::OpenMemberFile), then the settings file. When one cannot be
// opened, shows the stop on `screen`, or on standard error when there is none, and returns its
// Status (Status::InputMissing at the file's stop location, which says why where the open knows
// more: in use by another run, a FIFO, a device), or the failure of the screen's write.
base::Status OpenInputs(platform::Disk& disk, platform::Access access, platform::Lock lock,
                        StatusScreen* screen, platform::BoardLock* board, platform::File* members,
                        platform::File* config);

// The stop for the input `file` of a pass that draws no screen, which could not be opened or
// found with `open_error`: its lines on standard error. Returns the stop's Status.
base::Status StopForInput(const platform::File& file, base::Where where, uint16_t open_error);

// The closing line of such a pass that ended early, for standard error: with `as_preview` the
// line a preview of the same board ends with ("a run would end so: ..."), otherwise the run's
// own; "" for a pass that went to its end or whose standard output failed, which said so.
std::string ReadingPassLog(const base::Status& status, bool as_preview);

// For the passes that only read the board: opens both inputs to read, stopping as StopForInput
// does, and loads the settings, which closes `config`; `*board` holds the board directory's
// shared lock. Returns the stop's Status or the loading's.
base::Status OpenInputsToRead(platform::Disk& disk, platform::BoardLock* board,
                              platform::File* members, platform::File* config,
                              input::RunSettings* settings);

}  // namespace run
