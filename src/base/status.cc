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

// The closing failure pending on `disk`, taken; none when there is no disk.
platform::ClosingFailure Pending(platform::Disk* disk) {
  if (disk == nullptr || disk->closing_failure.error == 0) return {};
  return platform::TakeClosingFailure(*disk);
}

// Guard's order for an operation that concerns the file of `role` named `name`.
Status Judge(const platform::ClosingFailure& pending, uint16_t error, Where where,
             platform::FileRole role, const std::string& name, std::string cause) {
  if (pending.error != 0) return Status::ClosingFailed(pending, where);
  if (error == platform::kInterrupted) return Status::Interrupted(0, where);
  if (platform::IsEndRequest(error)) {
    return Status::Interrupted(platform::EndRequestSignal(error), where);
  }
  if (error == 0) return Ok();
  return Status::RuntimeError(error, where, role, name, std::move(cause));
}

}  // namespace

Status Status::RuntimeError(uint16_t error, Where where, platform::FileRole role, std::string file,
                            std::string cause) {
  return Status{.ending = Ending::kRuntimeError,
                .error = error,
                .where = where,
                .role = role,
                .file = std::move(file),
                .cause = std::move(cause)};
}

Status Status::ClosingFailed(const platform::ClosingFailure& failure, Where where) {
  return Status{.ending = Ending::kRuntimeError,
                .error = failure.error,
                .where = where,
                .closing = true,
                .role = failure.role,
                .file = failure.name,
                .cause = CauseOf(failure.error, failure.name, "")};
}

Status Status::InputMissing(uint16_t open_error, Where where, const platform::File& file) {
  return Status{.ending = Ending::kInputMissing,
                .error = open_error,
                .where = where,
                .role = file.role,
                .file = file.name,
                .cause = CauseOf(open_error, file.name, file.refusal)};
}

Status Status::Interrupted(uint16_t signal, Where where) {
  return Status{.ending = Ending::kInterrupted, .error = signal, .where = where};
}

Status Status::Refused() { return Status{.ending = Ending::kRefused}; }

Status Status::JobFailed(int exit_status, std::string line) {
  // Exit statuses are 0 to 255: the narrowing keeps every one.
  return Status{.ending = Ending::kJobFailed,
                .error = static_cast<uint16_t>(exit_status),
                .cause = std::move(line)};
}

Status Status::InputRefused(Where where, const platform::File& file, std::string cause) {
  return Status{.ending = Ending::kRefused,
                .where = where,
                .role = file.role,
                .file = file.name,
                .cause = std::move(cause)};
}

Status Status::WrongClock() { return Status{.ending = Ending::kWrongClock}; }

Status Status::OutputFailed(uint16_t error) {
  return Status{.ending = Ending::kOutputFailed, .error = error};
}

Status Status::MemberFileReplaced(uint16_t error, const platform::File& file) {
  return Status{
      .ending = Ending::kMemberFileReplaced, .error = error, .role = file.role, .file = file.name};
}

Status Guard(const platform::ClosingFailure& pending, uint16_t error, Where where,
             const platform::File* file, std::string cause) {
  if (file == nullptr) return Judge(pending, error, where, platform::FileRole::kNone, {}, {});
  if (cause.empty() && error != 0) cause = CauseOf(error, file->name, file->refusal);
  return Judge(pending, error, where, file->role, file->name, std::move(cause));
}

Status FullErrorTest(uint16_t error, Where where, const platform::File& file, std::string cause) {
  return Guard(Pending(file.disk), error, where, &file, std::move(cause));
}

Status FullErrorTest(platform::Disk& disk, uint16_t error, Where where,
                     const platform::File* about) {
  const platform::ClosingFailure pending = Pending(&disk);
  if (about == nullptr) return Guard(pending, error, where, nullptr);
  // The console write failed, not the file: what the file's own refusal says is not its cause.
  return Judge(pending, error, where, about->role, about->name, {});
}

}  // namespace base
