// SPDX-License-Identifier: MIT
// How a run fails: a guarded operation yields a Status, which carries the DOS error number, the
// place of the failed step and the file it concerned; the run sequence reports it from one place.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file.h"

namespace base {

// The location shown in "Runtime error NNN at SSSS:OOOO.": the high half names the unit, the low
// half the step within it. Each room names the locations of the steps it makes, beside them, and
// says what each does in its table of steps (base/steps.h); no two steps share one.
enum class Where : uint32_t { kNone = 0 };

// The location of step `step` of unit `unit`.
constexpr Where At(uint16_t unit, uint16_t step) {
  return static_cast<Where>(uint32_t{unit} << 16 | step);
}

// How a step ended, when it did not simply succeed.
enum class Ending : uint8_t {
  kNone,          // it succeeded; the run goes on
  kRuntimeError,  // a guarded operation failed: the run-time error report
  kInterrupted,   // Ctrl-Break, SIGTERM or SIGHUP: no report, exit status 255 or 128 + signal
  kInputMissing,  // an input file could not be opened: the stop message was shown
  kRefused,       // the run would do what the operator ruled out; nothing was written
  kWrongClock,    // the system date is one a DOS date cannot hold: refused before the banner
  kOutputFailed,  // the preview could not write its standard output: exit status 74
  // By the run's end the member file's name led to another file than the one the run wrote (it
  // was renamed over, moved or removed), or whether it did could not be told (`error` set): the
  // run's changes are not in the member file. Exit status 74.
  kMemberFileReplaced,
  // A step of the nightly job failed: `error` holds the job's exit status (a sysexits number, or
  // the run's own status) and `cause` the line that says why and what to do. A run never ends so.
  kJobFailed,
};

struct Status {
  Ending ending = Ending::kNone;
  // The DOS error number, for a run-time error, a missing input file or a member file that could
  // not be checked; for an interruption the number of the signal that asked the run to end, or 0
  // for Ctrl-Break.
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

  // The ways a step ends, each made whole where it happens; a made Status is not changed after.
  // A run-time error of the step at `where`, on the file of `role` named `file` (kNone and "" for
  // a console step), with the operator's `cause` where the program knows one.
  static Status RuntimeError(uint16_t error, Where where,
                             platform::FileRole role = platform::FileRole::kNone,
                             std::string file = {}, std::string cause = {});
  // The run-time error of an earlier closing, `failure`, reported at the error test of `where`.
  static Status ClosingFailed(const platform::ClosingFailure& failure, Where where);
  // An input `file` that could not be opened, the open having returned `open_error`; `where` is
  // the location of the stop message on the console.
  static Status InputMissing(uint16_t open_error, Where where, const platform::File& file);
  // Ctrl-Break (`signal` 0) or the signal that asked the run to end, noticed at `where`.
  static Status Interrupted(uint16_t signal, Where where);
  // The run would do what the operator ruled out (--max-lapses): the refusal's words are the run's.
  static Status Refused();
  // An input `file` refused for what it holds, found by the step at `where`, with the operator's
  // `cause`: nothing was written.
  static Status InputRefused(Where where, const platform::File& file, std::string cause);
  static Status WrongClock();
  // The preview's standard output could not be written: the DOS error of the write.
  static Status OutputFailed(uint16_t error);
  // The member file `file` a run has open is no longer the file its name leads to; `error` is the
  // DOS error of asking, when that failed, and 0 otherwise.
  static Status MemberFileReplaced(uint16_t error, const platform::File& file);
  // A step of the nightly job that failed, with the job's exit status and its line.
  static Status JobFailed(int exit_status, std::string line);
};

// The error test after a guarded operation that returned `error`, a function of what it is
// given: the closing failure `pending` (error 0 for none) is reported first, then the
// operation's own error, then Ctrl-Break, SIGTERM or SIGHUP noticed by a console write. A failed
// Status names the file whose closing or operation failed: `file`, or none for a console write.
// The operation's own failure gives `cause` as its cause where one is given, else what the
// program knows of the error on that file (its refusal, a full disk).
Status Guard(const platform::ClosingFailure& pending, uint16_t error, Where where,
             const platform::File* file, std::string cause = {});

// Shorthand for a successful step.
inline Status Ok() { return Status{}; }

// The error tests below, made whole: for a step that failed or a closing failure pending. The
// one of a file takes the `cause` of a failure of its own, as Guard does; the one of a console
// write that concerns a file, `about` (the stop for an input), names that file when it fails.
Status FullErrorTest(uint16_t error, Where where, const platform::File& file,
                     std::string cause = {});
Status FullErrorTest(platform::Disk& disk, uint16_t error, Where where,
                     const platform::File* about = nullptr);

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

// The error tests above for the steps of every record, which make no Status when the step went
// well with nothing pending: true then, else `failed` holds the Status of the failure.
inline bool ErrorTest(uint16_t error, Where where, const platform::File& file, Status* failed) {
  if (error == 0 && (file.disk == nullptr || file.disk->closing_failure.error == 0)) return true;
  *failed = FullErrorTest(error, where, file);
  return failed->ok();
}

inline bool ErrorTest(platform::Disk& disk, uint16_t error, Where where, Status* failed) {
  if (error == 0 && disk.closing_failure.error == 0) return true;
  *failed = FullErrorTest(disk, error, where);
  return failed->ok();
}

}  // namespace base
