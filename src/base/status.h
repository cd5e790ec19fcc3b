// SPDX-License-Identifier: MIT
// How a run fails: a guarded operation yields a Status, which carries the DOS error number, the
// place of the failed step and the file it concerned; the run sequence reports it from one place.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file.h"

namespace base {

// The location shown in "Runtime error NNN at SSSS:OOOO.": the high half names the unit, the low
// half the step within it. Each failing step has its own; base/steps.h says what each does.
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
  // Putting what the run wrote on stable storage, after the elapsed time.
  kSync = 0x0001'0011,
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
  // The member file read in pieces, by the passes that only look at the records.
  kMemberPieceSeek = 0x0003'0008,
  kMemberPieceRead = 0x0003'0009,
  // The member decisions' counters.
  kFreeGiven = 0x0004'0001,
  kExpiredCount = 0x0004'0002,
  // The run report. Its header goes to the disk with its first lines, so it has no step of its
  // own (0005:0002 is not used).
  kReportCreate = 0x0005'0001,
  kReportFreeGrant = 0x0005'0003,
  kReportLapse = 0x0005'0004,
  kReportFooter = 0x0005'0005,
  // The member notices: expired, then warning; .CLR, then .BBS. A notice's text goes to the disk
  // when it is closed, so its writing has no step of its own (0006:0002 and 0006:0004 are not
  // used, nor 0007:0002 and 0007:0004).
  kExpiredClrCreate = 0x0006'0001,
  kExpiredBbsCreate = 0x0006'0003,
  kWarningClrCreate = 0x0007'0001,
  kWarningBbsCreate = 0x0007'0003,
};

// How a step ended, when it did not simply succeed.
enum class Ending : uint8_t {
  kNone,          // it succeeded; the run goes on
  kRuntimeError,  // a guarded operation failed: the run-time error report
  kInterrupted,   // Ctrl-Break, SIGTERM or SIGHUP: no report, exit status 255 or 128 + signal
  kInputMissing,  // an input file could not be opened: the stop message was shown
  kRefused,       // the run would do what the operator ruled out; nothing was written
  kWrongClock,    // the system date is one a DOS date cannot hold: refused before the banner
  kOutputFailed,  // the preview could not write its standard output: exit status 74
};

struct Status {
  Ending ending = Ending::kNone;
  // The DOS error number, for a run-time error or a missing input file; for an interruption the
  // number of the signal that asked the run to end, or 0 for Ctrl-Break.
  uint16_t error = 0;
  Where where = Where::kNone;
  // The error is an earlier closing's, pending until this step's test, not this step's own.
  bool closing = false;
  // The file the failure concerns, the step's own or the one whose closing failed: what it is to
  // the run and its name as the settings spell it. kNone and "" for a console step.
  platform::FileRole role = platform::FileRole::kNone;
  std::string file = {};
  // Why, in the operator's words, where the program knows more than the DOS number says
  // ("LKUSERS.DAT is read-only", "the disk is full"); otherwise "".
  std::string cause = {};

  bool ok() const { return ending == Ending::kNone; }
};

// The error test after a guarded operation that returned `error`, a function of what it is
// given: the closing failure `pending` (error 0 for none) is reported first, then the
// operation's own error, then Ctrl-Break, SIGTERM or SIGHUP noticed by a console write. A failed
// Status names the file whose closing or operation failed: `file`, or none for a console write.
Status Guard(const platform::ClosingFailure& pending, uint16_t error, Where where,
             const platform::File* file);

// Shorthand for a successful step.
inline Status Ok() { return Status{}; }

// The error tests below, made whole: for a step that failed or a closing failure pending.
Status FullErrorTest(uint16_t error, Where where, const platform::File& file);
Status FullErrorTest(platform::Disk& disk, uint16_t error, Where where);

// The error test of a step on `file`: Guard with the closing failure pending on the file's disk,
// which it takes. A step that went well with nothing pending is told so where the step is: these
// are the tests of every record.
inline Status ErrorTest(uint16_t error, Where where, const platform::File& file) {
  if (error == 0 && (file.disk == nullptr || file.disk->closing_failure.error == 0)) return Ok();
  return FullErrorTest(error, where, file);
}

// The error test of a console write: Guard with the closing failure pending on `disk`.
inline Status ErrorTest(platform::Disk& disk, uint16_t error, Where where) {
  if (error == 0 && disk.closing_failure.error == 0) return Ok();
  return FullErrorTest(disk, error, where);
}

// The ending of a run whose input `file` could not be opened, the open having returned
// `open_error`; `where` is the location of the stop message on the console.
Status InputMissing(uint16_t open_error, Where where, const platform::File& file);

}  // namespace base
