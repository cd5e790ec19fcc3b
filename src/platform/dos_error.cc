// SPDX-License-Identifier: MIT
#include "platform/dos_error.h"

#include <cerrno>

namespace platform {

uint16_t DosErrorFromErrno(int err, Op op) {
  switch (err) {
    case ENOENT:
      // A create makes the file itself: what is missing is a directory on the way, such as an
      // output directory removed during the run.
      return op == Op::kCreate ? kPathNotFound : kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
      return kAccessDenied;
    case EEXIST:
      return kFileExists;
    case EROFS:
      return kWriteProtected;
    case EIO:
      if (op == Op::kRead) return kReadFault;
      if (op == Op::kWrite) return kWriteFault;
      return kGeneralFailure;
    case ENOSPC:
    case EDQUOT:
      // Creating a file on a full disk fails for want of a directory entry; a write that cannot
      // store its bytes is a short write.
      if (op == Op::kCreate) return kFileNotFound;
      if (op == Op::kWrite) return kDiskWriteError;
      return kGeneralFailure;
    case EFBIG:
      return op == Op::kWrite ? kDiskWriteError : kGeneralFailure;
    default:
      return kGeneralFailure;
  }
}

}  // namespace platform
