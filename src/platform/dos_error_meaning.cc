#include "platform/dos_error.h"

namespace platform {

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
    case kWriteProtected:
      return "disk is write-protected";
    case kWriteFault:
      return "device write fault";
    case kReadFault:
      return "device read fault";
    case kGeneralFailure:
      return "general failure";
    case kRangeError:
      return "range check error";
    default:
      return "unknown error";
  }
}

}  // namespace platform
