// SPDX-License-Identifier: MIT
// The board directory's lock: one run at a time on a board, also when its member file is replaced
// by a rename (`cp x; mv x LKUSERS.DAT`), which the member file's own lock, held on the old file,
// does not see. A run, a preview, the member file tool and the nightly job take it beside the
// member file's lock, and a run asks before it says "completed" whether the member file's name
// still leads to the file it holds.
//
// On POSIX the lock is flock(2) on a descriptor of the directory itself, held open for as long as
// the BoardLock lives (board_lock_posix.cc). On Windows it is nothing (board_lock_win32.cc): the
// member file is opened there without FILE_SHARE_DELETE, so while a run has it open no other
// program can rename it, rename another file over it or remove it.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/file.h"

namespace platform {

// A board directory held locked; unlocked and closed when destroyed.
struct BoardLock {
  int fd = -1;  // the directory's descriptor (POSIX); -1 when none is held
  // The last LockBoardDirectory was refused because another process holds a lock in the way,
  // not because the directory could not be opened (5 as well, for one that may not be read).
  bool held_elsewhere = false;

  BoardLock() = default;
  BoardLock(const BoardLock&) = delete;
  BoardLock& operator=(const BoardLock&) = delete;
  ~BoardLock();
};

// Locks the directory `dir` (as a host path; "." for the working directory) without waiting:
// kExclusive keeps every other process's LockBoardDirectory off it, kShared only the exclusive
// ones. The lock is advisory, as LockWhole's is, and reaches the directory itself whatever links
// the path goes through. Returns 0 with `*out` holding it; 5 when another process holds a lock in
// the way, with `out->held_elsewhere` set and `*holder_pid` set to its process id where the
// system tells (0 otherwise); or the DOS error of opening the directory. On failure `*out` holds
// nothing.
uint16_t LockBoardDirectory(std::string_view dir, Lock kind, int64_t* holder_pid, BoardLock* out);

// LockBoardDirectory of the directory that holds the existing file the DOS name `name` reaches,
// found as an open finds it: the working directory for a name without a directory part. A name
// that reaches no file gives the look-up's error (2 or 3).
uint16_t LockDirectoryOf(std::string_view name, Lock kind, int64_t* holder_pid, BoardLock* out);

// Sets `*same` to whether `name`, one part without separators, found in the locked directory as
// an open finds it (the exact spelling, else the first in byte order of those that differ only in
// case, a link followed) is the open file `file`, by device and inode; false when there is no
// such entry. Returns 0 or the DOS error of asking the directory. Always the same on Windows.
uint16_t NameLeadsToFile(const BoardLock& board, std::string_view name, const File& file,
                         bool* same);

}  // namespace platform
