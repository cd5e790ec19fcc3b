// The console status screen: the banner, the three live counters and the elapsed time, each
// operation guarded like a file operation. Each Put is one write of the operation's steps:
// Ctrl-Break ends the operation at the first one that notices it. Every operation but a counter
// update sends the terminal its frame at once; the counters, which change with every record, go
// out at the terminal's frame rate, and the next frame shows them as they stand.
#pragma once

#include <cstdint>

#include "base/status.h"

namespace run {

// Blanks the screen in the colour in effect at start and homes the cursor.
base::Status ClearScreen();

base::Status ShowBanner();
base::Status ShowLabels();

// The counter updates: each blanks its counter's cells and shows the new value.
base::Status ShowUsersToGo(int16_t users_to_go);
base::Status ShowFreeGiven(int16_t free_given);
base::Status ShowExpiredCount(int16_t expired_count);

// "Took N secs." on row 7; leaves the cursor at column 1, row 10.
base::Status ShowElapsed(int32_t seconds);

// The stop for an input file that cannot be opened: "<file> not found!", "Halting!!!" and the
// bell, on rows 1 and 2.
base::Status ShowInputMissing(const char* file_name, base::Where where);

}  // namespace run
