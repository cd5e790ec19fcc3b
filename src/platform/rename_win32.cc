// SPDX-License-Identifier: MIT
#include <windows.h>

#include <string>

#include "platform/dos_error.h"
#include "platform/rename.h"

namespace platform {

uint16_t RenameNew(std::string_view from, std::string_view to) {
  // Without MOVEFILE_REPLACE_EXISTING the move refuses a file of that name in any letter case.
  if (!MoveFileExA(std::string(from).c_str(), std::string(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
    return DosErrorFromWindows(GetLastError(), Op::kCreate);
  }
  return 0;
}

uint16_t Remove(std::string_view name) {
  if (!DeleteFileA(std::string(name).c_str())) {
    return DosErrorFromWindows(GetLastError(), Op::kOther);
  }
  return 0;
}

}  // namespace platform
