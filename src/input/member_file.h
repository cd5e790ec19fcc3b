// Access to the member file "LKUSERS.DAT": opened for reading and writing, never created,
// truncated or resized; one record in memory at a time, each read and written back in place.
#pragma once

#include <cstdint>

#include "base/status.h"
#include "input/member_record.h"
#include "platform/file.h"

namespace input {

constexpr char kMemberFileName[] = "LKUSERS.DAT";

// The most records a member file may hold: the run counts them in signed 16 bits.
constexpr int16_t kMaxRecords = 32767;

// Opens the member file, for reading and writing unless asked otherwise (a preview only reads);
// returns 0 or the DOS error of the open.
uint16_t OpenMemberFile(platform::File* file,
                        platform::Access access = platform::Access::kReadWrite);

// The number of whole records; a part-record at the end is not counted, and its length goes to
// `*part_record_bytes` when asked for. Fails with 201 when the file holds more records than the
// run's counters can (32,767).
base::Status CountRecords(platform::File& file, int16_t* count,
                          uint16_t* part_record_bytes = nullptr);

// One positioning and one read of the record at `index`.
base::Status ReadRecord(platform::File& file, int16_t index, MemberRecord* record);

// Writes `record` back where the last read took it from: the position query is answered by the
// file itself, so one positioning and one write reach the system.
base::Status WriteBack(platform::File& file, const MemberRecord& record);

}  // namespace input
