// SPDX-License-Identifier: MIT
// Why the system keeps the user a run is made by from a file or a directory, in the words of a
// refusal that follows the file's name ("is read-only (...)", "belongs to user bbs ..."): whose
// it is, its mode, and who the run is, so that the operator sees at once which of them to change.
// POSIX only: Windows says what it refuses in its own terms.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// What the system says of a file or directory and of the run's user, as far as a refusal needs.
struct Ownership {
  uint32_t mode = 0;  // the permission bits (0777)
  uint32_t owner = 0;
  std::string owner_name;  // "" when the user database does not know it
  uint32_t group = 0;
  std::string group_name;
  uint32_t user = 0;  // the run's effective user
  std::string user_name;
  bool user_in_group = false;  // the file's group is one of the run's
};

// What the run was refused.
enum class Need { kReadFile, kWriteFile, kMakeFilesIn };

// The words of the refusal, after the name of the file or directory. A file without its owner's
// write bit is read-only to its owner and, as DOS has it, to root as well.
std::string AccessRefusalWords(const Ownership& ownership, Need need);

// The Ownership of a file of `mode`, `owner` and `group`, for this process.
Ownership OwnershipOf(uint32_t mode, uint32_t owner, uint32_t group);

}  // namespace platform
