// The preview: what a run would do to the board, shown on standard output, without writing
// anything. It reads the settings and the member file as a run does and asks the very rules the
// run asks, but opens the member file for reading only and draws no screen.
#pragma once

#include "base/status.h"
#include "run/options.h"

namespace run {

// Prints the settings as read, one line per event a run would make, and the totals, for the
// night of `options.date` when one is given, else tonight's. With `options.max_lapses` set it
// then says whether the run would be refused, and is refused itself (Ending::kRefused) when it
// would be. Returns Ok when every record was read; otherwise the Status of the step that ended
// it, as a run would end there (a stop for a missing input file, after its message on standard
// error, or a run-time error).
base::Status Preview(const Options& options);

}  // namespace run
