// SPDX-License-Identifier: MIT
// The member record's fields and the member file's count, read and write-back, over real files
// in a temporary board, with real and injected faults.
#include "input/member_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "input/member_record.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "support/board.h"
#include "support/faulty_syscalls.h"

namespace input {
namespace {

using testing_support::Bytes;
using testing_support::MakeMember;
using testing_support::MemberFileBytes;

// Checks the record accessors on bytes in memory, then the count, read and write-back on a real
// file. The file tests put known bytes on disk, open the file, run one or more steps and compare
// the returned status, the record or the file's bytes. Records are numbered from 0 and take 315
// bytes each. A write-back takes no record number: it replaces the record last read through the
// same open file, so a read comes before it in each test.
TEST(MemberRecordTest, FieldsAreLittleEndianAtTheirOffsets) {
  MemberRecord record;
  record.bytes[114] = 0x34;
  record.bytes[115] = 0x12;
  record.bytes[152] = 0x78;
  record.bytes[153] = 0x56;
  record.bytes[154] = 0x34;
  record.bytes[155] = 0x12;
  EXPECT_EQ(SecurityLevel(record), 0x1234);
  EXPECT_EQ(Expiry(record), 0x12345678u);

  // The level is signed: FF FF reads as -1 and 00 80 as the lowest 16-bit value. The end date is
  // compared as an unsigned number.
  record.bytes[114] = 0xFF;
  record.bytes[115] = 0xFF;
  EXPECT_EQ(SecurityLevel(record), -1);
  record.bytes[114] = 0x00;
  record.bytes[115] = 0x80;
  EXPECT_EQ(SecurityLevel(record), -32768);

  // A time word with a zero date word is still an end date.
  record.bytes[154] = 0;
  record.bytes[155] = 0;
  EXPECT_EQ(Expiry(record), 0x5678u);
}

// Makes all three changes on one copy, then walks all 315 bytes, so a setter that strays into a
// neighbouring field shows at the exact offset. The level -2 is 0xFFFE, stored as FE at 114 and FF
// at 115.
TEST(MemberRecordTest, ChangesTouchOnlyTheirOwnBytes) {
  const MemberRecord original = MakeMember("ANNA", 20, 0);
  MemberRecord changed = original;
  SetSecurityLevel(changed, -2);
  SetExpiry(changed, 0x5A2B'6C01u);
  ClearLapseBlock(changed);
  for (size_t i = 0; i < kRecordSize; ++i) {
    SCOPED_TRACE(i);
    if (i == 114) {
      EXPECT_EQ(changed.bytes[i], 0xFE);
    } else if (i == 115) {
      EXPECT_EQ(changed.bytes[i], 0xFF);
    } else if (i >= 116 && i < 124) {
      EXPECT_EQ(changed.bytes[i], 0);
    } else if (i >= 152 && i < 156) {
      // The date is stored lowest byte first: 0x5A2B6C01 puts 01 at byte 152 and 5A at byte 155.
      const uint8_t expiry[] = {0x01, 0x6C, 0x2B, 0x5A};
      EXPECT_EQ(changed.bytes[i], expiry[i - 152]);
    } else {
      EXPECT_EQ(changed.bytes[i], original.bytes[i]);
    }
  }
  EXPECT_EQ(SecurityLevel(changed), -2);
  EXPECT_EQ(Expiry(changed), 0x5A2B'6C01u);
}

// The length byte is not cut to the name area. A length of 114 takes in byte 114, the level's low
// byte, and 255 ends at byte 255, still inside the record.
TEST(MemberRecordTest, NameLengthByteIsUsedWhole) {
  MemberRecord record = MakeMember("", 0, 0);
  // 113 fills the name area; longer lengths reach into the level and the fields after it.
  for (int length : {0, 1, 35, 113, 114, 200, 255}) {
    SCOPED_TRACE(length);
    record.bytes[0] = static_cast<uint8_t>(length);
    std::string_view name = Name(record);
    EXPECT_EQ(name.size(), static_cast<size_t>(length));
    EXPECT_EQ(name, std::string_view(reinterpret_cast<const char*>(record.bytes.data()) + 1,
                                     static_cast<size_t>(length)));
  }
}

class MemberFileTest : public ::testing::Test {
 protected:
  platform::RealDisk disk;  // the test's files are made on it
  void TearDown() override { testing_support::DisarmFaults(); }

  // Writes the member file and opens it as the run does.
  void OpenWith(const Bytes& bytes) {
    testing_support::WriteFile(kMemberFileName, bytes);
    ASSERT_EQ(OpenMemberFile(disk, &file_, &board_lock_), 0);
  }

  testing_support::TempBoard board_;
  platform::BoardLock board_lock_;
  platform::File file_;
};

// Three distinct records and a 100-byte part-record after them.
Bytes ThreeRecordsAndATail(std::vector<MemberRecord>* records) {
  *records = {MakeMember("ANNA", 20, 0), MakeMember("BERT", 10, 0x5A2B'6C01u),
              MakeMember("CARLA", 255, 0x0000'0001u)};
  // 1045 bytes in all: records at 0, 315 and 630, then the tail at 945, too short to count as a
  // record.
  return MemberFileBytes(*records) + Bytes(100, '\xEE');
}

TEST_F(MemberFileTest, OpenFindsTheFileWhateverItsCaseAndRefusesReadOnly) {
  platform::File file;
  EXPECT_EQ(OpenMemberFile(disk, &file, &board_lock_), platform::kFileNotFound);

  testing_support::WriteFile("lkusers.dat", Bytes(315, 'a'));
  EXPECT_EQ(OpenMemberFile(disk, &file, &board_lock_), 0);
  EXPECT_EQ(platform::Close(file), 0);

  ASSERT_EQ(chmod("lkusers.dat", 0444), 0);
  platform::File read_only;
  EXPECT_EQ(OpenMemberFile(disk, &read_only, &board_lock_), platform::kAccessDenied);
}

// The name that leads to the member file at the run's end, after what may happen to it meanwhile.
TEST_F(MemberFileTest, TheCheckAtTheEndTellsAReplacedMemberFile) {
  struct Case {
    const char* name;
    void (*meanwhile)();
    bool still;
  };
  const Case cases[] = {
      {"left alone", [] {}, true},
      {"written to in place", [] { testing_support::WriteFile(kMemberFileName, "changed"); }, true},
      {"renamed over",
       [] {
         testing_support::WriteFile("COPY.DAT", "another file");
         std::filesystem::rename("COPY.DAT", kMemberFileName);
       },
       false},
      {"removed", [] { std::filesystem::remove(kMemberFileName); }, false},
      {"moved away and back by another spelling",
       [] {
         std::filesystem::rename(kMemberFileName, "lkusers.dat");
         testing_support::WriteFile("LKUSERS.DAT", "another file");
         std::filesystem::remove("lkusers.dat");
       },
       false},
      {"found by a link to it",
       [] {
         std::filesystem::rename(kMemberFileName, "REAL.DAT");
         std::filesystem::create_symlink("REAL.DAT", kMemberFileName);
       },
       true},
      {"found in another case",
       [] {
         std::filesystem::create_hard_link(kMemberFileName, "lkusers.dat");
         std::filesystem::remove(kMemberFileName);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* left : {"LKUSERS.DAT", "lkusers.dat", "REAL.DAT"})
      std::filesystem::remove(left);
    platform::File file;
    testing_support::WriteFile(kMemberFileName, Bytes(315, 'a'));
    ASSERT_EQ(OpenMemberFile(disk, &file, &board_lock_), 0);
    c.meanwhile();
    const base::Status status = CheckMemberFileStill(board_lock_, file);
    if (c.still) {
      EXPECT_TRUE(status.ok());
      continue;
    }
    EXPECT_EQ(status.ending, base::Ending::kMemberFileReplaced);
    EXPECT_EQ(status.error, 0);
    EXPECT_EQ(status.role, platform::FileRole::kMemberFile);
    EXPECT_EQ(status.file, kMemberFileName);
  }
}

// Text is told from records by bytes a record always has and text never does.
TEST(MemberFileText, TextWithLineEndsIsToldFromRecords) {
  struct Case {
    const char* name;
    Bytes head;
    bool text;
  };
  const Bytes record = MemberFileBytes({testing_support::MakeMember("Alice Archer", 20, 0)});
  // A record made of letters but for its binary level and end date.
  Bytes letters(315, 'A');
  letters[114] = 10;
  letters[115] = 0;
  const Case cases[] = {
      {"a CSV header and rows", "record,name,level,end,time,days_left\n1,Alice,20,,,\n", true},
      {"text with CR LF line ends and tabs", "Alice\t20\r\nBob\t50\r\n", true},
      {"UTF-8 names", "Zo\xC3\xAB,20,\n", true},
      {"a UTF-8 character cut at the end", "Zo\xC3\xAB,20,\nBront\xC3", true},
      {"a record", record, false},
      {"a record of letters with a binary level", letters, false},
      {"text with no line end", "Alice Archer 20", false},
      {"an empty head", "", false},
      {"a NUL byte", Bytes("Alice\n\0", 7), false},
      {"a control byte", "Alice\n\x1B[2J", false},
      {"CP437 letters, no UTF-8", "Zo\x89 Bront\x89\n", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(input::LooksLikeText(c.head), c.text) << c.name;
  }
}

// A record all of whose bytes are printable, as a genuine one may be: a name of 10 characters (its
// length byte is LF) and level 8224 (two spaces).
Bytes PrintableRecord() {
  Bytes record(315, 'A');
  record[0] = '\n';
  record[114] = ' ';
  record[115] = ' ';
  return record;
}

// The member file is refused as text only when it begins with a member CSV's header or is text
// from its first byte to its last; counting reads on only while what it has read is text.
TEST_F(MemberFileTest, CountRefusesAFileOnlyWhenAllOfItIsText) {
  const Bytes binary = MemberFileBytes({MakeMember("Alice Archer", 20, 0)});
  Bytes text;
  for (int i = 0; text.size() < 3 * 315 + 40; ++i)
    text += "Zo\xC3\xAB," + std::to_string(i) + "\r\n";
  // A two-byte character whose second byte begins the second record.
  Bytes split = Bytes(314, 'a') + "\xC3\xAB\n";
  struct Case {
    const char* name;
    Bytes bytes;
    bool refused;
    uint32_t after;  // the position counting leaves
  };
  const Case cases[] = {
      {"a printable first record, then a binary one", PrintableRecord() + binary, false, 630},
      {"a printable record, then a binary part-record", PrintableRecord() + Bytes(9, '\0'), false,
       324},
      {"text to the third record, then a NUL", Bytes(text, 0, 700) + Bytes(1, '\0') + text, false,
       945},
      {"text in every record and the part-record", text, true, static_cast<uint32_t>(text.size())},
      {"text whose character spans two records", split, true, 317},
      {"printable records, no line end", PrintableRecord().substr(1) + "A", false, 315},
      {"a CSV header before binary bytes", "record,name,level,end,time,days_left\r\n" + binary,
       true, 315},
      {"an import header after a byte-order mark", "\xEF\xBB\xBFname,level,end\n" + binary, true,
       315},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenWith(c.bytes);
    int16_t count = -7;
    const base::Status status = CountRecords(file_, &count);
    EXPECT_EQ(status.ending, c.refused ? base::Ending::kRefused : base::Ending::kNone);
    if (c.refused) {
      EXPECT_NE(status.cause.find("is text, not a member file"), std::string::npos);
    } else {
      EXPECT_EQ(count, static_cast<int16_t>(c.bytes.size() / 315));
    }
    uint32_t after = 0;
    ASSERT_EQ(platform::Tell(file_, &after), 0);
    EXPECT_EQ(after, c.after);
    ASSERT_EQ(platform::Close(file_), 0);
  }
}

// With error 0 the count must match; otherwise count is not looked at, and the status must carry
// the error and the place kMemberTooMany.
struct CountCase {
  uintmax_t size;
  int16_t count;  // when it counts
  uint16_t error;
};

TEST_F(MemberFileTest, CountTakesWholeRecordsUpTo32767) {
  const CountCase cases[] = {
      {0, 0, 0},
      {314, 0, 0},
      {315, 1, 0},
      {3 * 315 + 100, 3, 0},
      {32767u * 315, 32767, 0},
      {32768u * 315 - 1, 32767, 0},
      {32768u * 315, 0, platform::kRangeError},
      {70000u * 315, 0, platform::kRangeError},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.size);
    testing_support::WriteFile(kMemberFileName, "");
    // Sparse: the large files cost no disk space.
    std::filesystem::resize_file(kMemberFileName, c.size);
    platform::File file;
    ASSERT_EQ(OpenMemberFile(disk, &file, &board_lock_), 0);
    const uint32_t position = c.size >= 315 ? 315 : 0;
    ASSERT_EQ(platform::Seek(file, position), 0);
    int16_t count = -7;
    base::Status status = CountRecords(file, &count);
    if (c.error == 0) {
      ASSERT_TRUE(status.ok()) << status.error;
      EXPECT_EQ(count, c.count);
    } else {
      EXPECT_EQ(status.ending, base::Ending::kRuntimeError);
      EXPECT_EQ(status.error, c.error);
      EXPECT_EQ(status.where, input::kMemberTooMany);
    }
    // Counting looks at the first record, or the part-record, of a file it counts, and leaves
    // the position after it; one it refuses, where it was.
    uint32_t after = 0;
    ASSERT_EQ(platform::Tell(file, &after), 0);
    EXPECT_EQ(after, c.error != 0 ? position : std::min<uintmax_t>(c.size, 315));
  }
}

TEST_F(MemberFileTest, WriteBackReplacesOnlyTheRecordLastRead) {
  std::vector<MemberRecord> records;
  const Bytes original = ThreeRecordsAndATail(&records);
  OpenWith(original);

  MemberRecord record;
  ASSERT_TRUE(ReadRecord(file_, 1, &record).ok());
  EXPECT_EQ(MemberFileBytes({record}), MemberFileBytes({records[1]}));
  SetSecurityLevel(record, 10);
  ClearLapseBlock(record);
  // The read has left the position at 630, past record 1, so the write-back must step back 315
  // bytes first. Without that it would overwrite record 2.
  ASSERT_TRUE(WriteBack(file_, record).ok());

  Bytes expected = original;
  expected.replace(315, 315, MemberFileBytes({record}));
  EXPECT_EQ(testing_support::ReadFile(kMemberFileName), expected);

  // Visiting every record in order and writing each back unchanged leaves the file as it was,
  // the part-record at its end included.
  for (int16_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(ReadRecord(file_, i, &record).ok());
    EXPECT_EQ(MemberFileBytes({record}), expected.substr(static_cast<size_t>(i) * 315, 315));
    ASSERT_TRUE(WriteBack(file_, record).ok());
  }
  EXPECT_EQ(platform::Close(file_), 0);
  EXPECT_EQ(testing_support::ReadFile(kMemberFileName), expected);
}

TEST_F(MemberFileTest, FileShortenedAfterCountingFailsWith100) {
  std::vector<MemberRecord> records;
  OpenWith(ThreeRecordsAndATail(&records));
  int16_t count = 0;
  ASSERT_TRUE(CountRecords(file_, &count).ok());
  ASSERT_EQ(count, 3);

  // Another program cuts the file into the middle of the last record.
  std::filesystem::resize_file(kMemberFileName, 2 * 315 + 10);
  MemberRecord record;
  ASSERT_TRUE(ReadRecord(file_, 1, &record).ok());
  EXPECT_EQ(MemberFileBytes({record}), MemberFileBytes({records[1]}));
  base::Status status = ReadRecord(file_, 2, &record);
  EXPECT_EQ(status.ending, base::Ending::kRuntimeError);
  EXPECT_EQ(status.error, platform::kDiskReadError);
  EXPECT_EQ(status.where, input::kMemberRead);
}

TEST_F(MemberFileTest, EveryCutOfTheFileCountsAndReadsItsWholeRecords) {
  std::vector<MemberRecord> records;
  const Bytes whole = ThreeRecordsAndATail(&records);
  for (size_t length = 0; length <= 2 * 315 + 1; ++length) {
    SCOPED_TRACE(length);
    const Bytes cut = whole.substr(0, length);
    platform::File file;
    testing_support::WriteFile(kMemberFileName, cut);
    ASSERT_EQ(OpenMemberFile(disk, &file, &board_lock_), 0);
    int16_t count = -1;
    ASSERT_TRUE(CountRecords(file, &count).ok());
    EXPECT_EQ(count, static_cast<int16_t>(length / 315));
    MemberRecord record;
    for (int16_t i = 0; i < count; ++i) {
      ASSERT_TRUE(ReadRecord(file, i, &record).ok());
      ASSERT_TRUE(WriteBack(file, record).ok());
    }
    // The record after the last whole one cannot be read whole.
    EXPECT_EQ(ReadRecord(file, count, &record).error, platform::kDiskReadError);
    EXPECT_EQ(platform::Close(file), 0);
    EXPECT_EQ(testing_support::ReadFile(kMemberFileName), cut);
  }
}

enum class Step { kCount, kRead, kWriteBack };

// The expected error is the program's own number, not the errno injected. The same EIO becomes a
// general failure for the length, a read fault for a read and a write fault for a write. With
// short_by 315 the call moves none of the record's bytes yet reports no errno, and that must still
// end in an error.
struct FaultCase {
  const char* name;
  testing_support::Fault fault;
  Step step;
  uint16_t error;
  base::Where where;
};

TEST_F(MemberFileTest, SystemFailuresOfEachStepCarryTheirErrorAndPlace) {
  using testing_support::Call;
  // The write-back's positioning is the first seek after the read: its position query is answered
  // by the file and never reaches the system.
  const FaultCase cases[] = {
      {"length",
       {.call = Call::kSize, .nth = 1, .error = EIO},
       Step::kCount,
       platform::kGeneralFailure,
       input::kMemberCount},
      {"read positioning",
       {.call = Call::kSeek, .nth = 1, .error = EINVAL},
       Step::kRead,
       platform::kGeneralFailure,
       input::kMemberReadSeek},
      {"read",
       {.call = Call::kRead, .nth = 1, .error = EIO},
       Step::kRead,
       platform::kReadFault,
       input::kMemberRead},
      {"read of nothing",
       {.call = Call::kRead, .nth = 1, .short_by = 315},
       Step::kRead,
       platform::kDiskReadError,
       input::kMemberRead},
      {"write positioning",
       {.call = Call::kSeek, .nth = 1, .error = EINVAL},
       Step::kWriteBack,
       platform::kGeneralFailure,
       input::kMemberWriteSeek},
      {"write",
       {.call = Call::kWrite, .nth = 1, .error = EIO},
       Step::kWriteBack,
       platform::kWriteFault,
       input::kMemberWrite},
      {"write to a full disk",
       {.call = Call::kWrite, .nth = 1, .error = ENOSPC},
       Step::kWriteBack,
       platform::kDiskWriteError,
       input::kMemberWrite},
      {"write of nothing",
       {.call = Call::kWrite, .nth = 1, .short_by = 315},
       Step::kWriteBack,
       platform::kDiskWriteError,
       input::kMemberWrite},
  };
  std::vector<MemberRecord> records;
  const Bytes original = ThreeRecordsAndATail(&records);
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    platform::File file;
    testing_support::WriteFile(kMemberFileName, original);
    ASSERT_EQ(OpenMemberFile(disk, &file, &board_lock_), 0);
    MemberRecord record;
    if (c.step == Step::kWriteBack) {
      ASSERT_TRUE(ReadRecord(file, 1, &record).ok());
      SetSecurityLevel(record, 10);
    }
    testing_support::ArmFault(c.fault);
    int16_t count = 0;
    base::Status status = c.step == Step::kCount  ? CountRecords(file, &count)
                          : c.step == Step::kRead ? ReadRecord(file, 1, &record)
                                                  : WriteBack(file, record);
    testing_support::DisarmFaults();
    EXPECT_EQ(status.ending, base::Ending::kRuntimeError);
    EXPECT_EQ(status.error, c.error);
    EXPECT_EQ(status.where, c.where);
    EXPECT_EQ(platform::Close(file), 0);
    EXPECT_EQ(testing_support::ReadFile(kMemberFileName), original);
  }
}

TEST_F(MemberFileTest, PartialTransfersAreCarriedOn) {
  std::vector<MemberRecord> records;
  OpenWith(ThreeRecordsAndATail(&records));
  MemberRecord record;
  // The first read delivers 115 of the 315 bytes, and the other 200 must be fetched by a further
  // call. A short transfer is an error only when no more bytes come, as in the read of nothing
  // above.
  testing_support::ArmFault({.call = testing_support::Call::kRead, .nth = 1, .short_by = 200});
  ASSERT_TRUE(ReadRecord(file_, 2, &record).ok());
  EXPECT_EQ(MemberFileBytes({record}), MemberFileBytes({records[2]}));

  SetSecurityLevel(record, 10);
  // Likewise 215 bytes go out first and the last 100 must follow them. The file's bytes 630 to 944
  // are then compared, since a good status alone would not show that the rest landed in its place.
  testing_support::ArmFault({.call = testing_support::Call::kWrite, .nth = 1, .short_by = 100});
  ASSERT_TRUE(WriteBack(file_, record).ok());
  EXPECT_EQ(testing_support::ReadFile(kMemberFileName).substr(2 * 315, 315),
            MemberFileBytes({record}));
}

}  // namespace
}  // namespace input
