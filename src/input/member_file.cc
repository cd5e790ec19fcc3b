// SPDX-License-Identifier: MIT
#include "input/member_file.h"

#include <string>

#include "platform/dos_error.h"

namespace input {

using base::ErrorTest;
using base::Status;
using base::Where;

namespace {

// The words of a refusal for a member file whose lock, or whose board's, `holder_pid` holds.
std::string InUseRefusal(int64_t holder_pid) {
  std::string refusal = "is in use by another run or member file change";
  if (holder_pid > 0) refusal += " (process " + std::to_string(holder_pid) + ")";
  return refusal + "; run again once that has ended";
}

}  // namespace

uint16_t OpenMemberFile(platform::Disk& disk, platform::File* file, platform::BoardLock* board,
                        platform::Access access, InUse* in_use) {
  InUse unasked;
  if (in_use == nullptr) in_use = &unasked;
  *in_use = {};
  file->role = platform::FileRole::kMemberFile;
  if (uint16_t err = platform::OpenRegular(disk, kMemberFileName, access, file); err != 0) return err;
  // A preview's disk writes nothing: it shares the file with other readers, as a reader does.
  const platform::Lock kind =
      access == platform::Access::kReadWrite && disk.kind == platform::DiskKind::kWritten
          ? platform::Lock::kExclusive
          : platform::Lock::kShared;
  uint16_t err = platform::LockWhole(*file, kind, &in_use->holder_pid);
  in_use->held = err == platform::kAccessDenied;
  if (err == 0) {
    err = platform::LockDirectoryOf(kMemberFileName, kind, &in_use->holder_pid, board);
    in_use->held = board->held_elsewhere;
    if (err != 0 && !in_use->held) file->refusal = "is in a board directory that cannot be locked";
  }
  if (err == 0) return 0;
  if (in_use->held) file->refusal = InUseRefusal(in_use->holder_pid);
  // Nothing was read or written: the file goes back as it was found.
  platform::Close(*file);
  return err;
}

Status CheckMemberFileStill(const platform::BoardLock& board, const platform::File& file) {
  bool same = false;
  const uint16_t err = platform::NameLeadsToFile(board, kMemberFileName, file, &same);
  if (err == 0 && same) return base::Ok();
  Status replaced{base::Ending::kMemberFileReplaced, err};
  replaced.role = file.role;
  replaced.file = file.name;
  return replaced;
}

Status CountRecords(platform::File& file, int16_t* count, uint16_t* part_record_bytes) {
  uint32_t length = 0;
  Status status = ErrorTest(platform::Length(file, &length), Where::kMemberCount, file);
  if (!status.ok()) return status;
  uint32_t records = length / kRecordSize;
  if (part_record_bytes != nullptr)
    *part_record_bytes = static_cast<uint16_t>(length % kRecordSize);
  if (records > static_cast<uint32_t>(kMaxRecords)) {
    Status too_many = ErrorTest(platform::kRangeError, Where::kMemberTooMany, file);
    if (too_many.error == platform::kRangeError) {
      too_many.cause = file.name + " holds " + std::to_string(records) +
                       " records, more than the 32,767 a run can count";
    }
    return too_many;
  }
  *count = static_cast<int16_t>(records);
  return base::Ok();
}

// Once a record each: each step's Status is its own rather than assigned over the last one's
// (run_sequence.cc's VisitRecord gives the bench's figure).
Status ReadRecord(platform::File& file, int16_t index, MemberRecord* record) {
  if (Status status = ErrorTest(platform::Seek(file, static_cast<uint32_t>(index) * kRecordSize),
                                Where::kMemberReadSeek, file);
      !status.ok()) {
    return status;
  }
  return ErrorTest(platform::ReadBytes(file, record->bytes.data(), kRecordSize), Where::kMemberRead,
               file);
}

Status WriteBack(platform::File& file, const MemberRecord& record) {
  // The record's place comes from the file's position, one record past it after the read.
  uint32_t position = 0;
  if (Status status = ErrorTest(platform::Tell(file, &position), Where::kMemberWriteTell, file);
      !status.ok()) {
    return status;
  }
  uint32_t index = position / kRecordSize - 1;
  if (Status status =
          ErrorTest(platform::Seek(file, index * kRecordSize), Where::kMemberWriteSeek, file);
      !status.ok()) {
    return status;
  }
  return ErrorTest(platform::WriteBytes(file, record.bytes.data(), kRecordSize), Where::kMemberWrite,
               file);
}

}  // namespace input
