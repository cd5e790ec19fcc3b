// SPDX-License-Identifier: MIT
// The console status screen: the banner, the three live counters and the elapsed time, each
// operation guarded like a file operation. Its lines are text writes: skipped while a closing
// failure is pending on the run's disk. Each Put is one write of the operation's steps:
// Ctrl-Break ends the operation at the first one that notices it. Every operation but a counter
// update sends the terminal its frame at once; the counters, which change with every record, go
// out at the terminal's frame rate, and the next frame shows them as they stand.
#pragma once

#include <cstdint>

#include "base/status.h"
#include "platform/console.h"
#include "platform/file.h"

namespace run {

// What the screen's operations work on: the run's console, and the run's disk, a closing failure
// pending on which skips their lines.
struct StatusScreen {
  platform::console::Console& console;
  platform::Disk& disk;
};

// Blanks the screen in the colour in effect at start and homes the cursor.
base::Status ClearScreen(StatusScreen& screen);

base::Status ShowBanner(StatusScreen& screen);
base::Status ShowLabels(StatusScreen& screen);

// The counter updates: each blanks its counter's cells and shows the new value.
base::Status ShowUsersToGo(StatusScreen& screen, int16_t users_to_go);
base::Status ShowFreeGiven(StatusScreen& screen, int16_t free_given);
base::Status ShowExpiredCount(StatusScreen& screen, int16_t expired_count);

// "Took N secs." on row 7; leaves the cursor at column 1, row 10.
base::Status ShowElapsed(StatusScreen& screen, int32_t seconds);

// The stop for an input file that cannot be opened: "<file> not found!", "Halting!!!" and the
// bell, on rows 1 and 2.
base::Status ShowInputMissing(StatusScreen& screen, const char* file_name, base::Where where);

}  // namespace run
