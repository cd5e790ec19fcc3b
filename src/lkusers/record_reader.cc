// SPDX-License-Identifier: MIT
#include "lkusers/record_reader.h"

#include <cstring>

namespace lkusers {
namespace {

// Records read with one call: enough to keep the calls few on a large file.
constexpr size_t kRecordsPerRead = 208;

}  // namespace

RecordReader::RecordReader(platform::File& open_file)
    : file(open_file), buffer(kRecordsPerRead * input::kRecordSize) {}

uint16_t NextRecord(RecordReader& reader, input::MemberRecord* record, bool* got) {
  *got = false;
  while (reader.filled - reader.taken < input::kRecordSize && !reader.at_end) {
    // The part of a record left at the buffer's end moves to its start before the next read.
    std::memmove(reader.buffer.data(), reader.buffer.data() + reader.taken,
                 reader.filled - reader.taken);
    reader.filled -= reader.taken;
    reader.taken = 0;
    uint32_t read = 0;
    if (uint16_t err =
            platform::ReadSome(reader.file, reader.buffer.data() + reader.filled,
                               static_cast<uint32_t>(reader.buffer.size() - reader.filled), &read);
        err != 0) {
      return err;
    }
    if (read == 0) reader.at_end = true;
    reader.filled += read;
  }
  if (reader.filled - reader.taken < input::kRecordSize) return 0;
  std::memcpy(record->bytes.data(), reader.buffer.data() + reader.taken, input::kRecordSize);
  reader.taken += input::kRecordSize;
  ++reader.records;
  *got = true;
  return 0;
}

uint32_t PartRecordBytes(const RecordReader& reader) {
  return static_cast<uint32_t>(reader.filled - reader.taken);
}

}  // namespace lkusers
