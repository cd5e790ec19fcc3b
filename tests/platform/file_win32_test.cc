// SPDX-License-Identifier: MIT
// The file services on Windows: names as Windows takes them, read-only as the file attribute, and
// the DOS error of each refusal.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/dos_error.h"
#include "platform/file.h"

namespace platform {
namespace {

void Put(Disk& disk, const char* name, const std::string& bytes) {
  File file;
  ASSERT_EQ(CreateNew(disk, name, &file), 0) << name;
  ASSERT_EQ(WriteBytes(file, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
  ASSERT_EQ(Close(file), 0);
}

std::string Take(Disk& disk, const char* name) {
  File file;
  if (OpenExisting(disk, name, Access::kRead, &file) != 0) return "(none)";
  std::string all;
  char chunk[64];
  uint32_t got = 0;
  while (ReadSome(file, chunk, sizeof chunk, &got) == 0 && got > 0) all.append(chunk, got);
  Close(file);
  return all;
}

// A fresh directory as the working directory, with a member file, a read-only file, a
// subdirectory and a file in it.
class WindowsFileTest : public ::testing::Test {
 protected:
  platform::RealDisk disk;  // the test's files are made on it
  void SetUp() override {
    char temp[MAX_PATH];
    ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
    GetCurrentDirectoryA(MAX_PATH, previous_);
    dir_ = std::string(temp) + "lapsekeeper-" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryA(dir_.c_str(), nullptr));
    ASSERT_TRUE(SetCurrentDirectoryA(dir_.c_str()));
    Put(disk, "LKUSERS.DAT", "members");
    Put(disk, "READONLY.DAT", "keep");
    ASSERT_TRUE(SetFileAttributesA("READONLY.DAT", FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(CreateDirectoryA("SUB", nullptr));
    Put(disk, "SUB\\X.CLR", "in sub");
  }

  void TearDown() override {
    TakeClosingFailure(disk);
    SetFileAttributesA("READONLY.DAT", FILE_ATTRIBUTE_NORMAL);
    for (const char* name :
         {"LKUSERS.DAT", "READONLY.DAT", "SUB\\X.CLR", "NEW.CLR", "SUB\\N.BBS"}) {
      DeleteFileA(name);
    }
    RemoveDirectoryA("SUB");
    SetCurrentDirectoryA(previous_);
    RemoveDirectoryA(dir_.c_str());
  }

  char previous_[MAX_PATH] = {};
  std::string dir_;
};

TEST_F(WindowsFileTest, OpenGivesTheDosErrorOfEachRefusal) {
  struct Case {
    const char* name;
    Access access;
    uint16_t error;
  };
  const Case kCases[] = {
      {"LKUSERS.DAT", Access::kReadWrite, 0},
      {"lkusers.dat", Access::kReadWrite, 0},  // Windows matches names whatever their case
      {"SUB/X.CLR", Access::kRead, 0},         // and takes either separator
      {".\\sub\\x.clr", Access::kRead, 0},
      {"READONLY.DAT", Access::kRead, 0},
      {"READONLY.DAT", Access::kReadWrite, kAccessDenied},  // the attribute, for anyone
      {"SUB", Access::kRead, kAccessDenied},                // a directory
      {"MISSING.DAT", Access::kRead, kFileNotFound},
      {"NOWHERE\\X.CLR", Access::kRead, kPathNotFound},
  };
  for (const Case& c : kCases) {
    File file;
    EXPECT_EQ(OpenExisting(disk, c.name, c.access, &file), c.error) << c.name;
    EXPECT_EQ(file.fd == -1, c.error != 0) << c.name << ": open exactly when it succeeds";
  }
}

TEST_F(WindowsFileTest, CreateTextReplacesAFileInAnyCaseAndRefusesWhatDosRefuses) {
  struct Case {
    const char* name;
    uint16_t error;
    const char* after;  // what `name` holds afterwards
  };
  const Case kCases[] = {
      {"new.clr", 0, "text"},
      {"lkusers.dat", 0, "text"},  // the member file, replaced through its lower-case name
      {"sub/n.bbs", 0, "text"},
      {"READONLY.DAT", kAccessDenied, "keep"},  // left whole
      {"SUB", kAccessDenied, "(none)"},
      {"NOWHERE\\N.BBS", kPathNotFound, "(none)"},
  };
  for (const Case& c : kCases) {
    File file;
    ASSERT_EQ(CreateText(disk, c.name, &file), c.error) << c.name;
    if (c.error == 0) {
      EXPECT_EQ(Append(file, "text"), 0);
      EXPECT_EQ(Take(disk, c.name), "") << c.name << ": the text waits in its buffer";
      EXPECT_EQ(Close(file), 0);
    }
    EXPECT_EQ(Take(disk, c.name), c.after) << c.name;
  }
}

TEST_F(WindowsFileTest, CreateNeverEmptiesAFileInUse) {
  File members;
  ASSERT_EQ(OpenExisting(disk, "LKUSERS.DAT", Access::kReadWrite, &members), 0);
  for (const char* name : {"LKUSERS.DAT", "lkusers.dat", ".\\LKUSERS.DAT", "./lkusers.DAT"}) {
    File notice;
    EXPECT_EQ(CreateText(disk, name, &notice), kAccessDenied) << name;
  }
  ASSERT_EQ(Close(members), 0);
  EXPECT_EQ(Take(disk, "LKUSERS.DAT"), "members");
}

// A file open for writing is in use by any other name that reaches it, a hard link or a link the
// system follows, until it is closed; a preview's disk holds no handle, and refuses
// what the run's sharing mode refuses all the same.
TEST_F(WindowsFileTest, AFileOpenForWritingIsInUseByAnyNameUntilClosed) {
  for (const bool preview : {false, true}) {
    SCOPED_TRACE(preview ? "preview" : "run");
    Put(disk, "SUBSLOG.CLR", "last night");
    ASSERT_TRUE(CreateHardLinkA("2.BBS", "SUBSLOG.CLR", nullptr));
    {
      RealDisk real;
      PreviewDisk unwritten;
      Disk& run = preview ? static_cast<Disk&>(unwritten) : real;
      File report;
      ASSERT_EQ(CreateText(run, "SUBSLOG.CLR", &report), 0);
      {
        File notice;
        EXPECT_EQ(CreateText(run, "2.bbs", &notice), kAccessDenied);
        EXPECT_EQ(notice.refusal, "is a file in use, by this run or another");
      }
      ASSERT_EQ(Close(report), 0);
      File notice;
      EXPECT_EQ(CreateText(run, "2.BBS", &notice), 0) << "closed, it is in use no longer";
      ASSERT_EQ(Close(notice), 0);
    }
    EXPECT_EQ(Take(disk, "SUBSLOG.CLR"), preview ? "last night" : "");
    DeleteFileA("2.BBS");
    DeleteFileA("SUBSLOG.CLR");
  }
}

// One run at a time: a second writer's open fails on the sharing mode, and a preview's shared
// lock beside a run's exclusive one; previews go side by side. Windows locks are the handle's,
// so one process shows them all.
TEST_F(WindowsFileTest, LocksKeepARunAlone) {
  int64_t holder = -1;
  File run;
  ASSERT_EQ(OpenRegular(disk, "LKUSERS.DAT", Access::kReadWrite, &run), 0);
  ASSERT_EQ(LockWhole(run, Lock::kExclusive, &holder), 0);
  {
    File second_run;
    EXPECT_EQ(OpenRegular(disk, "LKUSERS.DAT", Access::kReadWrite, &second_run), kAccessDenied);
    EXPECT_TRUE(second_run.in_use_elsewhere) << "a change tells a file in use from a refused one";
    File preview;
    ASSERT_EQ(OpenRegular(disk, "LKUSERS.DAT", Access::kRead, &preview), 0);
    EXPECT_EQ(LockWhole(preview, Lock::kShared, &holder), kAccessDenied);
    EXPECT_EQ(holder, 0) << "Windows does not tell who holds it";
    char byte = 0;
    EXPECT_EQ(ReadBytes(preview, &byte, 1), 0) << "no byte of the file is locked";
  }
  ASSERT_EQ(Close(run), 0);
  File first, second;
  ASSERT_EQ(OpenRegular(disk, "LKUSERS.DAT", Access::kRead, &first), 0);
  ASSERT_EQ(LockWhole(first, Lock::kShared, &holder), 0);
  ASSERT_EQ(OpenRegular(disk, "LKUSERS.DAT", Access::kRead, &second), 0);
  EXPECT_EQ(LockWhole(second, Lock::kShared, &holder), 0);
}

TEST_F(WindowsFileTest, ASettingsFileReadAndClosedIsNeverReplaced) {
  Put(disk, "LKEEP.CFG", "settings");
  {
    File settings;
    ASSERT_EQ(OpenRegular(disk, "LKEEP.CFG", Access::kRead, &settings), 0);
    RememberInput(settings);
    ASSERT_EQ(Close(settings), 0);
  }
  File report;
  EXPECT_EQ(CreateText(disk, "lkeep.cfg", &report), kAccessDenied);
  EXPECT_NE(report.refusal, "");
  EXPECT_EQ(Take(disk, "LKEEP.CFG"), "settings");
  DeleteFileA("LKEEP.CFG");
}

// DOS names are code page 437: byte 0x8E is the letter A with diaeresis, whatever code page the
// system's narrow calls use.
TEST_F(WindowsFileTest, NamesAreCodePage437) {
  ASSERT_TRUE(CreateDirectoryW(L"NEWS\u00C4", nullptr));
  File notice;
  ASSERT_EQ(CreateText(disk, "NEWS\x8E\\1.CLR", &notice), 0);
  ASSERT_EQ(Append(notice, "notice"), 0);
  ASSERT_EQ(Close(notice), 0);
  HANDLE found = CreateFileW(L"NEWS\u00C4\\1.CLR", GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(found, INVALID_HANDLE_VALUE) << "the notice is in NEWS\u00C4";
  if (found != INVALID_HANDLE_VALUE) CloseHandle(found);
  EXPECT_EQ(Take(disk, "NEWS\x8E\\1.CLR"), "notice");
  DeleteFileW(L"NEWS\u00C4\\1.CLR");
  RemoveDirectoryW(L"NEWS\u00C4");
}

TEST_F(WindowsFileTest, CreateNewNeverReplacesAFile) {
  File file;
  EXPECT_EQ(CreateNew(disk, "lkusers.dat", &file), kFileExists);
  EXPECT_EQ(Take(disk, "LKUSERS.DAT"), "members");
}

TEST_F(WindowsFileTest, PositionLengthAndShortReadSeeTheFileOnDisk) {
  File file;
  ASSERT_EQ(OpenExisting(disk, "LKUSERS.DAT", Access::kReadWrite, &file), 0);
  uint64_t length = 0;
  uint32_t at = 0;
  ASSERT_EQ(Length(file, &length), 0);
  EXPECT_EQ(length, 7u);
  char two[2];
  ASSERT_EQ(Seek(file, 3), 0);
  ASSERT_EQ(ReadBytes(file, two, 2), 0);
  EXPECT_EQ(std::string(two, 2), "be");
  ASSERT_EQ(Tell(file, &at), 0);
  EXPECT_EQ(at, 5u);
  ASSERT_EQ(Seek(file, 1), 0);
  ASSERT_EQ(WriteBytes(file, "EM", 2), 0);
  char rest[8];
  EXPECT_EQ(ReadBytes(file, rest, 8), kDiskReadError) << "fewer bytes than asked";
  ASSERT_EQ(Close(file), 0);
  EXPECT_EQ(Take(disk, "LKUSERS.DAT"), "mEMbers");
}

}  // namespace
}  // namespace platform
