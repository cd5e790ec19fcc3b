// SPDX-License-Identifier: MIT
// Root on another user's board: the job, --undo and --finish started as root on a board that
// another user owns work as that user, or refuse.
#pragma once

#include <string>

#include "nightly/job_log.h"
#include "nightly/night.h"

namespace nightly {

// No permission (sysexits): the job could not become the board's owner.
constexpr int kExitNoPermission = 77;

// Started as root on the board directory `board` of another user, becomes that user and its
// groups and says so on `log`; as any other user, or on root's own board, does nothing. 77 with
// a line naming the owner and the command to run as that user (`command`, the job's words) when
// it cannot.
base::Status WorkAsOwner(const std::string& board, const std::string& command, JobLog& log);

}  // namespace nightly
