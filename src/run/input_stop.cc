// SPDX-License-Identifier: MIT
#include "run/input_stop.h"

#include "input/member_file.h"
#include "platform/process.h"
#include "run/outcome_log.h"

namespace run {
namespace {

// The stop for `file`: on the screen, or on standard error without one.
base::Status Stop(const platform::File& file, base::Where where, uint16_t open_error,
                  StatusScreen* screen) {
  const std::array<std::string, 2> lines = StopLines(file.name);
  if (screen != nullptr) {
    // A screen that cannot be written takes precedence: its Status is returned, and the one for
    // the missing input is never made.
    if (base::Status shown = ShowInputMissing(*screen, lines, file, where); !shown.ok()) {
      return shown;
    }
  } else {
    platform::WriteStandardError(lines[0] + "\n" + lines[1] + "\n");
  }
  return base::Status::InputMissing(open_error, where, file);
}

}  // namespace

std::array<std::string, 2> StopLines(std::string_view name) {
  return {std::string(name) + " not found!", "Halting!!!"};
}

base::Status OpenInputs(platform::Disk& disk, platform::Access access, platform::Lock lock,
                        StatusScreen* screen, platform::BoardLock* board, platform::File* members,
                        platform::File* config) {
  // The member file comes first, so when both inputs are missing the stop names the member file
  // and the settings file is not tried.
  if (uint16_t err = input::OpenMemberFile(disk, members, board, access, lock); err != 0) {
    return Stop(*members, kMemberFileStop, err, screen);
  }
  // On this stop the member file and the board lock, opened above, stay in the caller's objects;
  // nothing here gives them back.
  if (uint16_t err = input::OpenSettingsFile(disk, config); err != 0) {
    return Stop(*config, kSettingsFileStop, err, screen);
  }
  return base::Ok();
}

base::Status StopForInput(const platform::File& file, base::Where where, uint16_t open_error) {
  return Stop(file, where, open_error, nullptr);
}

std::string ReadingPassLog(const base::Status& status, bool as_preview) {
  // A standard output that failed has said so already.
  if (status.ok() || status.ending == base::Ending::kOutputFailed) return "";
  RunOutcome outcome;
  outcome.status = status;
  // The directory is looked up only for a missing input; for the other endings the outcome keeps
  // its default.
  if (status.ending == base::Ending::kInputMissing) {
    outcome.working_directory = platform::WorkingDirectory();
  }
  return as_preview ? PreviewLog(outcome) : OutcomeLog(outcome);
}

base::Status OpenInputsToRead(platform::Disk& disk, platform::BoardLock* board,
                              platform::File* members, platform::File* config,
                              input::RunSettings* settings) {
  // The null screen is what sends a stop's lines to standard error.
  base::Status status = OpenInputs(disk, platform::Access::kRead, platform::Lock::kShared, nullptr,
                                   board, members, config);
  if (!status.ok()) return status;
  // The lock sits in the caller's `board`, so that object has to live as long as the caller reads
  // `members`. A failure to load returns with both still held.
  return input::LoadSettings(*config, settings);
}

}  // namespace run
