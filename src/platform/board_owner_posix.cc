// SPDX-License-Identifier: MIT
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/board_owner.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"

namespace platform {

// Tells root whether the directory holding a file is another user's, and fills in the owner that
// GiveFileTo then hands an open file to.
bool RootOnAnothersBoard(std::string_view name, BoardOwner* owner) {
  if (geteuid() != 0) return false;
  std::string host_path;
  // Resolved as for creating, so a file that does not exist yet still leads to its directory.
  if (ResolveDosPath(name, true, &host_path) != 0) return false;
  const size_t slash = host_path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : host_path.substr(0, slash);
  struct stat info {};
  if (stat(dir.c_str(), &info) != 0 || info.st_uid == 0) return false;
  owner->user = static_cast<uint32_t>(info.st_uid);
  owner->group = static_cast<uint32_t>(info.st_gid);
  std::vector<char> buffer(16384);
  struct passwd pw {};
  struct passwd* user = nullptr;
  // The result is not checked: a failure or an unknown id leaves the pointer null, and the number
  // serves as the name.
  getpwuid_r(info.st_uid, &pw, buffer.data(), buffer.size(), &user);
  owner->user_name = user != nullptr ? user->pw_name : std::to_string(owner->user);
  struct group gr {};
  struct group* group = nullptr;
  getgrgid_r(info.st_gid, &gr, buffer.data(), buffer.size(), &group);
  owner->group_name = group != nullptr ? group->gr_name : std::to_string(owner->group);
  return true;
}

uint16_t GiveFileTo(const File& file, const BoardOwner& owner) {
  // Works on the descriptor, so a rename meanwhile cannot turn it to another file.
  if (fchown(file.fd, static_cast<uid_t>(owner.user), static_cast<gid_t>(owner.group)) != 0) {
    return DosErrorFromErrno(errno, Op::kOther);
  }
  return 0;
}

}  // namespace platform
