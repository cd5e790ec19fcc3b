// SPDX-License-Identifier: MIT
// DOS error numbers, the numbers a run-time error report and the exit status carry, and the one
// table per system that turns the system's own error into them: a POSIX errno
// (dos_error.cc), or a Windows error code (dos_error_win32.cc), which is DOS's own number.
#pragma once

#include <cstdint>

namespace platform {

constexpr uint16_t kFileNotFound = 2;
constexpr uint16_t kPathNotFound = 3;
constexpr uint16_t kTooManyOpenFiles = 4;
constexpr uint16_t kAccessDenied = 5;
constexpr uint16_t kInvalidDrive = 15;  // Windows only: a drive letter that names no drive
constexpr uint16_t kFileExists = 80;
constexpr uint16_t kDiskReadError = 100;   // fewer bytes read than asked
constexpr uint16_t kDiskWriteError = 101;  // fewer bytes written than given
constexpr uint16_t kInvalidNumber = 106;
constexpr uint16_t kWriteProtected = 150;  // 150 to 162: DOS's critical-error codes 0 to 12
constexpr uint16_t kDriveNotReady = 152;
constexpr uint16_t kWriteFault = 160;
constexpr uint16_t kReadFault = 161;
constexpr uint16_t kGeneralFailure = 162;
constexpr uint16_t kRangeError = 201;  // a member file of more records than the counters hold

// Not a DOS error: a console write noticed Ctrl-Break. The run ends without an error report.
constexpr uint16_t kInterrupted = 0xFFFF;

// Nor these: a console write noticed that the process was asked to end by a signal (SIGTERM,
// SIGHUP), whose number is the low byte. The run ends as at Ctrl-Break.
constexpr uint16_t kEndRequestBase = 0xFE00;
constexpr uint16_t EndRequest(int signal) {
  return static_cast<uint16_t>(kEndRequestBase | (signal & 0xFF));
}
constexpr bool IsEndRequest(uint16_t error) { return (error & 0xFF00) == kEndRequestBase; }
constexpr uint16_t EndRequestSignal(uint16_t error) { return static_cast<uint16_t>(error & 0xFF); }

// The meaning of DOS error `error` in a few words, as lapsekeeper(1) gives it: "path not
// found" for 3; "unknown error" for a number the run never meets.
const char* DosErrorMeaning(uint16_t error);

// What the failed call was doing; the same errno means different things for each.
enum class Op { kOpen, kCreate, kRead, kWrite, kOther };

// Maps errno `err` from a call doing `op` to its DOS error number. Never returns 0.
uint16_t DosErrorFromErrno(int err, Op op);

// Maps Windows error code `code` (GetLastError) from a call doing `op` to its DOS error number.
// Never returns 0.
uint16_t DosErrorFromWindows(unsigned long code, Op op);

}  // namespace platform
