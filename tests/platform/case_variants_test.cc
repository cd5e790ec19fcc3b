// SPDX-License-Identifier: MIT
// Which entry a DOS name finds when several in a directory differ from it only in case: the one
// spelled as asked when it is there, else the first of them in byte order, so that every run
// picks the same one. Names with few letters are found by trying their spellings, others by
// reading the directory, and a create in a directory the run has read goes by its remembered
// names: each way must pick alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos_path.h"
#include "platform/file.h"
#include "support/board.h"

namespace platform {
namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

struct VariantCase {
  const char* name;
  std::vector<std::string> entries;  // paths under the case's directory; each file holds its path
  const char* asked;                 // the DOS name, from the case's directory
  const char* found;                 // the entry it must find
};
void PrintTo(const VariantCase& c, std::ostream* out) { *out << c.name; }

const VariantCase kCases[] = {
    // "12.CLR" has three letters: its spellings are tried.
    {"FewLettersFirstInByteOrder", {"12.clr", "12.cLR", "12.Clr"}, "12.CLR", "12.Clr"},
    {"FewLettersAsAskedFirst", {"12.CLR", "12.clr", "12.Clr"}, "12.Clr", "12.Clr"},
    // "SUBSLOG.CLR" has ten: the directory is read.
    {"ManyLettersFirstInByteOrder",
     {"subslog.clr", "SubsLog.Clr", "SUBSLOG.clr"},
     "SubsLog.CLR",
     "SUBSLOG.clr"},
    {"ManyLettersAsAskedFirst",
     {"SUBSLOG.CLR", "subslog.clr", "SubsLog.Clr"},
     "subslog.clr",
     "subslog.clr"},
    // One entry of the name, spelled as other programs store names or otherwise.
    {"OnlyInSmallLetters", {"12.clr"}, "12.CLR", "12.clr"},
    {"OnlyInCapitals", {"12.CLR"}, "12.clr", "12.CLR"},
    {"OnlyInMixedCase", {"12.cLr"}, "12.CLR", "12.cLr"},
    {"ManyLettersOnlyInSmallLetters", {"subslog.clr"}, "SUBSLOG.CLR", "subslog.clr"},
    {"SmallLettersBesideMixedCase", {"12.clr", "12.cLR"}, "12.CLR", "12.cLR"},
    // The directories on the way are chosen alike.
    {"FewLetterDirectory", {"news/X.TXT", "NEWS/X.TXT", "News/X.TXT"}, "nEWS\\X.TXT", "NEWS/X.TXT"},
    {"ManyLetterDirectory",
     {"bulletins/X.TXT", "Bulletins/X.TXT", "BULLETINs/X.TXT"},
     "BULLETINS\\X.TXT",
     "BULLETINs/X.TXT"},
};

class CaseVariants : public ::testing::TestWithParam<VariantCase> {
 protected:
  platform::RealDisk disk;  // the test's files are made on it
  void SetUp() override {
    for (const std::string& entry : GetParam().entries) {
      const std::filesystem::path path(entry);
      if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
      WriteFile(entry, entry);
    }
  }

  testing_support::TempBoard board_;
};

TEST_P(CaseVariants, OpenFindsTheChosenEntry) {
  File file;
  ASSERT_EQ(OpenExisting(disk, GetParam().asked, Access::kRead, &file), 0);
  char bytes[64];
  uint32_t got = 0;
  ASSERT_EQ(ReadSome(file, bytes, sizeof bytes, &got), 0);
  EXPECT_EQ(std::string(bytes, got), GetParam().found);
  EXPECT_EQ(Close(file), 0);
}

// A create replaces the chosen entry and leaves the others as they were, both as the run's
// first create in a directory (which reads its names) and as a later one (which goes by them).
TEST_P(CaseVariants, CreateReplacesTheChosenEntryFirstTimeAndLater) {
  for (int time = 0; time < 2; ++time) {
    SCOPED_TRACE(time == 0 ? "first create" : "later create");
    const std::string text = "replaced " + std::to_string(time);
    File file;
    ASSERT_EQ(CreateText(disk, GetParam().asked, &file), 0);
    ASSERT_EQ(Append(file, text), 0);
    ASSERT_EQ(Close(file), 0);
    for (const std::string& entry : GetParam().entries) {
      EXPECT_EQ(ReadFile(entry), entry == GetParam().found ? text : entry) << entry;
    }
  }
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::recursive_directory_iterator("."))
    if (item.is_regular_file()) names.push_back(item.path().string());
  EXPECT_EQ(names.size(), GetParam().entries.size()) << "nothing was added";
}

INSTANTIATE_TEST_SUITE_P(Lookups, CaseVariants, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<VariantCase>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
}  // namespace platform
