// The console status screen: the banner, the three live counters and the elapsed time, each
// operation sent to the console in one write and guarded like a file operation.
#pragma once

#include <cstdint>

#include "run/failure.h"
#include "run/run_state.h"

namespace run {

// Blanks the screen in the colour in effect at start and homes the cursor.
Status ClearScreen();

Status ShowBanner();
Status ShowLabels();

// Each counter update changes its counter by one and shows the new value.
Status ShowUsersToGo(RunState& state);
Status ShowFreeGiven(RunState& state);
Status ShowExpiredCount(RunState& state);

// "Took N secs." on row 7; leaves the cursor at column 1, row 10.
Status ShowElapsed(int32_t seconds);

// The stop for an input file that cannot be opened: "<file> not found!", "Halting!!!" and the
// bell, on rows 1 and 2.
Status ShowInputMissing(const char* file_name, Where where);

}  // namespace run
