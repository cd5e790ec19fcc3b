// SPDX-License-Identifier: MIT
// The night of one board, in order: the job's lock, the log, any night cut short finished, the
// copies from before, the run as a child with the signals passed on, the copies from after, old
// nights removed, and what needs a look told.
#pragma once

#include "nightly/job_options.h"
#include "platform/job_files.h"

namespace nightly {

// The night of the board `options.target`; its exit status (the run's, or the job's own).
// Every file call goes through `file_calls`.
int RunNight(const JobOptions& options, platform::job::Files& file_calls);

// --undo and --finish of the night `options.target`; the exit status.
int RunByHand(const JobOptions& options, platform::job::Files& file_calls);

// --list of the board `options.target`: its nights on standard output; the exit status.
int RunList(const JobOptions& options, platform::job::Files& file_calls);

}  // namespace nightly
