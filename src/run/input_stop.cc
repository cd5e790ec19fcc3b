// SPDX-License-Identifier: MIT
#include "run/input_stop.h"

#include "input/member_file.h"
#include "platform/process.h"
#include "run/outcome_log.h"

namespace run {

base::Status StopForInput(const platform::File& file, base::Where where, uint16_t open_error,
                          bool in_use) {
  platform::WriteStandardError(file.name + " not found!\nHalting!!!\n");
  base::Status status = base::InputMissing(open_error, where, file);
  // A file in use, or one that is no regular file: the line says so, as the run's does.
  if (in_use || !status.cause.empty()) {
    RunOutcome outcome;
    outcome.status = status;
    outcome.working_directory = platform::WorkingDirectory();
    platform::WriteStandardError(OutcomeLog(outcome));
  }
  return status;
}

base::Status OpenInputsToRead(platform::Disk& disk, platform::BoardLock* board,
                              platform::File* members, platform::File* config,
                              input::RunSettings* settings) {
  input::InUse in_use;
  if (uint16_t err = input::OpenMemberFile(disk, members, board, platform::Access::kRead, &in_use);
      err != 0) {
    return StopForInput(*members, base::Where::kMemberFileStop, err, in_use.held);
  }
  if (uint16_t err = input::OpenSettingsFile(disk, config); err != 0) {
    return StopForInput(*config, base::Where::kSettingsFileStop, err);
  }
  return input::LoadSettings(*config, settings);
}

}  // namespace run
