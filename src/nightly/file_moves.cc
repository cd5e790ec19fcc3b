// SPDX-License-Identifier: MIT
#include "nightly/file_moves.h"

#include <cerrno>
#include <vector>

#include "input/cp437.h"
#include "input/member_record.h"

namespace nightly {

using platform::job::Follow;
using platform::job::Handle;

// Locks the board and its member file for a change by hand or by the job, writes planned fields
// into that file in place, and puts back or tidies files in a directory. LockMemberFile goes
// through LockBoard first, and WriteFields needs a file open for writing, as LockMemberFile opens
// it. The locking functions answer with a base::Status that carries words for the operator; the
// writing ones answer with an error number, 0 for success.
base::Status LockBoard(const Night& night, const std::string& doing, Handle* board) {
  const std::string& name = night.paths.member_file;
  // "data/members" gives "data", "/members" gives "/" and a bare "members" gives ".", opened
  // relative to the night's board.
  const size_t slash = name.rfind('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : name.substr(0, slash);
  // A descriptor of its own, so that the lock goes with it: the night's handle of the board
  // lives on.
  int error = platform::job::OpenDirectory(night.board, dir, Follow::kYes, board);
  if (error != 0) {
    return Failed(kExitNoInput, "cannot open the board directory " + dir +
                                    " to lock it: " + Words(error) + "; " + doing);
  }
  error = platform::job::LockDirectory(*board);
  // EAGAIN means that another holder has the lock, which passes with time, so it gets a status of
  // its own.
  if (error == EAGAIN) {
    return Failed(kExitTryLater, "the board directory " + dir + " is in use by a run or lkusers; " +
                                     doing + ", try again when it has ended");
  }
  if (error != 0) {
    return Failed(kExitIoError,
                  "cannot lock the board directory " + dir + ": " + Words(error) + "; " + doing);
  }
  return Done();
}

base::Status LockMemberFile(const Night& night, const std::string& doing, Handle* board,
                            Handle* file) {
  // When a later step fails, `*board` still holds the directory's lock until the caller lets go of
  // it.
  if (base::Status locked = LockBoard(night, doing, board); !locked.ok()) return locked;
  const std::string& name = night.paths.member_file;
  if (int error = platform::job::OpenFile(night.board, name, Follow::kYes, true, file);
      error != 0) {
    return Failed(kExitNoInput, "cannot open the member file " + name + ": " + Words(error) +
                                    OwnerWords(night.board, night.board, name, name, error) + "; " +
                                    doing);
  }
  // Stays 0 when no process is reported, and the message then leaves the process out.
  int64_t holder = 0;
  if (platform::job::LockExclusive(*file, &holder) != 0) {
    return Failed(kExitTryLater,
                  "the member file " + name + " is in use by a run or lkusers" +
                      (holder != 0 ? " (process " + std::to_string(holder) + ")" : "") + "; " +
                      doing + ", try again when it has ended");
  }
  return Done();
}

// Stops at the first failure without a sync. Fields written before it stay written, so an error
// does not mean that the file is unchanged.
int WriteFields(const Handle& file, const FieldPlan& plan) {
  for (const FieldWrite& write : plan.writes) {
    if (int error = platform::job::WriteAt(file, write.offset, write.bytes); error != 0) {
      return error;
    }
  }
  return platform::job::Sync(file);
}

int ClearTemporaries(const Handle& dir) {
  std::vector<platform::job::Entry> left;
  int error = platform::job::ListDirectory(dir, &left);
  // The listing is complete before the first removal. A failed removal ends the loop and leaves
  // the remaining temporaries in place.
  for (size_t i = 0; error == 0 && i < left.size(); ++i) {
    if (!left[i].directory && !left[i].link && IsTemporaryName(left[i].name)) {
      error = platform::job::Remove(dir, left[i].name);
    }
  }
  return error;
}

std::string Shown(std::string_view name) {
  std::string shown(name);
  for (char& c : shown) {
    // Where char is signed, bytes from 0x80 up are negative; without the cast they would count as
    // below 0x20, and UTF-8 letters would turn into question marks.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return shown;
}

std::string KeptWords(const KeptField& kept) {
  return "record " + std::to_string(kept.record) + " (" + input::NameForTerminal(kept.name) +
         "): its " + FieldWords(kept.field) + " is " + kept.value + " now";
}

int PutFile(const Handle& dir, const std::string& name, std::string_view bytes, uint32_t mode) {
  platform::job::Identity identity;
  // The caller's `mode` also stands when the name is there but is not a regular file.
  if (platform::job::DescribeIn(dir, name, &identity) == 0 && identity.regular) {
    mode = identity.mode;
  }
  return ReplaceFile(dir, name, bytes, mode);
}

}  // namespace nightly
