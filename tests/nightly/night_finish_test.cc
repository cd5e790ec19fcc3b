// SPDX-License-Identifier: MIT
// The settings a cut night is run again with: only the output directory's line changes, whatever
// the lines end with.
#include "nightly/night_finish.h"

#include <gtest/gtest.h>

namespace {

TEST(NightFinish, OnlyTheOutputDirectoryLineChangesWhateverTheLineEnds) {
  const struct {
    const char* settings;
    const char* expected;
  } cases[] = {
      {"1\n2\n3\n4\n5\nnews\nSUBSLOG\n", "1\n2\n3\n4\n5\nOUT\nSUBSLOG\n"},
      {"1\r\n2\r\n3\r\n4\r\n5\r\nC:\\BBS\\NEWS  \r\nSUBSLOG\r\n",
       "1\r\n2\r\n3\r\n4\r\n5\r\nOUT\r\nSUBSLOG\r\n"},
      {"1\r2\r3\r4\r5\rnews\rSUBSLOG\r", "1\r2\r3\r4\r5\rOUT\rSUBSLOG\r"},
      // An empty line ended by CR before an LF line, and no end after the last line.
      {"1\r\r\n3\n4\n5\nnews", "1\r\r\n3\n4\n5\nOUT"},
      {"1\n\r3\n4\n5\nnews\n", "1\n\r3\n4\n5\nOUT\n"},
      // Fewer lines: nothing to change, as the run will refuse it.
      {"1\n2\n", "1\n2\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nightly::WithOutputDir(c.settings, "OUT"), c.expected) << c.settings;
  }
}

}  // namespace
