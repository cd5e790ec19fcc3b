// SPDX-License-Identifier: MIT
#include <windows.h>

#include "platform/dos_error.h"

namespace platform {

// Windows keeps DOS's error numbers: the first ones are the numbers a run reports as they are,
// and the device errors 19 to 31 are DOS's critical-error codes 0 to 12 moved up by 19, which a
// run reports as 150 plus the code.
uint16_t DosErrorFromWindows(unsigned long code, Op op) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_DRIVE:
      return static_cast<uint16_t>(code);
    // A standard stream that is not there fails its writes as a closed descriptor does on POSIX.
    case ERROR_INVALID_HANDLE:
      return kGeneralFailure;
    // Names that no DOS directory could hold are paths DOS would not find.
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_BAD_NETPATH:
      return kPathNotFound;
    // A file another program holds open without sharing is refused as DOS's SHARE refuses it.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return kAccessDenied;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return kFileExists;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      // Creating a file on a full disk fails for want of a directory entry; a write that cannot
      // store its bytes is a short write.
      if (op == Op::kCreate) return kFileNotFound;
      if (op == Op::kWrite) return kDiskWriteError;
      return kGeneralFailure;
    default:
      if (code >= ERROR_WRITE_PROTECT && code <= ERROR_GEN_FAILURE) {
        return static_cast<uint16_t>(kWriteProtected + (code - ERROR_WRITE_PROTECT));
      }
      return kGeneralFailure;
  }
}

}  // namespace platform
