// SPDX-License-Identifier: MIT
#include "platform/dos_error.h"

namespace platform {

// Turns an error number into a fixed English phrase with one switch, keeping no state. Every
// phrase is a string literal, so the pointer stays valid for the whole run and must not be freed.
const char* DosErrorMeaning(uint16_t error) {
  switch (error) {
    case kFileNotFound:
      return "file not found";
    case kPathNotFound:
      return "path not found";
    case kTooManyOpenFiles:
      return "too many open files";
    case kAccessDenied:
      return "access denied";
    case kDiskReadError:
      return "disk read error";
    case kDiskWriteError:
      return "disk write error";
    case kInvalidNumber:
      return "invalid numeric format";
    case kInvalidDrive:
      return "invalid drive";
    case kFileExists:
      return "file exists";
    // DOS's critical-error codes 0 to 12, moved up by 150; Windows reports each of them.
    case kWriteProtected:
      return "disk is write-protected";
    // Critical codes without a constant are written as offsets: code 1 is 150 + 1 = 151.
    case kWriteProtected + 1:
      return "unknown unit";
    case kDriveNotReady:
      return "drive not ready";
    // Offset 2 is kDriveNotReady (152) above; a second label with that value would not compile.
    case kWriteProtected + 3:
      return "unknown command";
    case kWriteProtected + 4:
      return "CRC error in data";
    case kWriteProtected + 5:
      return "bad drive request structure length";
    case kWriteProtected + 6:
      return "disk seek error";
    case kWriteProtected + 7:
      return "unknown media type";
    case kWriteProtected + 8:
      return "sector not found";
    case kWriteProtected + 9:
      return "printer out of paper";
    case kWriteFault:
      return "device write fault";
    case kReadFault:
      return "device read fault";
    case kGeneralFailure:
      return "general failure";
    case kRangeError:
      return "range check error";
    // kInterrupted and the EndRequest values land here too, as does 0, so the result is never
    // null.
    default:
      return "unknown error";
  }
}

}  // namespace platform
