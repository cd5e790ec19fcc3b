// SPDX-License-Identifier: MIT
// The copies from before the run are taken under the board directory's lock: while another
// program holds it (a run, also one whose member file was replaced by a rename, or lkusers),
// nothing is copied and the job is told to try again later.
#include "nightly/night_copies.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "nightly/night.h"
#include "nightly/night_board.h"
#include "platform/board_lock.h"
#include "support/board.h"
#include "support/fake_clock.h"

namespace {

TEST(NightCopiesTest, WhileAnotherHoldsTheBoardDirectoryNothingIsCopied) {
  testing_support::TempBoard board;
  testing_support::SetFakeDate({2026, 12, 22});
  testing_support::SetFakeTimes({{3, 0, 0, 0}});
  testing_support::WriteFile("LKUSERS.DAT",
                             testing_support::MemberFileBytes({testing_support::MakeMember(
                                 "Ann Lee", 300, testing_support::PackedDate(2026, 12, 1))}));
  testing_support::WriteFile("LKEEP.CFG", testing_support::StandardConfig());
  ASSERT_TRUE(nightly_test::Prepare().ok());
  std::string path;
  ASSERT_TRUE(nightly_test::Begin(&path).ok());
  const auto night_files = testing_support::FilesUnder(path);
  {
    platform::BoardLock held;
    int64_t holder = 0;
    nightly::Night night;
    ASSERT_TRUE(nightly_test::Open(path, &night).ok());
    ASSERT_EQ(platform::LockBoardDirectory(".", platform::Lock::kExclusive, &holder, &held), 0);
    const base::Status refused = nightly::CopyBefore(night, "");
    EXPECT_EQ(refused.error, nightly::kExitTryLater) << refused.cause;
    EXPECT_NE(refused.cause.find("board directory . is in use"), std::string::npos)
        << refused.cause;
    EXPECT_NE(refused.cause.find("nothing was run"), std::string::npos) << refused.cause;
    EXPECT_EQ(testing_support::FilesUnder(path), night_files) << "nothing copied, no record";
  }
  // The lock is the board's again once released, and the copies are made under it.
  nightly::Night night;
  ASSERT_TRUE(nightly_test::Open(path, &night).ok());
  ASSERT_TRUE(nightly::CopyBefore(night, "").ok());
  EXPECT_TRUE(testing_support::FileExists(path + "/" + nightly::files::kBegan));
  platform::BoardLock after;
  int64_t holder = 0;
  EXPECT_EQ(platform::LockBoardDirectory(".", platform::Lock::kExclusive, &holder, &after), 0)
      << "released before the run, which takes it itself";
}

// The board of a night is the directory that holds its backups directory: one elsewhere, or
// reached through another directory, is refused and nothing is made.
TEST(NightCopies, TheBackupsDirectoryIsOneNameInTheBoardDirectory) {
  testing_support::TempBoard board;
  for (const char* backups : {"", ".", "..", "../elsewhere", "/tmp", "a/backups", "backups/"}) {
    nightly::Board held;
    const base::Status refused =
        nightly::PrepareBackups(platform::job::WorkingDirectory(), backups, &held);
    EXPECT_EQ(refused.error, nightly::kExitCannotCreate) << backups;
    EXPECT_NE(refused.cause.find("named without a /"), std::string::npos) << refused.cause;
  }
  EXPECT_TRUE(testing_support::ListDir(".").empty());
  EXPECT_TRUE(nightly_test::Prepare().ok());
}

}  // namespace
