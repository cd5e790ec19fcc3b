// SPDX-License-Identifier: MIT
// A small board run at a fixed date in which every rule fires: the member file afterwards differs
// from the one before only in the fields the rules change, and each lapsed or warned member has
// its notices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/board.h"
#include "support/process.h"

namespace {

using testing_support::Bytes;
using testing_support::FileExists;
using testing_support::MakeMember;
using testing_support::MemberFileBytes;
using testing_support::PackedDate;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::StandardConfig;
using testing_support::TempBoard;
using testing_support::WriteFile;

TEST(RulesEndToEnd, EveryRuleFiresAndOnlyItsFieldsChange) {
  TempBoard board;
  // Today is 22 December 2026; levels: 10 lapsed, 20 free for 30 days, warn within 7 days,
  // 255 exempt; the lapse block is cleared.
  std::vector<input::MemberRecord> before = {
      MakeMember("Alice Archer", 20, 0),                          // granted
      MakeMember("Bob Baker", 50, PackedDate(2026, 12, 19)),      // lapsed
      MakeMember("Carol Carter", 50, PackedDate(2026, 12, 25)),   // warned, 3 days left
      MakeMember("The Sysop", 255, PackedDate(2026, 12, 1)),      // exempt
      MakeMember("Frank Fisher", 5, PackedDate(2026, 12, 22)),    // below the lapsed level: raised
      MakeMember("Dave Dawson", 50, PackedDate(2027, 6, 1)),      // far ahead
      MakeMember("Eve Evans", 10, PackedDate(2026, 1, 1)),        // lapsed already
      MakeMember("Heidi Hall", 50, PackedDate(2026, 12, 22, 1)),  // ends later today: warned
  };
  WriteFile("LKUSERS.DAT", MemberFileBytes(before) + "tail");
  WriteFile("LKEEP.CFG", StandardConfig());

  auto result = RunProcess(LAPSEKEEPER_VARIANT, {"--date=2026-12-22", "--times=02:00:00"});
  ASSERT_EQ(result.exit_status, 0) << result.out << result.err;

  std::vector<input::MemberRecord> after = before;
  // 22 December + 30 days passes over December's 31 into January.
  input::SetExpiry(after[0], PackedDate(2027, 1, 21));
  input::SetSecurityLevel(after[1], 10);
  input::ClearLapseBlock(after[1]);
  input::SetSecurityLevel(after[4], 10);
  input::ClearLapseBlock(after[4]);
  EXPECT_EQ(ReadFile("LKUSERS.DAT"), MemberFileBytes(after) + "tail");

  const char* const expired[] = {"2", "5"};
  const char* const warned[] = {"3", "8"};
  for (const char* number : expired) {
    EXPECT_NE(ReadFile(std::string(number) + ".BBS").find("EXPIRED!"), std::string::npos) << number;
  }
  for (const char* number : warned) {
    EXPECT_NE(ReadFile(std::string(number) + ".BBS").find("ends on:"), std::string::npos) << number;
  }
  for (const char* number : {"1", "4", "6", "7"}) {
    EXPECT_FALSE(FileExists(std::string(number) + ".CLR")) << number;
    EXPECT_FALSE(FileExists(std::string(number) + ".BBS")) << number;
  }
  // The report and one notice pair of each kind, byte for byte.
  for (const char* name : {"SUBSLOG.CLR", "2.CLR", "2.BBS", "3.CLR", "3.BBS"}) {
    EXPECT_EQ(ReadFile(name), testing_support::GoldenFile(name)) << name;
  }
  EXPECT_NE(result.err.find("Free Subscriptions Given:  1"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("Expired Subscriptions:  2"), std::string::npos) << result.err;
}

}  // namespace
