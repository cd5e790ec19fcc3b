// SPDX-License-Identifier: MIT
// Putting a night back after the board has moved on: field by field on the member file, under
// the lock a run takes, and the report and notices the night overwrote or made, each only while
// it still holds what the night wrote.
#pragma once

#include "nightly/night.h"

namespace nightly {

// Undoes `night`, or with `dry_run` says what it would do and writes nothing. The lines of what
// is done go to standard output, those of what is left to standard error. Refuses with 65 a
// night undone already, with 66 one that never ran, and with 75 while a run holds the member
// file; 74 when a file cannot be put back.
base::Status UndoNight(Night& night, bool dry_run);

}  // namespace nightly
