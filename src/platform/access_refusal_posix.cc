// SPDX-License-Identifier: MIT
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "platform/access_refusal.h"

namespace platform {
namespace {

// "rw-r--r--".
std::string ModeLetters(uint32_t mode) {
  std::string letters;
  for (int shift = 6; shift >= 0; shift -= 3) {
    letters += (mode >> shift) & 4 ? 'r' : '-';
    letters += (mode >> shift) & 2 ? 'w' : '-';
    letters += (mode >> shift) & 1 ? 'x' : '-';
  }
  return letters;
}

// A user's or group's name, or its number when the system has no name for it.
std::string NameOf(const std::string& name, uint32_t id) {
  return name.empty() ? std::to_string(id) : name;
}

}  // namespace

std::string AccessRefusalWords(const Ownership& o, Need need) {
  const bool as_owner = o.user == o.owner || o.user == 0;
  // The bits that speak for the run's user: the owner's, the group's or everyone else's.
  const int shift = as_owner ? 6 : o.user_in_group ? 3 : 0;
  const uint32_t wanted = need == Need::kReadFile ? 4u : need == Need::kWriteFile ? 2u : 3u;
  const std::string mode = "mode " + ModeLetters(o.mode);
  const std::string owner = NameOf(o.owner_name, o.owner);
  const std::string user = "this run's user " + NameOf(o.user_name, o.user);
  const char* act = need == Need::kReadFile    ? "read it"
                    : need == Need::kWriteFile ? "write it"
                                               : "make files in it";
  if (as_owner && need != Need::kReadFile && (o.mode & 0200) == 0) {
    return "is read-only (" + mode + ", owner " + owner +
           "): give its owner write permission (chmod u+w) for the run to " + act;
  }
  if (((o.mode >> shift) & wanted) != wanted) {
    return "belongs to user " + owner + " and group " + NameOf(o.group_name, o.group) + " (" +
           mode + "), so " + user + " may not " + act + ": run as " + owner +
           ", or change its owner or mode";
  }
  return "has " + mode + ", yet the system does not let " + user + " " + act +
         " (an access control list, a file attribute or a read-only mount)";
}

Ownership OwnershipOf(uint32_t mode, uint32_t owner, uint32_t group) {
  Ownership o;
  o.mode = mode & 0777;
  o.owner = owner;
  o.group = group;
  o.user = static_cast<uint32_t>(geteuid());
  std::vector<char> buffer(16384);
  struct passwd pw {};
  struct passwd* found = nullptr;
  if (getpwuid_r(owner, &pw, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    o.owner_name = found->pw_name;
  }
  found = nullptr;
  if (getpwuid_r(o.user, &pw, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    o.user_name = found->pw_name;
  }
  struct group gr {};
  struct group* group_found = nullptr;
  if (getgrgid_r(group, &gr, buffer.data(), buffer.size(), &group_found) == 0 &&
      group_found != nullptr) {
    o.group_name = group_found->gr_name;
  }
  o.user_in_group = getegid() == group;
  const int count = getgroups(0, nullptr);
  if (count > 0) {
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) {
      o.user_in_group = o.user_in_group || groups[static_cast<size_t>(i)] == group;
    }
  }
  return o;
}

}  // namespace platform
