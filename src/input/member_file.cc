// SPDX-License-Identifier: MIT
#include "input/member_file.h"

#include <string>

#include "platform/dos_error.h"

namespace input {

using base::ErrorTest;
using base::Status;
using platform::FileRole;

namespace {

constexpr base::Roles kNoticeRoles =
    base::RoleBit(FileRole::kExpiredNotice) | base::RoleBit(FileRole::kWarningNotice);

constexpr base::Step kSteps[] = {
    {kMemberCount, "taking the length of {file}", FileRole::kMemberFile, "size"},
    {kMemberTooMany, "counting the records of {file}", FileRole::kMemberFile, ""},
    {kMemberReadSeek, "positioning at {record}", FileRole::kMemberFile, "seek"},
    {kMemberRead, "reading {record}", FileRole::kMemberFile, "read"},
    // The record's position is the file's own count, asked of no system call; this is the first
    // error test after the record's notices are closed.
    {kMemberWriteTell, "finding the position of {record}", FileRole::kMemberFile, "", kNoticeRoles},
    {kMemberWriteSeek, "positioning to write back {record}", FileRole::kMemberFile, "seek"},
    {kMemberWrite, "writing back {record}", FileRole::kMemberFile, "write"},
};

}  // namespace

std::span<const base::Step> MemberFileSteps() { return kSteps; }

uint16_t OpenMemberFile(platform::Disk& disk, platform::File* file, platform::Access access,
                        InUse* in_use) {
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
  if (err == 0) return 0;
  in_use->held = err == platform::kAccessDenied;
  if (in_use->held) {
    file->refusal = "is in use by another run or member file change";
    if (in_use->holder_pid > 0) {
      file->refusal += " (process " + std::to_string(in_use->holder_pid) + ")";
    }
    file->refusal += "; run again once that has ended";
  }
  // Nothing was read or written: the file goes back as it was found.
  platform::Close(*file);
  return err;
}

Status CountRecords(platform::File& file, int16_t* count, uint16_t* part_record_bytes) {
  uint32_t length = 0;
  Status status = ErrorTest(platform::Length(file, &length), kMemberCount, file);
  if (!status.ok()) return status;
  uint32_t records = length / kRecordSize;
  if (part_record_bytes != nullptr)
    *part_record_bytes = static_cast<uint16_t>(length % kRecordSize);
  if (records > static_cast<uint32_t>(kMaxRecords)) {
    return base::FullErrorTest(platform::kRangeError, kMemberTooMany, file,
                               file.name + " holds " + std::to_string(records) +
                                   " records, more than the 32,767 a run can count");
  }
  *count = static_cast<int16_t>(records);
  return base::Ok();
}

// Once a record each: each step's Status is its own rather than assigned over the last one's.
Status ReadRecord(platform::File& file, int16_t index, MemberRecord* record) {
  if (Status status = ErrorTest(platform::Seek(file, static_cast<uint32_t>(index) * kRecordSize),
                                kMemberReadSeek, file);
      !status.ok()) {
    return status;
  }
  return ErrorTest(platform::ReadBytes(file, record->bytes.data(), kRecordSize), kMemberRead, file);
}

Status WriteBack(platform::File& file, const MemberRecord& record) {
  // The record's place comes from the file's position, one record past it after the read.
  uint32_t position = 0;
  if (Status status = ErrorTest(platform::Tell(file, &position), kMemberWriteTell, file);
      !status.ok()) {
    return status;
  }
  uint32_t index = position / kRecordSize - 1;
  if (Status status = ErrorTest(platform::Seek(file, index * kRecordSize), kMemberWriteSeek, file);
      !status.ok()) {
    return status;
  }
  return ErrorTest(platform::WriteBytes(file, record.bytes.data(), kRecordSize), kMemberWrite,
                   file);
}

}  // namespace input
