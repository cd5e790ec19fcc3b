// The error test after a guarded operation: which failure it reports when several wait at once.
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

// Leaves a closing failure of `error` pending, as a text file whose last part cannot be written.
void LeaveClosingFailure(int error) {
  platform::File file;
  ASSERT_EQ(platform::CreateText("PENDING.TXT", &file), 0);
  ASSERT_EQ(platform::WriteText(file, "last part"), 0);
  testing_support::ArmFault({.call = testing_support::Call::kWrite, .nth = 1, .error = error});
  platform::CloseLater(file);
  testing_support::DisarmFaults();
  ASSERT_TRUE(platform::ClosingFailurePending());
}

TEST(GuardTest, PendingClosingFailureFirstThenTheOwnErrorThenCtrlBreak) {
  testing_support::TempBoard board;
  struct Case {
    const char* name;
    int pending_errno;  // 0: none pending
    uint16_t own;
    Ending ending;
    uint16_t error;
  };
  const Case cases[] = {
      {"nothing failed", 0, 0, Ending::kNone, 0},
      {"own error", 0, platform::kAccessDenied, Ending::kRuntimeError, platform::kAccessDenied},
      {"Ctrl-Break", 0, platform::kInterrupted, Ending::kInterrupted, 0},
      {"pending before success", EIO, 0, Ending::kRuntimeError, platform::kWriteFault},
      {"pending before own error", EIO, platform::kAccessDenied, Ending::kRuntimeError,
       platform::kWriteFault},
      {"pending before Ctrl-Break", ENOSPC, platform::kInterrupted, Ending::kRuntimeError,
       platform::kDiskWriteError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.pending_errno != 0) LeaveClosingFailure(c.pending_errno);
    base::Status status = base::Guard(c.own, Where::kReportFooter);
    EXPECT_EQ(status.ending, c.ending);
    EXPECT_EQ(status.error, c.error);
    EXPECT_EQ(status.where, c.ending == Ending::kNone ? Where::kNone : Where::kReportFooter);
    EXPECT_FALSE(platform::ClosingFailurePending()) << "the test takes what was pending";
  }
}

TEST(GuardTest, SecondClosingFailureDoesNotReplaceTheFirst) {
  testing_support::TempBoard board;
  platform::File first, second;
  ASSERT_EQ(platform::CreateText("FIRST.TXT", &first), 0);
  ASSERT_EQ(platform::CreateText("SECOND.TXT", &second), 0);
  ASSERT_EQ(platform::WriteText(first, "one"), 0);
  ASSERT_EQ(platform::WriteText(second, "two"), 0);
  testing_support::ArmFault({.call = testing_support::Call::kClose, .nth = 1, .error = EIO});
  platform::CloseLater(first);
  testing_support::ArmFault({.call = testing_support::Call::kWrite, .nth = 1, .error = ENOSPC});
  platform::CloseLater(second);
  testing_support::DisarmFaults();
  base::Status status = base::Guard(0, Where::kElapsed);
  EXPECT_EQ(status.error, platform::kWriteFault) << "the first failure is the one reported";
  EXPECT_TRUE(base::Guard(0, Where::kElapsed).ok()) << "and the second is gone with it";
}

}  // namespace

namespace {

TEST(GuardTest, AFailureNamesItsFileAndAClosingFailureTheFileClosed) {
  testing_support::TempBoard board;
  testing_support::WriteFile("SUBSLOG.CLR", "old");
  chmod("SUBSLOG.CLR", 0444);
  platform::File notice(platform::FileRole::kExpiredNotice);
  ASSERT_EQ(platform::CreateText("7.CLR", &notice), 0);
  ASSERT_EQ(platform::WriteText(notice, "text"), 0);
  testing_support::ArmFault({.call = testing_support::Call::kWrite, .nth = 1, .error = ENOSPC});
  platform::CloseLater(notice);
  testing_support::DisarmFaults();
  platform::File report(platform::FileRole::kReport);
  base::Status closing = base::Guard(platform::kAccessDenied, Where::kReportFreeGrant, report);
  EXPECT_TRUE(closing.closing);
  EXPECT_EQ(closing.role, platform::FileRole::kExpiredNotice);
  EXPECT_EQ(closing.file, "7.CLR");
  EXPECT_EQ(closing.cause, "the disk is full");

  base::Status own = base::Guard(platform::CreateText("subslog.clr", &report),
                                 Where::kReportCreate, report);
  EXPECT_FALSE(own.closing);
  EXPECT_EQ(own.error, platform::kAccessDenied);
  EXPECT_EQ(own.role, platform::FileRole::kReport);
  EXPECT_EQ(own.file, "subslog.clr") << "as the settings spell it";
  EXPECT_EQ(own.cause, "subslog.clr is read-only");
}

}  // namespace
