// SPDX-License-Identifier: MIT
// A member file read record by record through a buffer of many: every whole record once and in
// order, whatever its place against the buffer's edges, and the part-record left over.
#include "lkusers/record_reader.h"

#include <gtest/gtest.h>

#include "platform/file.h"
#include "support/board.h"

namespace lkusers {
namespace {

using testing_support::Bytes;
using testing_support::TempBoard;
using testing_support::WriteFile;

TEST(RecordReaderTest, HandsOutEveryWholeRecordAndTellsThePartLeftOver) {
  constexpr size_t kBuffer = 208;  // records in one read
  const size_t lengths[] = {0,
                            1,
                            314,
                            315,
                            316,
                            kBuffer * 315 - 1,
                            kBuffer * 315,
                            kBuffer * 315 + 1,
                            3 * kBuffer * 315 + 100};
  for (size_t length : lengths) {
    SCOPED_TRACE(length);
    TempBoard board;
    // Each byte tells its record and offset apart from the others'.
    Bytes bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i / 315) * 31 + i % 315);
    WriteFile("M.DAT", bytes);
    platform::RealDisk disk;
    platform::File file;
    ASSERT_EQ(platform::OpenExisting(disk, "M.DAT", platform::Access::kRead, &file), 0);
    RecordReader reader(file);
    input::MemberRecord record;
    uint64_t count = 0;
    for (;;) {
      bool got = false;
      ASSERT_EQ(NextRecord(reader, &record, &got), 0);
      if (!got) break;
      ASSERT_EQ(Bytes(record.bytes.begin(), record.bytes.end()), bytes.substr(count * 315, 315));
      ++count;
      EXPECT_EQ(reader.records, count);
    }
    EXPECT_EQ(count, length / 315);
    EXPECT_EQ(PartRecordBytes(reader), length % 315);
  }
}

}  // namespace
}  // namespace lkusers
