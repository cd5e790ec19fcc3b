// SPDX-License-Identifier: MIT
#include "lkusers/messages.h"

#include "lkusers/exit_status.h"
#include "lkusers/shown_text.h"
#include "platform/dos_error.h"
#include "platform/process.h"

namespace lkusers {

// Builds one-line error messages and sends them to standard error. FileError joins the file name,
// the action under way and DescribeDosError's words, hands the line to Complain for the program's
// prefix and line end, and gives back the failure status, so that a caller can report and return
// in one statement.
void Complain(const std::string& text) { platform::WriteStandardError("lkusers: " + text + "\n"); }

std::string DescribeDosError(uint16_t error) {
  std::string what;
  switch (error) {
    case platform::kFileNotFound:
      what = "no such file";
      break;
    case platform::kPathNotFound:
      what = "no such directory";
      break;
    case platform::kTooManyOpenFiles:
      what = "too many open files";
      break;
    case platform::kAccessDenied:
      what = "access denied (read-only, a directory, or not a regular file)";
      break;
    case platform::kFileExists:
      what = "the file exists; lkusers never replaces a file";
      break;
    case platform::kDiskReadError:
      what = "the file ended early";
      break;
    case platform::kDiskWriteError:
      what = "the disk is full";
      break;
    case platform::kWriteProtected:
      what = "the disk is read-only";
      break;
    // The suffix added below still tells the operator which number it was.
    default:
      what = "input/output error";
      break;
  }
  return what + " (DOS error " + std::to_string(error) + ")";
}

int FileError(std::string_view name, std::string_view doing, uint16_t error) {
  // Only the name passes through Shown; `doing` is printed exactly as given.
  Complain(Shown(name) + ": " + std::string(doing) + ": " + DescribeDosError(error));
  return kExitFailure;
}

}  // namespace lkusers
