// A file this program has open is never emptied by a create, whatever name or link reaches it:
// the files are compared by identity, not by name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/dos_error.h"
#include "platform/file.h"
#include "support/board.h"

namespace platform {
namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

TEST(FileInUse, CreateRefusesEveryNameOfAnOpenFileAndOnlyWhileItIsOpen) {
  platform::Disk disk;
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

}  // namespace
}  // namespace platform
