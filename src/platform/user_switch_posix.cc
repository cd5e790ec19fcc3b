// SPDX-License-Identifier: MIT
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/user_switch.h"

namespace platform::user {

// Looks up a path's owner and the names of users and groups, and switches the process to another
// user. The ids OwnerOf gives are in the form Become takes, and Become changes groups before the
// user because it needs root's rights for them.
bool RunningAsRoot() { return geteuid() == 0; }

int OwnerOf(const std::string& path, uint32_t* uid, uint32_t* gid) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return errno;
  *uid = info.st_uid;
  *gid = info.st_gid;
  return 0;
}

std::string UserName(uint32_t uid) {
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  // An unknown user gives 0 with `found` null, so both are tested. The name lies in `buffer` and
  // is copied into the returned string before that goes.
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return found->pw_name;
  }
  return std::to_string(uid);
}

std::string GroupName(uint32_t gid) {
  std::vector<char> buffer(16384);
  struct group entry {};
  struct group* found = nullptr;
  if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return found->gr_name;
  }
  return std::to_string(gid);
}

int Become(uint32_t uid, uint32_t gid) {
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  gid_t group = gid;
  int result;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    // The database's primary group wins over `gid`: for 1000:50 with primary group 1000, the group
    // becomes 1000.
    group = found->pw_gid;
    result = initgroups(found->pw_name, group);
  } else {
    const gid_t only = gid;
    // Replaces the whole supplementary list, so none of root's groups stay.
    result = setgroups(1, &only);
  }
  if (result != 0) return errno;
  if (setresgid(group, group, group) != 0) return errno;
  if (setresuid(uid, uid, uid) != 0) return errno;
  // A switch that left root within reach is no switch.
  if (uid != 0 && (setuid(0) == 0 || geteuid() == 0 || getuid() == 0)) return EPERM;
  return 0;
}

}  // namespace platform::user
