// SPDX-License-Identifier: MIT
// The program as shipped, with the real clock and the real C library calls, over a board where
// every rule fires at a date fixed by libfaketime: its files are those of the test build given
// the same date.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/process.h"

namespace {

using testing_support::Bytes;
using testing_support::MakeMember;
using testing_support::PackedDate;
using testing_support::ReadFile;
using testing_support::TempBoard;
using testing_support::WriteFile;

// Grants across a month end and a year end, lapses, warnings and a partial record.
Bytes Board() {
  return testing_support::MemberFileBytes({
             MakeMember("Gail Grant", 20, 0),
             MakeMember("Larry Lapse", 60, PackedDate(2026, 12, 1)),
             MakeMember("Wanda Warn", 60, PackedDate(2026, 12, 31)),
             MakeMember("Ed Exempt", 100, PackedDate(2026, 1, 1)),
             MakeMember("Lou Low", 5, PackedDate(2026, 11, 1)),
             MakeMember("Lena Lapse Today", 61, PackedDate(2026, 12, 29)),
             MakeMember("Una Untouched", 60, PackedDate(2027, 6, 1)),
         }) +
         "tail";
}

// Every file of the board after a run of `program` with `args`.
std::map<std::string, Bytes> RunBoard(const std::string& program,
                                      const std::vector<std::string>& args, int* exit_status) {
  TempBoard board;
  WriteFile("LKUSERS.DAT", Board());
  WriteFile("LKEEP.CFG", testing_support::StandardConfig());
  *exit_status = testing_support::RunProcess(program, args).exit_status;
  return testing_support::FilesUnder();
}

TEST(ReleaseEndToEnd, ShippedBinaryAtAFixedDateWritesWhatTheTestBuildWrites) {
  if (!testing_support::FakeTimeUsable()) GTEST_SKIP() << "libfaketime is not installed";
  // 29 December: a 30-day grant ends in the next year, on 28 January. The clock is libfaketime's,
  // preloaded as it stands: its wrapper program names a semaphore after its own process id and
  // cannot start while one of that name is left over from a wrapper that was killed.
  std::vector<std::string> args = testing_support::FakeTimeEnvironment("2026-12-29 10:00:00");
  args.push_back(LAPSEKEEPER_PROGRAM);
  int shipped_status = -1, variant_status = -1;
  const auto shipped = RunBoard("/usr/bin/env", args, &shipped_status);
  const auto variant =
      RunBoard(LAPSEKEEPER_VARIANT, {"--date=2026-12-29", "--times=10:00:00"}, &variant_status);
  EXPECT_EQ(shipped_status, 0);
  EXPECT_EQ(variant_status, 0);
  ASSERT_EQ(variant.count("1.CLR") + variant.count("2.CLR") + variant.count("3.CLR"), 2u)
      << "the board lapses and warns";
  EXPECT_EQ(shipped, variant);
}

// libfaketime cannot start in a process whose id a killed program under it had, while that
// program's state is still in /dev/shm; the tests kill such programs by the hundred.
TEST(ReleaseEndToEnd, ShippedBinaryStartsUnderAnIdWhoseLastOwnerWasKilled) {
  if (!testing_support::FakeTimeUsable()) GTEST_SKIP() << "libfaketime is not installed";
  TempBoard board;
  WriteFile("LKUSERS.DAT", Board());
  WriteFile("LKEEP.CFG", testing_support::StandardConfig());
  std::vector<std::string> args = testing_support::FakeTimeEnvironment("2026-12-29 10:00:00");
  args.push_back(LAPSEKEEPER_PROGRAM);
  const int pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const std::string left = "/dev/shm/faketime_shm_" + std::to_string(getpid());
    close(open(left.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    testing_support::ExecWithStreams("/usr/bin/env", args, open("/dev/null", O_RDONLY),
                                     open("/dev/null", O_WRONLY), open("/dev/null", O_WRONLY));
  }
  const int status = testing_support::ReapChild(pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(ReadFile("LKUSERS.DAT"), Board()) << "the run went through";
}

}  // namespace
