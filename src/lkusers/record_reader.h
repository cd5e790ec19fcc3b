// SPDX-License-Identifier: MIT
// A member file read from its start to its end, whatever its length, a buffer of records at a
// time: the memory used does not grow with the file, and the count is kept in 64 bits.
#pragma once

#include <cstdint>
#include <vector>

#include "input/member_record.h"
#include "platform/file.h"

namespace lkusers {

struct RecordReader {
  explicit RecordReader(platform::File& file);

  platform::File& file;
  std::vector<uint8_t> buffer;
  size_t filled = 0;  // bytes in `buffer`
  size_t taken = 0;   // bytes of them handed out
  bool at_end = false;
  uint64_t records = 0;  // whole records handed out so far
};

// Reads the next whole record into `*record` and sets `*got`; at the end of the file `*got` is
// false and PartRecordBytes tells what was left over. Returns 0 or the DOS error of the read.
uint16_t NextRecord(RecordReader& reader, input::MemberRecord* record, bool* got);

// The bytes after the last whole record, once NextRecord has found the end.
uint32_t PartRecordBytes(const RecordReader& reader);

}  // namespace lkusers
