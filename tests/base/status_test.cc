// SPDX-License-Identifier: MIT
// The error test after a guarded operation: which failure it reports when several wait at once,
// and the file a failure names; then the error test of a disk, which takes what a closing left
// pending there.
#include "base/status.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/dos_error.h"
#include "platform/file.h"
#include "support/board.h"
#include "support/faulty_syscalls.h"

namespace {

using base::Ending;
using base::Where;

// Locations of the steps these cases stand for: a report line, the report's creation and the
// elapsed-time line, where closings are tested.
constexpr Where kLine = base::At(5, 5);
constexpr Where kCreate = base::At(5, 1);
constexpr Where kLast = base::At(1, 0x10);
using platform::ClosingFailure;
using platform::FileRole;

// Each row goes through Guard with the same location and the same report, so a difference in the
// result comes from the pending failure and the operation's own error alone. With a write fault
// pending and access denied as the own error, the status must carry the write fault.
TEST(GuardTest, PendingClosingFailureFirstThenTheOwnErrorThenCtrlBreak) {
  struct Case {
    const char* name;
    ClosingFailure pending;
    uint16_t own;
    Ending ending;
    uint16_t error;
  };
  const ClosingFailure none;
  // Names a different file and role from the report below, so a status that took its error from
  // one source and its file from the other would fail the checks.
  const ClosingFailure fault{platform::kWriteFault, FileRole::kExpiredNotice, "NEWS\\1.CLR"};
  const ClosingFailure full{platform::kDiskWriteError, FileRole::kReport, "SUBSLOG.CLR"};
  const Case cases[] = {
      {"nothing failed", none, 0, Ending::kNone, 0},
      {"own error", none, platform::kAccessDenied, Ending::kRuntimeError, platform::kAccessDenied},
      {"Ctrl-Break", none, platform::kInterrupted, Ending::kInterrupted, 0},
      {"pending before success", fault, 0, Ending::kRuntimeError, platform::kWriteFault},
      {"pending before own error", fault, platform::kAccessDenied, Ending::kRuntimeError,
       platform::kWriteFault},
      {"pending before Ctrl-Break", full, platform::kInterrupted, Ending::kRuntimeError,
       platform::kDiskWriteError},
  };
  platform::File report(FileRole::kReport);
  report.name = "SUBSLOG.CLR";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    base::Status status = base::Guard(c.pending, c.own, kLine, &report);
    EXPECT_EQ(status.ending, c.ending);
    EXPECT_EQ(status.error, c.error);
    // An interrupted operation keeps its location too, though its error is 0; only a success has
    // none.
    EXPECT_EQ(status.where, c.ending == Ending::kNone ? Where::kNone : kLine);
    EXPECT_EQ(status.closing, c.pending.error != 0);
    if (c.ending == Ending::kRuntimeError) {
      const bool closing = c.pending.error != 0;
      // The file follows the error: NEWS\1.CLR when the pending closing is reported, the report's
      // own name otherwise.
      EXPECT_EQ(status.file, closing ? c.pending.name : report.name);
      EXPECT_EQ(status.role, closing ? c.pending.role : report.role);
    }
  }
}

TEST(GuardTest, AFailureNamesTheCauseWhereTheProgramKnowsIt) {
  platform::File report(FileRole::kReport);
  report.name = "subslog.clr";
  report.refusal = "is read-only";
  const base::Status refused = base::Guard({}, platform::kAccessDenied, kCreate, &report);
  EXPECT_EQ(refused.file, "subslog.clr") << "as the settings spell it";
  EXPECT_EQ(refused.cause, "subslog.clr is read-only");
  // With the refusal gone, the cause can come only from the error code: a full disk has words of
  // its own, a write fault leaves the cause empty.
  report.refusal.clear();
  EXPECT_EQ(base::Guard({}, platform::kDiskWriteError, kLine, &report).cause, "the disk is full");
  EXPECT_EQ(base::Guard({}, platform::kWriteFault, kLine, &report).cause, "");
}

// A disk's error test, with real closings: the first failure stays pending until a test takes it.
TEST(ErrorTestTest, TakesTheFirstClosingFailurePendingOnTheDisk) {
  testing_support::TempBoard board;
  platform::RealDisk disk;
  platform::File first(FileRole::kExpiredNotice), second(FileRole::kWarningNotice);
  ASSERT_EQ(platform::CreateText(disk, "1.CLR", &first), 0);
  ASSERT_EQ(platform::CreateText(disk, "2.CLR", &second), 0);
  // These few bytes stay in the file's buffer until it is closed, so the write fault armed below
  // strikes during the second closing and not here.
  ASSERT_EQ(platform::Append(first, "one"), 0);
  ASSERT_EQ(platform::Append(second, "two"), 0);
  // The two closings fail differently, EIO giving a write fault and ENOSPC a disk write error, so
  // the error reported below tells which of them was kept.
  testing_support::ArmFault({.call = testing_support::Call::kClose, .nth = 1, .error = EIO});
  platform::CloseTestedLater(first);
  testing_support::ArmFault({.call = testing_support::Call::kWrite, .nth = 1, .error = ENOSPC});
  platform::CloseTestedLater(second);
  testing_support::DisarmFaults();
  ASSERT_TRUE(platform::ClosingFailurePending(disk));

  // Tested while the first disk still has its failure pending, which shows that the pending
  // failure belongs to one disk and is not shared.
  platform::RealDisk other;
  EXPECT_TRUE(base::ErrorTest(other, 0, kLast).ok()) << "another disk has nothing";
  // The own error is 0, so whatever this status reports was left by a closing.
  const base::Status status = base::ErrorTest(disk, 0, kLast);
  EXPECT_EQ(status.error, platform::kWriteFault) << "the first failure is the one reported";
  EXPECT_EQ(status.file, "1.CLR");
  EXPECT_FALSE(platform::ClosingFailurePending(disk)) << "the test takes what was pending";
  EXPECT_TRUE(base::ErrorTest(disk, 0, kLast).ok()) << "and the second is gone with it";
}

}  // namespace
