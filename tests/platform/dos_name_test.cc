// SPDX-License-Identifier: MIT
// Blanks at the end of a DOS name's base or extension are padding, as DOS stores names.
#include "platform/dos_name.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

struct PaddingCase {
  const char* name;
  const char* stored;
};

TEST(DosNameTest, TrailingBlanksOfEachBaseAndExtensionArePadding) {
  const PaddingCase cases[] = {
      {"SUBSLOG", "SUBSLOG"},
      {"SUBSLOG ", "SUBSLOG"},
      {"SUBSLOG   .CLR", "SUBSLOG.CLR"},
      {"SUBS LOG.C R ", "SUBS LOG.C R"},
      {" LEAD", " LEAD"},
      {"NEWS \\", "NEWS\\"},
      {"C:\\BOARD  \\NEWS \\", "C:\\BOARD\\NEWS\\"},
      {"BOARD /NEWS ./12 .BBS", "BOARD/NEWS./12.BBS"},
      {".\\", ".\\"},
      {"..\\NEWS \\2", "..\\NEWS\\2"},
      {"   ", ""},
      {"", ""},
      {"\\", "\\"},
  };
  for (const PaddingCase& c : cases) {
    EXPECT_EQ(WithoutPadding(c.name), c.stored) << '"' << c.name << '"';
  }
}

}  // namespace
}  // namespace platform
