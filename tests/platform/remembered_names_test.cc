// SPDX-License-Identifier: MIT
// Creating files in a directory whose names the run has already read: what the run creates is
// found again whatever the case it is asked for in, a case variant that was there is replaced
// and never doubled, and the refusals stay those of a look-up on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "support/board.h"

namespace platform {
namespace {

using testing_support::ListDir;
using testing_support::ReadFile;
using testing_support::WriteFile;

// Creates `name` holding `text`; returns the DOS error of the create.
uint16_t CreateWith(Disk& disk, const std::string& name, const std::string& text) {
  File file;
  if (uint16_t err = CreateText(disk, name, &file); err != 0) return err;
  if (uint16_t err = Append(file, text); err != 0) return err;
  return Close(file);
}

// An output directory "news" holding last night's notice "7.bbs", read by the run's first
// create (the report's).
class RememberedNamesTest : public ::testing::Test {
 protected:
  platform::RealDisk disk;  // the test's files are made on it
  void SetUp() override {
    std::filesystem::create_directory("news");
    WriteFile("news/7.bbs", "last night");
    ASSERT_EQ(CreateWith(disk, "NEWS\\SUBSLOG.CLR", "report"), 0);
  }

  testing_support::TempBoard board_;
};

TEST_F(RememberedNamesTest, ANameCreatedInTheRunIsFoundAgainWhateverItsCase) {
  ASSERT_EQ(CreateWith(disk, "NEWS\\12.CLR", "first"), 0);
  // The same directory by another spelling and separator, the same name in another case.
  ASSERT_EQ(CreateWith(disk, "news/12.clr", "second"), 0);
  ASSERT_EQ(CreateWith(disk, "News\\SubsLog.Clr", "report again"), 0);
  EXPECT_EQ(ListDir("news"), (std::vector<std::string>{"12.CLR", "7.bbs", "SUBSLOG.CLR"}));
  EXPECT_EQ(ReadFile("news/12.CLR"), "second");
  EXPECT_EQ(ReadFile("news/SUBSLOG.CLR"), "report again");
}

TEST_F(RememberedNamesTest, ACaseVariantThatWasThereIsReplacedNotDoubled) {
  ASSERT_EQ(CreateWith(disk, "NEWS\\7.BBS", "tonight"), 0);
  EXPECT_EQ(ListDir("news"), (std::vector<std::string>{"7.bbs", "SUBSLOG.CLR"}));
  EXPECT_EQ(ReadFile("news/7.bbs"), "tonight");
}

TEST_F(RememberedNamesTest, WhatWasThereIsStillRefusedAsOnDisk) {
  std::filesystem::create_directory("news/8.clr");
  WriteFile("news/9.clr", "read-only");
  ASSERT_EQ(chmod("news/9.clr", 0444), 0);
  WriteFile("elsewhere.txt", "kept");
  ASSERT_EQ(symlink("../elsewhere.txt", "news/13.clr"), 0);
  ASSERT_EQ(mkfifo("news/14.clr", 0644), 0);
  // A new run, on a disk of its own, reads the directory again and so sees them all.
  RealDisk next_run;
  EXPECT_EQ(CreateWith(next_run, "NEWS\\8.CLR", ""), kAccessDenied);
  EXPECT_EQ(CreateWith(next_run, "NEWS\\9.CLR", ""), kAccessDenied);
  EXPECT_EQ(ReadFile("news/9.clr"), "read-only");
  EXPECT_EQ(CreateWith(next_run, "NEWS\\13.CLR", "through the link?"), kAccessDenied);
  EXPECT_EQ(ReadFile("elsewhere.txt"), "kept");
  EXPECT_EQ(CreateWith(next_run, "NEWS\\14.CLR", ""), kAccessDenied);
}

TEST_F(RememberedNamesTest, AFileOfTheVeryNameMadeMeanwhileIsFoundOnDisk) {
  // Made by another program after the run read the directory, read-only.
  WriteFile("news/10.CLR", "made meanwhile");
  ASSERT_EQ(chmod("news/10.CLR", 0444), 0);
  WriteFile("news/11.CLR", "made meanwhile");
  EXPECT_EQ(CreateWith(disk, "NEWS\\10.CLR", "replaced?"), kAccessDenied);
  EXPECT_EQ(ReadFile("news/10.CLR"), "made meanwhile");
  EXPECT_EQ(CreateWith(disk, "NEWS\\11.CLR", "replaced"), 0);
  EXPECT_EQ(ReadFile("news/11.CLR"), "replaced");
}

TEST_F(RememberedNamesTest, AMissingDirectoryIsStill3) {
  EXPECT_EQ(CreateWith(disk, "NEWS\\GONE\\1.CLR", ""), kPathNotFound);
  EXPECT_EQ(CreateWith(disk, "OLD\\1.CLR", ""), kPathNotFound);
}

}  // namespace
}  // namespace platform
