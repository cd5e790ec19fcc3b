// SPDX-License-Identifier: MIT
#include "base/status.h"

#include <utility>

#include "platform/dos_error.h"

namespace base {
namespace {

// What the program knows of why `error` happened to the file named `name`, beyond its number.
std::string CauseOf(uint16_t error, const std::string& name, const std::string& refusal) {
  if (!refusal.empty()) return name + " " + refusal;
  // A write that stores fewer bytes than it is given: DOS's, and here the system's, full disk.
  if (error == platform::kDiskWriteError) return "the disk is full";
  return "";
}

}  // namespace

Status Guard(const platform::ClosingFailure& pending, uint16_t error, Where where,
             const platform::File* file) {
  if (pending.error != 0) {
    return Status{Ending::kRuntimeError,
                  pending.error,
                  where,
                  true,
                  pending.role,
                  pending.name,
                  CauseOf(pending.error, pending.name, "")};
  }
  if (error == platform::kInterrupted) return Status{Ending::kInterrupted, 0, where};
  if (platform::IsEndRequest(error)) {
    return Status{Ending::kInterrupted, platform::EndRequestSignal(error), where};
  }
  if (error == 0) return Ok();
  if (file == nullptr) return Status{Ending::kRuntimeError, error, where};
  return Status{Ending::kRuntimeError, error,      where,
                false,                 file->role, file->name,
                CauseOf(error, file->name, file->refusal)};
}

namespace {

// The closing failure pending on `disk`, taken; none when there is no disk.
platform::ClosingFailure Pending(platform::Disk* disk) {
  if (disk == nullptr || disk->closing_failure.error == 0) return {};
  return platform::TakeClosingFailure(*disk);
}

}  // namespace

Status FullErrorTest(uint16_t error, Where where, const platform::File& file) {
  return Guard(Pending(file.disk), error, where, &file);
}

Status FullErrorTest(platform::Disk& disk, uint16_t error, Where where) {
  return Guard(Pending(&disk), error, where, nullptr);
}

Status InputMissing(uint16_t open_error, Where where, const platform::File& file) {
  return Status{Ending::kInputMissing, open_error, where,
                false,                 file.role,  file.name,
                CauseOf(open_error, file.name, file.refusal)};
}

}  // namespace base
