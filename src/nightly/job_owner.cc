// SPDX-License-Identifier: MIT
#include "nightly/job_owner.h"

#include "platform/user_switch.h"

namespace nightly {

// Moves a job that was started as root over to the user who owns the board directory. It returns
// at once for any other user and for a board that root owns; otherwise the owner's name is looked
// up before the switch, as both the refusal and the log line need it. The process keeps the new
// user afterwards, so later steps run with that user's rights.
base::Status WorkAsOwner(const std::string& board, const std::string& command, JobLog& log) {
  if (!platform::user::RunningAsRoot()) return Done();
  uint32_t uid = 0;
  uint32_t gid = 0;
  if (int error = platform::user::OwnerOf(board, &uid, &gid); error != 0) {
    return Failed(kExitNoInput, "cannot enter the board directory " + board + ": " +
                                    platform::job::ErrorWords(error) + "; nothing was done");
  }
  if (uid == 0) return Done();
  const std::string owner = platform::user::UserName(uid);
  if (int error = platform::user::Become(uid, gid); error != 0) {
    return Failed(kExitNoPermission, "started as root on the board of " + owner + " in " + board +
                                         ", but cannot work as " + owner + ": " +
                                         platform::job::ErrorWords(error) +
                                         "; nothing was done. Run it as " + owner +
                                         ": runuser -u " + owner + " -- " + command);
  }
  // Said only once the switch has succeeded, so a refusal leaves no such line.
  Say(log, "started as root on the board of " + owner + " in " + board + ": working as " + owner +
               " with " + owner + "'s groups, so that what the job makes is the board's");
  return Done();
}

}  // namespace nightly
