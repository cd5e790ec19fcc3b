// SPDX-License-Identifier: MIT
// The exit status of each ending, computed and nothing printed, and the run-time error report an
// ending shows.
#include "run/exit_status.h"

#include <gtest/gtest.h>

#include "platform/dos_error.h"
#include "run/outcome_log.h"

namespace {

using base::Ending;

// Maps each way a run can end to its process exit status, then checks the text made for a run-time
// error. Both work from a base::Status alone, so no run is needed, and the first test also
// captures standard output to prove that computing the status writes nothing.
TEST(ExitStatus, EachEndingHasItsStatus) {
  struct Case {
    const char* name;
    base::Status status;
    int exit_status;
  };
  // An interruption by a signal gives 128 plus the number carried: 15 gives 143 and 1 gives 129.
  // Zero marks Ctrl-Break and gives 255, not 128. A failed job step passes on its own status, here
  // 73.
  const Case cases[] = {
      {"completed", {}, 0},
      {"a run-time error", {Ending::kRuntimeError, platform::kDiskWriteError}, 101},
      {"a stop at an input", {Ending::kInputMissing, platform::kFileNotFound}, 2},
      {"Ctrl-Break", {Ending::kInterrupted, 0}, 255},
      {"SIGTERM", {Ending::kInterrupted, 15}, 143},
      {"SIGHUP", {Ending::kInterrupted, 1}, 129},
      {"refused", {Ending::kRefused}, 65},
      {"a clock outside the DOS years", {Ending::kWrongClock}, 65},
      {"standard output failed", {Ending::kOutputFailed, platform::kWriteFault}, 74},
      {"the member file replaced under the run", {Ending::kMemberFileReplaced}, 74},
      {"a step of the nightly job", base::Status::JobFailed(73, "cannot copy"), 73},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // GoogleTest allows one capture of standard output at a time, so each row must end its own
    // before the next begins.
    testing::internal::CaptureStdout();
    const int exit_status = run::ExitStatus(c.status);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the printing is the caller's";
    EXPECT_EQ(exit_status, c.exit_status);
  }
}

TEST(ExitStatus, TheReportShowsTheErrorAndTheLocation) {
  // The location holds two 16-bit halves, printed with a colon between them and padded to four
  // digits; the error is padded to three.
  const base::Status status{Ending::kRuntimeError, platform::kAccessDenied,
                            static_cast<base::Where>(0x0006'0003)};
  EXPECT_EQ(run::RuntimeErrorReport(status), "Runtime error 005 at 0006:0003.\r\n");
}

}  // namespace
