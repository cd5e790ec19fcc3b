// SPDX-License-Identifier: MIT
#include "input/member_file.h"

#include <algorithm>
#include <string>

#include "base/grouped_decimal.h"
#include "input/cp437.h"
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

namespace {

// The words of a refusal for a member file whose lock, or whose board's, `holder_pid` holds.
std::string InUseRefusal(int64_t holder_pid) {
  std::string refusal = "is in use by another run or member file change";
  if (holder_pid > 0) refusal += " (process " + std::to_string(holder_pid) + ")";
  return refusal + "; run again once that has ended";
}

}  // namespace

uint16_t OpenMemberFile(platform::Disk& disk, platform::File* file, platform::BoardLock* board,
                        platform::Access access, platform::Lock lock, InUse* in_use) {
  InUse unasked;
  if (in_use == nullptr) in_use = &unasked;
  *in_use = {};
  file->role = platform::FileRole::kMemberFile;
  if (uint16_t err = platform::OpenRegular(disk, kMemberFileName, access, file); err != 0)
    return err;
  uint16_t err = platform::LockWhole(*file, lock, &in_use->holder_pid);
  in_use->held = err == platform::kAccessDenied;
  if (err == 0) {
    err = disk.LockBoard(kMemberFileName, lock, &in_use->holder_pid, board);
    in_use->held = board->held_elsewhere;
    if (err != 0 && !in_use->held) file->refusal = "is in a board directory that cannot be locked";
  }
  if (err == 0) return 0;
  if (in_use->held) file->refusal = InUseRefusal(in_use->holder_pid);
  // Nothing was read or written: the file goes back as it was found.
  platform::Close(*file);
  return err;
}

namespace {

// Whether `tail`, the last bytes of a text, is the start of a UTF-8 character that the end cut
// short: a lead byte and no more than continuation bytes.
bool IsCutCharacter(std::string_view tail) {
  if (tail.empty() || tail.size() > 3) return false;
  const auto lead = static_cast<uint8_t>(tail[0]);
  const size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (tail.size() >= length) return false;
  for (char c : tail.substr(1)) {
    if ((static_cast<uint8_t>(c) & 0xC0) != 0x80) return false;
  }
  return true;
}

}  // namespace

bool ContinueText(TextScan* scan, std::string_view piece) {
  // A character the last piece cut short is read whole with the bytes that follow it.
  std::string joined;
  if (!scan->cut.empty()) {
    joined = scan->cut + std::string(piece);
    piece = joined;
    scan->cut.clear();
  }
  for (size_t at = 0; at < piece.size();) {
    const auto byte = static_cast<uint8_t>(piece[at]);
    if (byte >= 0x80) {
      if (NextUtf8(piece, &at)) continue;
      if (!IsCutCharacter(piece.substr(at))) return false;
      scan->cut = std::string(piece.substr(at));
      return true;
    }
    if (byte == '\r' || byte == '\n') {
      scan->line_end = true;
    } else if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
      return false;
    }
    ++at;
  }
  return true;
}

bool LooksLikeText(std::string_view head) {
  TextScan scan;
  return ContinueText(&scan, head) && scan.line_end;
}

bool BeginsWithCsvHeader(std::string_view head) {
  if (head.starts_with(kUtf8ByteOrderMark)) head.remove_prefix(kUtf8ByteOrderMark.size());
  return head.starts_with("record,name,") || head.starts_with("name,level,");
}

namespace {

// The words of a refusal of a member file that is text, `head` being its first bytes.
std::string TextRefusal(const std::string& name, std::string_view head) {
  return "refused: " + name + " is text, not a member file (" +
         (BeginsWithCsvHeader(head)
              ? std::string("it begins with the header of a member CSV")
              : "its first " + std::to_string(head.size()) + " bytes are text with line ends") +
         "); nothing was written: make a member file from a CSV with lkusers --import CSV "
         "NEWFILE";
}

// Reads the member file of `length` bytes a record at a time, the first as the read of record 1
// does, and refuses it when it begins with a member CSV's header or when all of it is text. A
// member file's first record is seldom text, so that one read is usually all; a text file is read
// to its end, the part-record after its last whole record included, which a CSV seldom lacks.
Status RefuseText(platform::File& file, uint64_t length) {
  std::string head(static_cast<size_t>(std::min<uint64_t>(length, kRecordSize)), '\0');
  if (file.position != 0) {
    if (Status status = ErrorTest(platform::Seek(file, 0), kMemberReadSeek, file); !status.ok()) {
      return status;
    }
  }
  const auto head_size = static_cast<uint32_t>(head.size());
  Status status = ErrorTest(platform::ReadBytes(file, head.data(), head_size), kMemberRead, file);
  if (!status.ok()) return status;
  bool text = BeginsWithCsvHeader(head);
  if (!text) {
    TextScan scan;
    std::string piece;
    bool more = ContinueText(&scan, head);
    for (uint64_t at = head.size(); more && at < length; at += piece.size()) {
      piece.resize(static_cast<size_t>(std::min<uint64_t>(length - at, kRecordSize)));
      const auto size = static_cast<uint32_t>(piece.size());
      status = ErrorTest(platform::ReadBytes(file, piece.data(), size), kMemberRead, file);
      if (!status.ok()) return status;
      more = ContinueText(&scan, piece);
    }
    text = more && scan.line_end;
  }
  if (!text) return base::Ok();
  return Status::InputRefused(kMemberRead, file, TextRefusal(file.name, head));
}

}  // namespace

Status CheckMemberFileStill(const platform::BoardLock& board, const platform::File& file) {
  bool same = false;
  const uint16_t err = platform::NameLeadsToFile(board, kMemberFileName, file, &same);
  if (err == 0 && same) return base::Ok();
  return Status::MemberFileReplaced(err, file);
}

Status CountRecords(platform::File& file, int16_t* count, uint16_t* part_record_bytes) {
  // In 64 bits: a file of 4 GiB or more is counted whole, not cut at 32 bits.
  uint64_t length = 0;
  Status status = ErrorTest(platform::Length(file, &length), kMemberCount, file);
  if (!status.ok()) return status;
  const uint64_t records = length / kRecordSize;
  if (part_record_bytes != nullptr)
    *part_record_bytes = static_cast<uint16_t>(length % kRecordSize);
  if (records > static_cast<uint64_t>(kMaxRecords)) {
    return base::FullErrorTest(
        platform::kRangeError, kMemberTooMany, file,
        file.name + " holds " + base::Counted(static_cast<int64_t>(records), "record") +
            ", more than the " + base::GroupedDecimal(kMaxRecords) + " a run can count");
  }
  if (length != 0) {
    status = RefuseText(file, length);
    if (!status.ok()) return status;
  }
  *count = static_cast<int16_t>(records);
  return base::Ok();
}

namespace {

// The test of one step of a record's read or write back, which every record makes: one that went
// well with nothing pending makes no Status, so that a record's steps make one between them.
bool StepFailed(uint16_t error, const platform::File& file) {
  return error != 0 || (file.disk != nullptr && file.disk->closing_failure.error != 0);
}

}  // namespace

bool ReadRecord(platform::File& file, int16_t index, MemberRecord* record, Status* failed) {
  const uint16_t seek = platform::Seek(file, static_cast<uint32_t>(index) * kRecordSize);
  if (StepFailed(seek, file)) {
    *failed = base::FullErrorTest(seek, kMemberReadSeek, file);
    return failed->ok();
  }
  const uint16_t read = platform::ReadBytes(file, record->bytes.data(), kRecordSize);
  if (StepFailed(read, file)) {
    *failed = base::FullErrorTest(read, kMemberRead, file);
    return failed->ok();
  }
  return true;
}

Status ReadRecord(platform::File& file, int16_t index, MemberRecord* record) {
  Status failed;
  ReadRecord(file, index, record, &failed);
  return failed;
}

bool WriteBack(platform::File& file, const MemberRecord& record, Status* failed) {
  // The record's place comes from the file's position, one record past it after the read.
  uint32_t position = 0;
  const uint16_t tell = platform::Tell(file, &position);
  if (StepFailed(tell, file)) {
    *failed = base::FullErrorTest(tell, kMemberWriteTell, file);
    return failed->ok();
  }
  const uint32_t index = position / kRecordSize - 1;
  const uint16_t seek = platform::Seek(file, index * kRecordSize);
  if (StepFailed(seek, file)) {
    *failed = base::FullErrorTest(seek, kMemberWriteSeek, file);
    return failed->ok();
  }
  const uint16_t write = platform::WriteBytes(file, record.bytes.data(), kRecordSize);
  if (StepFailed(write, file)) {
    *failed = base::FullErrorTest(write, kMemberWrite, file);
    return failed->ok();
  }
  return true;
}

Status WriteBack(platform::File& file, const MemberRecord& record) {
  Status failed;
  WriteBack(file, record, &failed);
  return failed;
}

}  // namespace input
