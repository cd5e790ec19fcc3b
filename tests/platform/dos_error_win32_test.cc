// SPDX-License-Identifier: MIT
// The one table from Windows error codes to DOS error numbers, with the call each code came from.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/dos_error.h"

namespace platform {
namespace {

struct CodeCase {
  const char* name;
  unsigned long code;
  Op op;
  uint16_t dos_error;
};

const CodeCase kCases[] = {
    // DOS's own numbers come through as they are.
    {"file not found", ERROR_FILE_NOT_FOUND, Op::kOpen, kFileNotFound},
    {"path not found", ERROR_PATH_NOT_FOUND, Op::kCreate, kPathNotFound},
    {"too many open files", ERROR_TOO_MANY_OPEN_FILES, Op::kOpen, kTooManyOpenFiles},
    {"access denied", ERROR_ACCESS_DENIED, Op::kCreate, kAccessDenied},
    {"invalid drive", ERROR_INVALID_DRIVE, Op::kCreate, 15},
    {"file exists", ERROR_FILE_EXISTS, Op::kCreate, kFileExists},
    {"already exists", ERROR_ALREADY_EXISTS, Op::kCreate, kFileExists},
    // Names no DOS directory holds are paths not found.
    {"invalid name", ERROR_INVALID_NAME, Op::kCreate, kPathNotFound},
    {"bad path name", ERROR_BAD_PATHNAME, Op::kOpen, kPathNotFound},
    {"name too long", ERROR_FILENAME_EXCED_RANGE, Op::kCreate, kPathNotFound},
    {"not a directory", ERROR_DIRECTORY, Op::kCreate, kPathNotFound},
    {"sharing violation", ERROR_SHARING_VIOLATION, Op::kOpen, kAccessDenied},
    {"lock violation", ERROR_LOCK_VIOLATION, Op::kWrite, kAccessDenied},
    // The device errors are DOS's critical-error codes, 150 up.
    {"write protected", ERROR_WRITE_PROTECT, Op::kCreate, kWriteProtected},
    {"not ready", ERROR_NOT_READY, Op::kOpen, 152},
    {"write fault", ERROR_WRITE_FAULT, Op::kWrite, kWriteFault},
    {"read fault", ERROR_READ_FAULT, Op::kRead, kReadFault},
    {"general failure", ERROR_GEN_FAILURE, Op::kOther, kGeneralFailure},
    // A full disk: no directory entry for a new file; a write that stores too little.
    {"disk full create", ERROR_DISK_FULL, Op::kCreate, kFileNotFound},
    {"disk full write", ERROR_DISK_FULL, Op::kWrite, kDiskWriteError},
    {"disk full other", ERROR_DISK_FULL, Op::kOther, kGeneralFailure},
    {"handle disk full write", ERROR_HANDLE_DISK_FULL, Op::kWrite, kDiskWriteError},
    // A stream that is not there fails as a closed descriptor does on POSIX.
    {"invalid handle", ERROR_INVALID_HANDLE, Op::kWrite, kGeneralFailure},
    // Whatever the table does not name is a general failure, never 0.
    {"broken pipe", ERROR_BROKEN_PIPE, Op::kWrite, kGeneralFailure},
    {"no error", ERROR_SUCCESS, Op::kOpen, kGeneralFailure},
    {"just below the device errors", ERROR_NO_MORE_FILES, Op::kOpen, kGeneralFailure},
    {"negative seek", ERROR_NEGATIVE_SEEK, Op::kOther, kGeneralFailure},
};

TEST(DosErrorWindowsTest, CodeMapsToTheDosErrorOfItsCall) {
  for (const CodeCase& c : kCases) {
    EXPECT_EQ(DosErrorFromWindows(c.code, c.op), c.dos_error) << c.name;
  }
}

TEST(DosErrorWindowsTest, EveryNumberTheTableGivesHasItsWords) {
  for (unsigned long code = 0; code < 2000; ++code) {
    for (Op op : {Op::kOpen, Op::kCreate, Op::kRead, Op::kWrite, Op::kOther}) {
      EXPECT_STRNE(DosErrorMeaning(DosErrorFromWindows(code, op)), "unknown error") << code;
    }
  }
}

}  // namespace
}  // namespace platform
