// SPDX-License-Identifier: MIT
// The file services as DOS would give them on a POSIX disk: names matched without regard to case,
// both separators, the DOS error of each refusal, and text output through its buffer. Faults are
// made for real where the machine can make them, through the fault seam where it cannot.
#include "platform/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "support/board.h"
#include "support/faulty_syscalls.h"

namespace platform {
namespace {

using testing_support::Bytes;
using testing_support::FileExists;
using testing_support::ListDir;
using testing_support::ReadFile;
using testing_support::WriteFile;

// A read error ends the loop just as end of file does, so a failure shows as content shorter than
// the caller expects. Text under 64 bytes normally takes two calls: one brings the bytes, the next
// brings none and stops the loop.
Bytes ReadAll(File& file) {
  Bytes all;
  char chunk[64];
  uint32_t got = 0;
  while (ReadSome(file, chunk, sizeof chunk, &got) == 0 && got > 0) all.append(chunk, got);
  return all;
}

// A board with a member file in lower case, a read-only file, a plain file and a directory.
class FileTest : public ::testing::Test {
 protected:
  platform::RealDisk disk;  // the test's files are made on it
  void SetUp() override {
    WriteFile("lkusers.dat", "members");
    WriteFile("readonly.dat", "keep");
    // The mode is changed after the content is written, since an ordinary user could not open the
    // file for writing once its write bits are gone.
    ASSERT_EQ(chmod("readonly.dat", 0444), 0);
    WriteFile("plain.txt", "plain");
    std::filesystem::create_directory("sub");
    WriteFile("sub/x.clr", "in sub");
  }

  // This runs even when a test stops at a failed ASSERT. ArmFault names no disk or file, so a
  // fault left armed could strike a later test, and a closing failure still pending is taken off
  // the disk here.
  void TearDown() override {
    testing_support::DisarmFaults();
    TakeClosingFailure(disk);
  }

  // Built before SetUp runs, so the relative names used there land in the board's directory. Tests
  // that need an absolute name start from its path.
  testing_support::TempBoard board_;
};

// One row of an open table. The content is compared when the expected error is 0; rows that expect
// a refusal carry an empty string that is not looked at.
struct OpenCase {
  const char* name;
  Access access;
  uint16_t error;
  const char* content;  // what the opened file holds
};

TEST_F(FileTest, OpenExistingFindsNamesOrRefusesThem) {
  const OpenCase cases[] = {
      {"LKUSERS.DAT", Access::kReadWrite, 0, "members"},
      {"LkUsers.Dat", Access::kRead, 0, "members"},
      {"SUB\\X.CLR", Access::kRead, 0, "in sub"},
      {"sub/x.clr", Access::kRead, 0, "in sub"},
      {"Sub/X.clr", Access::kReadWrite, 0, "in sub"},
      {"READONLY.DAT", Access::kRead, 0, "keep"},
      {"MISSING.DAT", Access::kRead, kFileNotFound, ""},
      {"SUB\\MISSING.CLR", Access::kRead, kFileNotFound, ""},
      {"NODIR\\X.CLR", Access::kRead, kPathNotFound, ""},
      // There are no drive letters: "C:" is a missing directory of the current one.
      {"C:\\BOARD\\X", Access::kRead, kPathNotFound, ""},
      {"PLAIN.TXT\\X", Access::kRead, kPathNotFound, ""},
      {"SUB", Access::kRead, kAccessDenied, ""},
      {"SUB", Access::kReadWrite, kAccessDenied, ""},
      // Refused by the owner's write bit, so also when the run is root's.
      {"READONLY.DAT", Access::kReadWrite, kAccessDenied, ""},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.access == Access::kRead ? " read" : " read-write"));
    File file;
    EXPECT_EQ(OpenExisting(disk, c.name, c.access, &file), c.error);
    if (c.error == 0) {
      EXPECT_EQ(ReadAll(file), c.content);
    } else {
      // A refused open must leave the descriptor negative, so that the File does not pass for an
      // open one.
      EXPECT_LT(file.fd, 0);
    }
  }
}

TEST_F(FileTest, LeadingSeparatorStartsAtTheRoot) {
  // The name is absolute and its last two parts differ in case from what is on disk. With a board
  // at /tmp/b, the two forms tried are /tmp/b/SUB/X.CLR and \tmp\b\SUB\X.CLR, the leading
  // separator being turned round too.
  const std::string slashes = board_.path + "/SUB/X.CLR";
  std::string backslashes = slashes;
  std::replace(backslashes.begin(), backslashes.end(), '/', '\\');
  for (const std::string& dos_name : {backslashes, slashes}) {
    SCOPED_TRACE(dos_name);
    File file;
    ASSERT_EQ(OpenExisting(disk, dos_name, Access::kRead, &file), 0);
    EXPECT_EQ(ReadAll(file), "in sub");
  }
}

// Every letter of the alphabet folds, in names of few letters (tried spelling by spelling) and of
// many (matched against the listing), for opens and for creates.
TEST_F(FileTest, EveryLetterMatchesItsOtherCase) {
  // The two long names have at least 26 letters, so at least 2^26 spellings, about 67 million,
  // which is why they are matched against the listing. "z.zz" has three letters and so just eight
  // spellings. One long name is stored in lower case and the other in upper case, so folding is
  // checked in both directions.
  WriteFile("abcdefghijklmnopqrstuvwxyz", "lower");
  WriteFile("ABCDEFGHIJKLMNOPQRSTUVWXYZ.TXT", "upper");
  WriteFile("z.zz", "few letters");
  const OpenCase cases[] = {
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", Access::kRead, 0, "lower"},
      {"abcdefghijklmnopqrstuvwxyz.txt", Access::kRead, 0, "upper"},
      {"Z.ZZ", Access::kRead, 0, "few letters"},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    File file;
    ASSERT_EQ(OpenExisting(disk, c.name, c.access, &file), c.error);
    EXPECT_EQ(ReadAll(file), c.content);
  }
  // Taken after the three files are made. A create that missed its match would add a second
  // spelling, and the listing would then differ even though the create itself returned 0.
  const std::vector<std::string> before = ListDir();
  for (const char* name : {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "Z.Zz"}) {
    SCOPED_TRACE(name);
    File file;
    ASSERT_EQ(CreateText(disk, name, &file), 0);
    EXPECT_EQ(Close(file), 0);
  }
  EXPECT_EQ(ListDir(), before) << "each create replaced the file there";
  EXPECT_EQ(ReadFile("abcdefghijklmnopqrstuvwxyz"), "");
  EXPECT_EQ(ReadFile("z.zz"), "");
}

struct CreateCase {
  const char* name;
  uint16_t error;
};

TEST_F(FileTest, CreateTextRefusesWhatDosWould) {
  const CreateCase cases[] = {
      {"NODIR\\REPORT.CLR", kPathNotFound},     {"C:\\BOARD\\REPORT.CLR", kPathNotFound},
      {"PLAIN.TXT\\REPORT.CLR", kPathNotFound}, {"SUB", kAccessDenied},
      {"READONLY.DAT", kAccessDenied},          {"ReadOnly.Dat", kAccessDenied},
  };
  // The listing and the content check below catch a create that returns the right error but has
  // already made or emptied something.
  const std::vector<std::string> before = ListDir();
  for (const CreateCase& c : cases) {
    SCOPED_TRACE(c.name);
    File file;
    EXPECT_EQ(CreateText(disk, c.name, &file), c.error);
  }
  // Nothing was created, and the read-only file was not emptied.
  EXPECT_EQ(ListDir(), before);
  EXPECT_EQ(ReadFile("readonly.dat"), "keep");
}

TEST_F(FileTest, CreateTextReplacesAFileWhoseNameDiffersOnlyInCase) {
  // The old text is longer on purpose. If the create did not empty the file, writing "new" over
  // the first three bytes would leave "newold report, longer than the new one".
  WriteFile("subslog.clr", "an old report, longer than the new one");
  WriteFile("sub/12.bbs", "an old notice");
  const std::vector<std::string> before = ListDir();
  const std::vector<std::string> before_sub = ListDir("sub");
  File report;
  ASSERT_EQ(CreateText(disk, "SUBSLOG.CLR", &report), 0);
  EXPECT_EQ(Append(report, "new"), 0);
  EXPECT_EQ(Close(report), 0);
  File notice;
  // Nothing is appended to this one, so the empty file expected below shows that the create alone
  // discards the old text.
  ASSERT_EQ(CreateText(disk, "SUB/12.BBS", &notice), 0);
  EXPECT_EQ(Close(notice), 0);

  EXPECT_EQ(ListDir(), before);
  EXPECT_EQ(ListDir("sub"), before_sub);
  EXPECT_EQ(ReadFile("subslog.clr"), "new");
  EXPECT_EQ(ReadFile("sub/12.bbs"), "");
}

TEST_F(FileTest, CreateTextMakesANewFileUnderTheNameGiven) {
  File file;
  ASSERT_EQ(CreateText(disk, "SUB\\12.CLR", &file), 0);
  EXPECT_EQ(Append(file, "\x1B[1;33mHello\r\n"), 0);
  EXPECT_EQ(Close(file), 0);
  // The two parts of the name are treated differently: SUB is matched to the existing "sub", while
  // the new file keeps the upper-case extension it was asked for.
  EXPECT_EQ(ReadFile("sub/12.CLR"), "\x1B[1;33mHello\r\n");
}

TEST_F(FileTest, CreateNewNeverReplacesAFile) {
  WriteFile("sub/members.dat", "old");
  // The link's target does not exist, so a check that followed the link would find no file and
  // might create "nowhere". The name itself is taken, and that must be enough to refuse.
  ASSERT_EQ(symlink("nowhere", "dangling.dat"), 0);
  const CreateCase cases[] = {
      {"LKUSERS.DAT", kFileExists},
      {"lkusers.dat", kFileExists},
      {"Sub/Members.Dat", kFileExists},
      {"READONLY.DAT", kFileExists},
      {"SUB", kFileExists},
      {"dangling.dat", kFileExists},
      {"NODIR\\NEW.DAT", kPathNotFound},
  };
  const std::vector<std::string> before = ListDir();
  for (const CreateCase& c : cases) {
    SCOPED_TRACE(c.name);
    File file;
    EXPECT_EQ(CreateNew(disk, c.name, &file), c.error);
  }
  EXPECT_EQ(ListDir(), before);
  EXPECT_EQ(ReadFile("lkusers.dat"), "members");
  EXPECT_EQ(ReadFile("sub/members.dat"), "old");

  File file;
  ASSERT_EQ(CreateNew(disk, "SUB\\NEW.DAT", &file), 0);
  // The length is passed because the first byte is zero: taken as a C string, this data would be
  // empty. The comparison below builds its Bytes with a length for the same reason.
  EXPECT_EQ(WriteBytes(file, "\0\1", 2), 0);
  EXPECT_EQ(Close(file), 0);
  EXPECT_EQ(ReadFile("sub/NEW.DAT"), Bytes("\0\1", 2));
}

// Lowers the open-file limit so that no descriptor is free, and puts it back.
struct NoFreeDescriptor {
  // POSIX open returns the lowest free descriptor, and the soft limit is one above the highest
  // number allowed. If the probe gets 5, then 0 to 4 are in use, and a limit of 5 leaves no number
  // to hand out. The hard limit is kept, so the destructor can raise the soft one again.
  NoFreeDescriptor() {
    getrlimit(RLIMIT_NOFILE, &saved);
    int lowest_free = open("/dev/null", O_RDONLY);
    close(lowest_free);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowest_free);
    lowered = setrlimit(RLIMIT_NOFILE, &tight) == 0;
  }
  ~NoFreeDescriptor() { setrlimit(RLIMIT_NOFILE, &saved); }

  rlimit saved{};
  // Holds the outcome for the test to assert, because a fatal gtest assertion cannot be used in a
  // constructor.
  bool lowered = false;
};

TEST_F(FileTest, NoFreeHandleGives4) {
  File opened;
  File created;
  File replaced;
  uint16_t open_error = 0;
  uint16_t create_error = 0;
  uint16_t replace_error = 0;
  {
    // The limit lasts to the end of this block, also when the ASSERT below returns early. The
    // results are kept in variables and checked afterwards, because reading files back needs a
    // free descriptor.
    NoFreeDescriptor limit;
    ASSERT_TRUE(limit.lowered);
    open_error = OpenExisting(disk, "LKUSERS.DAT", Access::kReadWrite, &opened);
    create_error = CreateText(disk, "NEW.CLR", &created);
    replace_error = CreateText(disk, "plain.txt", &replaced);
  }
  EXPECT_EQ(open_error, kTooManyOpenFiles);
  EXPECT_EQ(create_error, kTooManyOpenFiles);
  EXPECT_EQ(replace_error, kTooManyOpenFiles);
  EXPECT_FALSE(FileExists("NEW.CLR"));
  // The refused replacement must not have emptied the file: running out of descriptors has to cost
  // the caller nothing on disk.
  EXPECT_EQ(ReadFile("plain.txt"), "plain");
}

TEST_F(FileTest, FullDiskGives101WhenTheBufferGoesOut) {
  const std::string line(100, '=');

  // Enough text to fill the buffer: the write that sends it out reports the failure.
  testing_support::ArmFault({.call = testing_support::Call::kWrite,
                             .error = ENOSPC,
                             .role = testing_support::Role::kReport});
  File report;
  ASSERT_EQ(CreateText(disk, "report.clr", &report), 0);
  uint16_t error = 0;
  size_t written = 0;
  // The loop stops at the first error, or once more bytes than the buffer holds have been
  // accepted. By then the buffer must have gone out at least once, so a missing error fails the
  // check below and cannot loop forever.
  while (error == 0 && written <= File::kTextBufferSize) {
    error = Append(report, line);
    written += line.size();
  }
  EXPECT_EQ(error, kDiskWriteError);
  // Append has already reported the failure, so the close must not report it a second time.
  EXPECT_EQ(Close(report), 0);

  // A short text stays in the buffer until the close.
  testing_support::ArmFault({.call = testing_support::Call::kWrite,
                             .error = ENOSPC,
                             .role = testing_support::Role::kNotice});
  File notice;
  ASSERT_EQ(CreateText(disk, "12.CLR", &notice), 0);
  EXPECT_EQ(Append(notice, line), 0);
  EXPECT_EQ(Close(notice), kDiskWriteError);
}

TEST_F(FileTest, PiecesOfOneTextGoOutTogetherAfterTheLast) {
  // The first two pieces fill the buffer; the line goes out whole, its line end included, in the
  // one write that the last piece makes.
  const std::string first(File::kTextBufferSize - 10, 'a');
  const std::string second(20, 'b');
  File report;
  ASSERT_EQ(CreateText(disk, "REPORT.CLR", &report), 0);
  ASSERT_EQ(Append(report, {first, second, "\r\n"}), 0);
  EXPECT_EQ(ReadFile("REPORT.CLR"), first + second + "\r\n");
  ASSERT_EQ(Append(report, {"short", "\r\n"}), 0);
  // The seven bytes of "short" and its line end fit in the buffer, so the file on disk stays as it
  // was until the close.
  EXPECT_EQ(ReadFile("REPORT.CLR"), first + second + "\r\n");
  ASSERT_EQ(Close(report), 0);
  EXPECT_EQ(ReadFile("REPORT.CLR"), first + second + "\r\nshort\r\n");
}

TEST_F(FileTest, AFileLeftOpenKeepsEveryByteWritten) {
  Bytes expected;
  {
    // Neither file is closed by the test: leaving the block destroys them, and that must send out
    // what is still buffered. The small one has its whole text waiting at that point.
    File big;
    File small;
    ASSERT_EQ(CreateText(disk, "BIG.CLR", &big), 0);
    ASSERT_EQ(CreateText(disk, "SMALL.BBS", &small), 0);
    for (int i = 0; i < 100; ++i) {
      std::string line = "line " + std::to_string(i) + std::string(60, '.') + "\r\n";
      ASSERT_EQ(Append(big, line), 0);
      expected += line;
    }
    ASSERT_EQ(Append(small, "short"), 0);
  }
  // Guards the test itself. The lines are 68 bytes for numbers below 10 and 69 above, 6890 in
  // total; with a larger buffer, the big file would no longer cover text sent out in several
  // parts.
  ASSERT_GT(expected.size(), File::kTextBufferSize);
  EXPECT_EQ(ReadFile("BIG.CLR"), expected);
  EXPECT_EQ(ReadFile("SMALL.BBS"), "short");
}

TEST_F(FileTest, ClosingFailureWaitsForTheNextTestAndStopsTextWrites) {
  testing_support::ArmFault({.call = testing_support::Call::kWrite,
                             .error = ENOSPC,
                             .role = testing_support::Role::kNotice});
  File notice;
  ASSERT_EQ(CreateText(disk, "12.BBS", &notice), 0);
  ASSERT_EQ(Append(notice, "Your access has been lowered.\r\n"), 0);
  // Returns no error. The failure of the buffered write is kept on the disk object until
  // TakeClosingFailure hands it over, and the File is closed regardless.
  CloseTestedLater(notice);
  EXPECT_LT(notice.fd, 0);
  EXPECT_TRUE(ClosingFailurePending(disk));

  // Meanwhile other file operations go on, but text is not written.
  File next;
  ASSERT_EQ(CreateText(disk, "13.CLR", &next), 0);
  // The append reports success yet drops its text: at the end the file holds "written" without
  // "skipped". A caller learns of the trouble from the pending failure, not from this result.
  EXPECT_EQ(Append(next, "skipped"), 0);
  EXPECT_TRUE(ClosingFailurePending(disk));

  EXPECT_EQ(TakeClosingFailure(disk).error, kDiskWriteError);
  EXPECT_FALSE(ClosingFailurePending(disk));
  // Taking the failure also clears it, so a second take gives 0 and text is written again from
  // here on.
  EXPECT_EQ(TakeClosingFailure(disk).error, 0);
  EXPECT_EQ(Append(next, "written"), 0);
  EXPECT_EQ(Close(next), 0);
  EXPECT_EQ(ReadFile("13.CLR"), "written");
}

TEST_F(FileTest, CloseTestedLaterOfAGoodFileLeavesNothingPending) {
  File file;
  ASSERT_EQ(CreateText(disk, "14.CLR", &file), 0);
  ASSERT_EQ(Append(file, "complete"), 0);
  CloseTestedLater(file);
  EXPECT_FALSE(ClosingFailurePending(disk));
  EXPECT_EQ(TakeClosingFailure(disk).error, 0);
  // The text is on disk straight after CloseTestedLater: what is put off is the report of a
  // failure, not the write.
  EXPECT_EQ(ReadFile("14.CLR"), "complete");
}

enum class Operation { kReadBytes, kReadSome, kWriteBytes, kTextClose, kCreate, kOpenForWriting };

struct SeamCase {
  const char* name;
  testing_support::Fault fault;
  Operation operation;
  uint16_t error;
};

// Runs one operation from its own open or create and returns the DOS error of the first step that
// fails. The disk is new for each call, so no closing failure carries over between cases, and it
// is declared before the file so that it outlives it.
uint16_t Perform(Operation operation) {
  RealDisk disk;
  File file;
  // The size matches the "short write" case, where a write of 315 bytes falls short by 315 and so
  // moves nothing. Likewise the 7 bytes read below are the whole of "members", and a read short by
  // 7 brings none.
  char data[315] = {};
  uint32_t got = 0;
  switch (operation) {
    case Operation::kReadBytes:
      if (uint16_t err = OpenExisting(disk, "LKUSERS.DAT", Access::kRead, &file); err != 0)
        return err;
      return ReadBytes(file, data, 7);
    case Operation::kReadSome:
      if (uint16_t err = OpenExisting(disk, "LKUSERS.DAT", Access::kRead, &file); err != 0)
        return err;
      return ReadSome(file, data, sizeof data, &got);
    case Operation::kWriteBytes:
      if (uint16_t err = OpenExisting(disk, "LKUSERS.DAT", Access::kReadWrite, &file); err != 0) {
        return err;
      }
      return WriteBytes(file, data, sizeof data);
    case Operation::kTextClose:
      if (uint16_t err = CreateText(disk, "REPORT.CLR", &file); err != 0) return err;
      if (uint16_t err = Append(file, "footer\r\n"); err != 0) return err;
      return Close(file);
    case Operation::kCreate:
      return CreateText(disk, "REPORT.CLR", &file);
    case Operation::kOpenForWriting:
      return OpenExisting(disk, "LKUSERS.DAT", Access::kReadWrite, &file);
  }
  return 0;
}

TEST_F(FileTest, FaultsTheMachineCannotMakeGiveTheirDosErrors) {
  using testing_support::Call;
  // The same system error gives different DOS errors depending on the call that met it. ENOSPC is
  // a disk write error on a write but file not found on a create; EIO is a read fault on a read
  // and a write fault on a write or close.
  const SeamCase cases[] = {
      {"read fault",
       {.call = Call::kRead, .nth = 1, .error = EIO},
       Operation::kReadBytes,
       kReadFault},
      {"read fault, some bytes",
       {.call = Call::kRead, .nth = 1, .error = EIO},
       Operation::kReadSome,
       kReadFault},
      {"short read",
       {.call = Call::kRead, .nth = 1, .short_by = 7},
       Operation::kReadBytes,
       kDiskReadError},
      {"write fault",
       {.call = Call::kWrite, .nth = 1, .error = EIO},
       Operation::kWriteBytes,
       kWriteFault},
      {"write fault at closing",
       {.call = Call::kWrite, .nth = 1, .error = EIO},
       Operation::kTextClose,
       kWriteFault},
      {"disk full",
       {.call = Call::kWrite, .nth = 1, .error = ENOSPC},
       Operation::kWriteBytes,
       kDiskWriteError},
      {"short write",
       {.call = Call::kWrite, .nth = 1, .short_by = 315},
       Operation::kWriteBytes,
       kDiskWriteError},
      {"write-protected disk",
       {.call = Call::kCreate, .nth = 1, .error = EROFS},
       Operation::kCreate,
       kWriteProtected},
      {"write-protected disk, existing file",
       {.call = Call::kOpen, .nth = 1, .error = EROFS},
       Operation::kOpenForWriting,
       kWriteProtected},
      {"no room for a directory entry",
       {.call = Call::kCreate, .nth = 1, .error = ENOSPC},
       Operation::kCreate,
       kFileNotFound},
      {"close fault",
       {.call = Call::kClose, .nth = 1, .error = EIO},
       Operation::kTextClose,
       kWriteFault},
  };
  for (const SeamCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::ArmFault(c.fault);
    EXPECT_EQ(Perform(c.operation), c.error);
    testing_support::DisarmFaults();
  }
  // Three of the cases write to this file, and none of them may have changed a byte of it.
  EXPECT_EQ(ReadFile("lkusers.dat"), "members");
}

TEST_F(FileTest, PartialTransfersAreCarriedOn) {
  // The first write moves 4 of the 7 bytes and WriteBytes must send the other 3 itself. Below, the
  // first read brings 2 and ReadBytes must fetch the remaining 5. A transfer that moves nothing is
  // an error instead, as the fault table shows.
  testing_support::ArmFault({.call = testing_support::Call::kWrite, .nth = 1, .short_by = 3});
  File file;
  ASSERT_EQ(OpenExisting(disk, "LKUSERS.DAT", Access::kReadWrite, &file), 0);
  ASSERT_EQ(WriteBytes(file, "MEMBERS", 7), 0);

  testing_support::ArmFault({.call = testing_support::Call::kRead, .nth = 1, .short_by = 5});
  char data[7] = {};
  // The write left the position at 7, the end of the file, so reading from there would bring
  // nothing.
  ASSERT_EQ(Seek(file, 0), 0);
  ASSERT_EQ(ReadBytes(file, data, 7), 0);
  EXPECT_EQ(std::string(data, 7), "MEMBERS");
}

TEST_F(FileTest, LengthLeavesThePositionAlone) {
  File file;
  ASSERT_EQ(OpenExisting(disk, "LKUSERS.DAT", Access::kReadWrite, &file), 0);
  ASSERT_EQ(Seek(file, 3), 0);
  uint64_t length = 0;
  ASSERT_EQ(Length(file, &length), 0);
  EXPECT_EQ(length, 7u);
  uint32_t position = 0;
  ASSERT_EQ(Tell(file, &position), 0);
  EXPECT_EQ(position, 3u);
  // Reading on from position 3 of "members" gives "bers", which shows that the real position
  // stayed put and not just the number that Tell returns.
  char rest[4] = {};
  ASSERT_EQ(ReadBytes(file, rest, 4), 0);
  EXPECT_EQ(std::string(rest, 4), "bers");
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// A preview's disk: what a run's create would refuse is refused alike, and nothing is made,
// emptied or written; a name it made stays in use while that file is open, as a run's would.
TEST_F(FileTest, APreviewDiskAsksWhatARunsCreateAsksAndMakesNothing) {
  PreviewDisk unwritten;
  {
    File made;
    ASSERT_EQ(CreateText(unwritten, "NEW.TXT", &made), 0);
    // Twice the buffer size, so on a real disk this append would have to write. The preview must
    // accept it and still leave no file behind.
    EXPECT_EQ(Append(made, std::string(2 * File::kTextBufferSize, 'x')), 0);
    File again;
    EXPECT_EQ(CreateText(unwritten, "new.txt", &again), kAccessDenied) << "the file it made";
    EXPECT_EQ(Close(made), 0);
    File after;
    EXPECT_EQ(CreateText(unwritten, "new.txt", &after), 0) << "once closed, made again";
  }
  EXPECT_FALSE(testing_support::FileExists("NEW.TXT")) << "nothing is made";
  File old;
  ASSERT_EQ(CreateText(unwritten, "plain.txt", &old), 0);
  EXPECT_EQ(Close(old), 0);
  EXPECT_EQ(testing_support::ReadFile("plain.txt"), "plain") << "nothing is emptied";
  File refused;
  EXPECT_EQ(CreateText(unwritten, "readonly.dat", &refused), kAccessDenied);
  // Searching backwards from index 0 can match only at the start, so this tests for a prefix. The
  // owner's name depends on the machine and is left out of the comparison.
  EXPECT_EQ(refused.refusal.rfind("is read-only (mode r--r--r--, owner ", 0), 0u)
      << refused.refusal;
  File members;
  ASSERT_EQ(OpenExisting(unwritten, "LKUSERS.DAT", Access::kReadWrite, &members), 0);
  EXPECT_EQ(WriteBytes(members, "XXXXXXX", 7), 0);
  EXPECT_EQ(Close(members), 0);
  EXPECT_EQ(testing_support::ReadFile("lkusers.dat"), "members") << "nothing is written";
  EXPECT_EQ(CreateText(unwritten, "NOSUCH\\1.CLR", &refused), kPathNotFound);
  ClosingFailure failed;
  EXPECT_EQ(Sync(unwritten, &failed), 0);
}

// What a preview's disk would have made or has open is found by any spelling that reaches it: a
// way round through its directory, another case, a hard link to an existing file.
TEST_F(FileTest, APreviewDiskKnowsWhatItWouldHoldByAnySpelling) {
  std::filesystem::create_directory("NEWS");
  testing_support::WriteFile("NEWS/OLD.CLR", "last night");
  // The second name leads to the same file as OLD.CLR, so comparing names could not show that it
  // is in use; the file's identity has to be compared.
  ASSERT_EQ(link("NEWS/OLD.CLR", "NEWS/LINKED.CLR"), 0);
  PreviewDisk preview;
  File report;
  // This file is never made on disk, so it has no identity there to look up. The preview must
  // recognise it by the directory the path leads to and the name in it, without regard to case.
  ASSERT_EQ(CreateText(preview, "NEWS\\..\\NEWS\\2.CLR", &report), 0);
  File old;
  ASSERT_EQ(CreateText(preview, "news\\old.clr", &old), 0);
  struct Case {
    const char* name;
    uint16_t error;
  };
  // The last row is the control: a free name in the same directory is still granted, so the
  // refusals come from the files in use and not from the directory.
  const Case cases[] = {
      {"NEWS\\2.CLR", kAccessDenied},
      {"news\\2.clr", kAccessDenied},
      {".\\NEWS\\2.CLR", kAccessDenied},
      {"NEWS\\LINKED.CLR", kAccessDenied},
      {"NEWS\\3.CLR", 0},
  };
  for (const Case& c : cases) {
    File notice;
    EXPECT_EQ(CreateText(preview, c.name, &notice), c.error) << c.name;
  }
  EXPECT_EQ(Close(report), 0);
  File notice;
  EXPECT_EQ(CreateText(preview, "NEWS\\2.CLR", &notice), 0) << "closed, it is in use no longer";
  EXPECT_FALSE(testing_support::FileExists("NEWS/2.CLR"));
}

}  // namespace
}  // namespace platform
