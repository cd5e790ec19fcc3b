// SPDX-License-Identifier: MIT
// A night run in the test's own process, in the current directory, with its screen drawn as the
// plain log: for tests that watch every call a run makes on a disk of their own.
#pragma once

#include "platform/file.h"
#include "run/run_sequence.h"

namespace testing_support {

// Runs the night on `disk`, or on a real disk of its own when null, and returns how it ended.
run::RunOutcome RunInProcess(platform::Disk* disk = nullptr);

}  // namespace testing_support
