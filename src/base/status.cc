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

Status TestError(uint16_t error, Where where, const platform::File* file) {
  if (platform::ClosingFailurePending()) {
    platform::ClosingFailure pending = platform::TakeClosingFailure();
    std::string cause = CauseOf(pending.error, pending.name, "");
    return Status{Ending::kRuntimeError, pending.error,   where,
                  true,                  pending.role,    std::move(pending.name),
                  std::move(cause)};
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

Status InputMissing(uint16_t open_error, Where where, const platform::File& file) {
  return Status{Ending::kInputMissing, open_error, where,
                false,                 file.role,  file.name,
                CauseOf(open_error, file.name, file.refusal)};
}

}  // namespace base
