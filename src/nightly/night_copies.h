// SPDX-License-Identifier: MIT
// The copies of a night, on disk before the run starts and after it ends: the member file, the
// settings, the report, the notices there and those the night will overwrite, and the list of
// the notices the run wrote. A copy that cannot be made or synced is a copy that was not made.
#pragma once

#include <string>

#include "nightly/night.h"

namespace nightly {

// Makes the board's directory of the nights, `backups` in `board`, when it is missing, opens it,
// never through a link, and checks that the job can use it, holding both in `*held`. 73 with why
// otherwise, also for a name that is not one name in the board directory.
base::Status PrepareBackups(platform::job::Handle board, const std::string& backups, Board* held);

// Makes a directory of tonight's in the board's backups directory, named by the clock
// (YYYY-MM-DD-HHMMSS, then .2, .3 for another night in the same second), with the file that marks
// it the job's own and `paths`, the board's paths `now`, and sets `*night` to its name there. 73
// with why when it cannot.
base::Status BeginNight(const Board& board, const Paths& now, std::string* night);

// The copies from before the run, for a run with the limit `max_lapses` (as the job passes it,
// empty for none): the member file (under its lock: 75 while another holds it), the settings, the
// report, the list of the notices there and a copy of each the run will overwrite, as tonight's
// decisions say on the job's date and on the day after (the run takes its own from the clock);
// all synced, then the record that the run starts, with both dates. 73 with why when a copy
// cannot be made or synced; 65 for a night whose paths are not the board's.
base::Status CopyBefore(Night& night, const std::string& max_lapses);

// The copies from after a run that ended with `status`: the member file, the report and the list
// of the notices the run wrote (new or changed since the list from before), synced, then the
// record that the run ended. 65 for a night whose paths are not the board's or whose list from
// before is not one the job wrote.
base::Status CopyAfter(Night& night, int status);

}  // namespace nightly
