// SPDX-License-Identifier: MIT
#include "run/input_stop.h"

#include "input/member_file.h"
#include "platform/process.h"
#include "run/outcome_log.h"

namespace run {

base::Status StopForInput(const platform::File& file, base::Where where, uint16_t open_error) {
  platform::WriteStandardError(file.name + " not found!\nHalting!!!\n");
  return base::InputMissing(open_error, where, file);
}

std::string ReadingPassLog(const base::Status& status, bool as_preview) {
  // A standard output that failed has said so already.
  if (status.ok() || status.ending == base::Ending::kOutputFailed) return "";
  RunOutcome outcome;
  outcome.status = status;
  if (status.ending == base::Ending::kInputMissing) {
    outcome.working_directory = platform::WorkingDirectory();
  }
  return as_preview ? PreviewLog(outcome) : OutcomeLog(outcome);
}

base::Status OpenInputsToRead(platform::Disk& disk, platform::File* members,
                              platform::File* config, input::RunSettings* settings) {
  if (uint16_t err = input::OpenMemberFile(disk, members, platform::Access::kRead); err != 0) {
    return StopForInput(*members, base::Where::kMemberFileStop, err);
  }
  if (uint16_t err = input::OpenSettingsFile(disk, config); err != 0) {
    return StopForInput(*config, base::Where::kSettingsFileStop, err);
  }
  return input::LoadSettings(*config, settings);
}

}  // namespace run
