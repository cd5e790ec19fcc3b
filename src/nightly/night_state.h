// SPDX-License-Identifier: MIT
// How far a night's run came, as its records say, and the record of the run's ending, made as
// soon as the run has exited: a night is run at most once, and one whose run ended is never run
// again, also when the job died before it took the copies from after.
#pragma once

#include <string_view>

#include "nightly/night.h"

namespace nightly {

enum class NightState : uint8_t {
  kNotBegun,  // no `began`: its run never started
  kCutShort,  // began, and nothing tells how its run ended: it is finished from the copies
  kRan,       // its run's ending is known, but the copies from after are not all on disk
  kEnded,     // `ended`: the copies from after are on disk
};

// The state of `night`, and for kRan and kEnded the run's exit status in `*status`. A night
// with no `ran` whose screen.txt holds the run's ending line counts as one that ran.
NightState StateOf(const Night& night, int* status);

// The exit status of the ending line the run wrote last on its standard error (`screen`), such
// as "lapsekeeper: 2026-12-22 03:00:01 completed: ..." for 0; false when it holds none.
bool EndingOnScreen(std::string_view screen, int* status);

// True for the run's completed line after its "lapsekeeper: " prefix:
// "2026-12-22 03:00:01 completed: ...".
bool IsCompletedLine(std::string_view line);

// Records, synced, that the night's run ended with `status` (0 to 255): `ran`. The job calls it
// right after the run exits, before the copies from after. 73 when it cannot be written.
base::Status RecordRunEnding(const Night& night, int status);

}  // namespace nightly
