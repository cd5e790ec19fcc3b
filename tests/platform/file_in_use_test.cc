// SPDX-License-Identifier: MIT
// A file this program has open is never emptied by a create, whatever name or link reaches it:
// the files are compared by identity, not by name. And the lock on an open file holds whatever
// other name of it the program opens and closes; a preview's disk takes the lock asked of it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/board_lock.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "support/board.h"

namespace platform {
namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

TEST(FileInUse, CreateRefusesEveryNameOfAnOpenFileAndOnlyWhileItIsOpen) {
  platform::RealDisk disk;
  testing_support::TempBoard board;
  std::filesystem::create_directory("news");
  WriteFile("news/report.clr", "the report");
  std::filesystem::create_symlink("report.clr", "news/soft.clr");
  ASSERT_EQ(link("news/report.clr", "hard.clr"), 0);
  WriteFile("news/other.clr", "another file");

  File open;
  ASSERT_EQ(OpenExisting(disk, "NEWS\\REPORT.CLR", Access::kReadWrite, &open), 0);
  const char* same_file[] = {"news\\report.clr",       "NEWS/Report.CLR",
                             ".\\news\\.\\report.clr", "news\\..\\NEWS\\report.clr",
                             "news\\soft.clr",         "hard.clr"};
  for (const char* name : same_file) {
    SCOPED_TRACE(name);
    File created;
    EXPECT_EQ(CreateText(disk, name, &created), kAccessDenied);
  }
  EXPECT_EQ(ReadFile("news/report.clr"), "the report");
  {
    File created;
    EXPECT_EQ(CreateText(disk, "news\\other.clr", &created), 0) << "another file is no file in use";
  }

  ASSERT_EQ(Close(open), 0);
  File created;
  EXPECT_EQ(CreateText(disk, "hard.clr", &created), 0) << "a closed file may be replaced";
  EXPECT_EQ(Close(created), 0);
  EXPECT_EQ(ReadFile("news/report.clr"), "");
}

// True when another process could take a record lock of `type` (F_WRLCK, F_RDLCK) on `path` now.
bool AnotherProcessCouldLock(const char* path, short type = F_WRLCK) {
  const pid_t child = fork();
  if (child == 0) {
    const int fd = open(path, type == F_WRLCK ? O_RDWR : O_RDONLY);
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    _exit(fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// True when another process could flock(2) the directory `dir` now, shared or (`exclusive`) not.
bool AnotherProcessCouldLockDirectory(const char* dir, bool exclusive) {
  const pid_t child = fork();
  if (child == 0) {
    const int fd = open(dir, O_RDONLY | O_DIRECTORY);
    _exit(fd >= 0 && flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A preview's disk locks the member file and its board as it is asked to, as the run's does: a
// shared lock lets other readers in, an exclusive one keeps everyone out. Nothing is written
// either way, so the preview's caller asks for the shared one; the disk never chooses.
TEST(FileInUse, APreviewDiskTakesTheLockOfTheKindItIsAskedFor) {
  testing_support::TempBoard board;
  WriteFile("members.dat", "members");
  for (const Lock kind : {Lock::kShared, Lock::kExclusive}) {
    const bool exclusive = kind == Lock::kExclusive;
    SCOPED_TRACE(exclusive ? "exclusive" : "shared");
    PreviewDisk preview;
    File members;
    ASSERT_EQ(OpenExisting(preview, "MEMBERS.DAT", Access::kReadWrite, &members), 0);
    int64_t holder = 0;
    ASSERT_EQ(LockWhole(members, kind, &holder), 0);
    BoardLock board_lock;
    ASSERT_EQ(preview.LockBoard("MEMBERS.DAT", kind, &holder, &board_lock), 0);
    EXPECT_EQ(AnotherProcessCouldLock("members.dat", F_RDLCK), !exclusive) << "another reader";
    EXPECT_FALSE(AnotherProcessCouldLock("members.dat", F_WRLCK)) << "a writer";
    EXPECT_EQ(AnotherProcessCouldLockDirectory(".", false), !exclusive) << "another reader";
    EXPECT_FALSE(AnotherProcessCouldLockDirectory(".", true)) << "a writer";
    ASSERT_EQ(Close(members), 0);
  }
  EXPECT_EQ(ReadFile("members.dat"), "members");
}

// A lock is the process's, and the system drops it when any descriptor of the file is closed:
// the refused creates and inputs that reach the locked file by other names must not drop it.
TEST(FileInUse, ALockHoldsWhenAnotherNameOfItsFileIsOpenedAndClosed) {
  testing_support::TempBoard board;
  WriteFile("members.dat", "members");
  ASSERT_EQ(link("members.dat", "hard.clr"), 0);
  ASSERT_EQ(link("members.dat", "hard.cfg"), 0);
  RealDisk disk;
  File members;
  ASSERT_EQ(OpenExisting(disk, "members.dat", Access::kReadWrite, &members), 0);
  int64_t holder = 0;
  ASSERT_EQ(LockWhole(members, Lock::kExclusive, &holder), 0);
  ASSERT_FALSE(AnotherProcessCouldLock("members.dat"));
  {
    File notice;
    EXPECT_EQ(CreateText(disk, "hard.clr", &notice), kAccessDenied);
    File settings;
    ASSERT_EQ(OpenRegular(disk, "hard.cfg", Access::kRead, &settings), 0);
    EXPECT_EQ(Close(settings), 0);
  }
  EXPECT_FALSE(AnotherProcessCouldLock("members.dat")) << "the lock holds";
  EXPECT_EQ(ReadFile("members.dat"), "members");
  ASSERT_EQ(Close(members), 0);
  EXPECT_TRUE(AnotherProcessCouldLock("members.dat")) << "closing the file let it go";
}

}  // namespace
}  // namespace platform
