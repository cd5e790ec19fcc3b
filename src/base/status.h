// How a run fails: a guarded operation yields a Status, which carries the DOS error number and
// the place of the failed step; the run sequence reports it from one place.
#pragma once

#include <cstdint>

namespace base {

// The location shown in "Runtime error NNN at SSSS:OOOO.": the high half names the unit, the low
// half the step within it. Each failing step has its own.
enum class Where : uint32_t {
  kNone = 0,
  // The run sequence and its screen.
  kClearScreen = 0x0001'0002,
  kMemberFileStop = 0x0001'0003,
  kSettingsFileStop = 0x0001'0004,
  kBanner = 0x0001'0007,
  kLabels = 0x0001'000A,
  kUsersToGo = 0x0001'000C,
  kElapsed = 0x0001'0010,
  // The configuration file: 0x0002'00LL reads line LL.
  kSettingsLine1 = 0x0002'0001,
  kSettingsClose = 0x0002'000B,
  // The member file.
  kMemberCount = 0x0003'0001,
  kMemberTooMany = 0x0003'0002,
  kMemberReadSeek = 0x0003'0003,
  kMemberRead = 0x0003'0004,
  kMemberWriteTell = 0x0003'0005,
  kMemberWriteSeek = 0x0003'0006,
  kMemberWrite = 0x0003'0007,
  // The member decisions' counters.
  kFreeGiven = 0x0004'0001,
  kExpiredCount = 0x0004'0002,
  // The run report.
  kReportCreate = 0x0005'0001,
  kReportHeader = 0x0005'0002,
  kReportFreeGrant = 0x0005'0003,
  kReportLapse = 0x0005'0004,
  kReportFooter = 0x0005'0005,
  // The member notices: expired, then warning; .CLR, then .BBS.
  kExpiredClrCreate = 0x0006'0001,
  kExpiredClrWrite = 0x0006'0002,
  kExpiredBbsCreate = 0x0006'0003,
  kExpiredBbsWrite = 0x0006'0004,
  kWarningClrCreate = 0x0007'0001,
  kWarningClrWrite = 0x0007'0002,
  kWarningBbsCreate = 0x0007'0003,
  kWarningBbsWrite = 0x0007'0004,
  // The preview's own output.
  kPreviewOutput = 0x0008'0001,
};

// How a step ended, when it did not simply succeed.
enum class Ending : uint8_t {
  kNone,          // it succeeded; the run goes on
  kRuntimeError,  // a guarded operation failed: the run-time error report
  kInterrupted,   // Ctrl-Break, SIGTERM or SIGHUP: no report, exit status 255 or 128 + signal
  kInputMissing,  // an input file could not be opened: the stop message was shown
  kWrongClock,    // the system date is one a DOS date cannot hold: refused before the banner
};

struct Status {
  Ending ending = Ending::kNone;
  // The DOS error number, for a run-time error or a missing input file; for an interruption the
  // number of the signal that asked the run to end, or 0 for Ctrl-Break.
  uint16_t error = 0;
  Where where = Where::kNone;
  // The error is an earlier closing's, pending until this step's test, not this step's own.
  bool closing = false;

  bool ok() const { return ending == Ending::kNone; }
};

// The error test after a guarded operation that returned `error`: a pending closing failure is
// reported first, then the operation's own error, then Ctrl-Break, SIGTERM or SIGHUP noticed by
// a console write.
Status Guard(uint16_t error, Where where);

// Shorthand for a successful step.
inline Status Ok() { return Status{}; }

}  // namespace base
