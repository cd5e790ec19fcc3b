// SPDX-License-Identifier: MIT
#include "support/in_process_run.h"

#include "platform/console.h"

namespace testing_support {

run::RunOutcome RunInProcess(platform::Disk* disk) {
  platform::console::Console console;
  platform::console::Start(console, true);
  run::RunPlan plan;
  // The plan points at this function's local console, so it must not be used after the return.
  plan.console = &console;
  plan.disk = disk;
  // Held rather than returned directly: Finish comes after the run and takes its status.
  const run::RunOutcome outcome = run::RunSequence(plan);
  platform::console::Finish(console, outcome.status.ok());
  return outcome;
}

}  // namespace testing_support
