// SPDX-License-Identifier: MIT
#include "nightly/file_moves.h"

#include <gtest/gtest.h>

namespace {

// A member's name in the job's lines is text, its code page 437 letters as themselves, so that
// the lines read (and grep) as text; a file's name keeps its bytes but the control ones.
TEST(FileMoves, NamesInTheLinesAreText) {
  const nightly::KeptField kept{7,
                                "Noah N\x81\xa4"
                                "ez",
                                nightly::RunField::kSecurityLevel, "50"};
  EXPECT_EQ(nightly::KeptWords(kept),
            "record 7 (Noah N\u00fc\u00f1ez): its security level is 50 now");
  EXPECT_EQ(nightly::Shown("1\n.CLR"), "1?.CLR");
}

}  // namespace
