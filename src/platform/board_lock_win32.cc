// SPDX-License-Identifier: MIT
// Windows needs no lock of the board directory: the member file is opened without
// FILE_SHARE_DELETE (file_win32.cc), so while a run has it open its name cannot be taken by a
// rename, and a second run's open is refused by the sharing mode.
#include "platform/board_lock.h"

namespace platform {

BoardLock::~BoardLock() = default;

uint16_t LockBoardDirectory(std::string_view, Lock, int64_t* holder_pid, BoardLock* out) {
  *holder_pid = 0;
  out->held_elsewhere = false;
  return 0;
}

uint16_t LockDirectoryOf(std::string_view, Lock, int64_t* holder_pid, BoardLock* out) {
  *holder_pid = 0;
  out->held_elsewhere = false;
  return 0;
}

uint16_t NameLeadsToFile(const BoardLock&, std::string_view, const File&, bool* same) {
  *same = true;
  return 0;
}

}  // namespace platform
