// SPDX-License-Identifier: MIT
// Whose a board is, for a tool that root runs on a board another user owns: a board's files are
// its user's, so the tool warns, and gives the files it makes there to that user, since a file of
// root's is one the board's user could no longer change. POSIX only: Windows knows no root.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace platform {

// The owner and group of the directory that holds a file.
struct BoardOwner {
  uint32_t user = 0;
  std::string user_name;  // its name, or its number when the system has none
  uint32_t group = 0;
  std::string group_name;  // likewise
};

// Whether this process runs as root (its effective user) and the directory that holds the file
// `name`, a name as the file services take it (the file need not exist yet), belongs to another
// user; `*owner` then says whose it is. False when the directory cannot be found.
bool RootOnAnothersBoard(std::string_view name, BoardOwner* owner);

// Gives the open file `file` to `owner`, its user and group. Returns 0 or the DOS error.
uint16_t GiveFileTo(const File& file, const BoardOwner& owner);

}  // namespace platform
