// SPDX-License-Identifier: MIT
// The job's lists of notices: which names are the run's notices, and names kept whole through
// the list files whatever bytes they hold.
#include "nightly/notice_list.h"

#include <gtest/gtest.h>

namespace {

TEST(NoticeList, OnlyRecordNumbersWithTheRunsEndingsAreNotices) {
  const struct {
    const char* name;
    bool notice;
  } cases[] = {
      {"1.CLR", true},          {"32767.bbs", true},
      {"12.Clr", true},         {"SUBSLOG.CLR", false},
      {".CLR", false},          {"1.ANS", false},
      {"1.CLR.undo-77", false}, {"1\nWELCOME.ANS\n.clr", false},
      {"1x.CLR", false},
  };
  for (const auto& c : cases) EXPECT_EQ(nightly::IsNoticeName(c.name), c.notice) << c.name;
}

TEST(NoticeList, NamesSurviveTheListWhole) {
  const std::string odd("0012.cLr");
  std::vector<nightly::ListedNotice> listed(2);
  listed[0].name = odd;
  listed[0].identity.inode = 77;
  listed[0].identity.modified_ns = 1234567890123;
  listed[1].name = "2.CLR";
  listed[1].identity.changed_ns = 5;
  std::vector<nightly::ListedNotice> back;
  ASSERT_TRUE(nightly::DecodeListing(nightly::EncodeListing(listed), &back));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].name, odd);
  EXPECT_TRUE(nightly::Unchanged(back[0], listed[0].identity));
  EXPECT_EQ(back[1].name, "2.CLR");
  EXPECT_TRUE(nightly::Unchanged(back[1], listed[1].identity));
  // Any write changes the change time, whatever else it keeps.
  platform::job::Identity touched = listed[1].identity;
  touched.changed_ns = 6;
  EXPECT_FALSE(nightly::Unchanged(back[1], touched));
}

// A list's names are used as names in the output directory and in the night's copies: a list
// with one name that is not a plain notice name is refused whole, as no list of the job's holds
// one.
TEST(NoticeList, AListWithANameThatIsNoPlainNoticeNameIsRefusedWhole) {
  const std::string names[] = {"../../rootonly/config",
                               "1.CLR/../../x",
                               "news/1.CLR",
                               "/etc/1.CLR",
                               "",
                               ".",
                               "..",
                               std::string("1.CLR\0", 6),
                               "1\n.CLR",
                               "1.CLR\x7f",
                               "SUBSLOG.CLR",
                               "LKUSERS.DAT"};
  for (const std::string& name : names) {
    EXPECT_FALSE(nightly::IsListedName(name)) << name;
    std::vector<nightly::ListedNotice> listed(2);
    listed[0].name = "1.CLR";
    listed[1].name = name;
    std::vector<nightly::ListedNotice> read;
    EXPECT_FALSE(nightly::DecodeListing(nightly::EncodeListing(listed), &read)) << name;
  }
  EXPECT_TRUE(nightly::IsListedName("32767.bbs"));
}

TEST(NoticeList, CutOrForeignListsAreRefused) {
  std::vector<nightly::ListedNotice> one(1);
  one[0].name = "2.CLR";
  const std::string whole = nightly::EncodeListing(one);
  std::vector<nightly::ListedNotice> read;
  for (size_t length = 0; length < whole.size(); ++length) {
    // Every cut but the one just after the head (an empty list) is refused.
    const bool empty_list = length > 0 && whole.substr(0, length).find('\n') == length - 1;
    EXPECT_EQ(nightly::DecodeListing(whole.substr(0, length), &read), empty_list) << length;
  }
  EXPECT_FALSE(nightly::DecodeListing(std::string("2.CLR\0"
                                                  "1\0",
                                                  8),
                                      &read));
}

}  // namespace
