// SPDX-License-Identifier: MIT
// Root working as the board's owner (POSIX only): the nightly job started by root on a board that
// another user owns becomes that user, with that user's groups, before it opens anything of the
// board, as a service's User= would make it, so that every file it makes is the board's and no
// file a board user planted can be turned against root.
#pragma once

#include <cstdint>
#include <string>

namespace platform::user {

// True when the process runs as root (its effective user is 0).
bool RunningAsRoot();

// The owner of the directory `path` as it is now (a link followed), by its user and group;
// errno on failure.
int OwnerOf(const std::string& path, uint32_t* uid, uint32_t* gid);

// The name of user `uid` in the user database, or its number when it has none; the same for
// group `gid`.
std::string UserName(uint32_t uid);
std::string GroupName(uint32_t gid);

// Becomes user `uid` for good: its primary group and supplementary groups as the user database
// gives them (`gid` and no others for a user it does not know), then the user itself, real,
// effective and saved alike. Checks that root cannot be taken back. 0, or the errno of the step
// that failed (EPERM when root could be taken back).
int Become(uint32_t uid, uint32_t gid);

}  // namespace platform::user
