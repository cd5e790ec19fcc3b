// SPDX-License-Identifier: MIT
// The words of an access refusal, from whose a file is, its mode and who the run is: the owner's
// own read-only file, another user's file, a group the run is or is not in, a directory, and a
// refusal the mode does not explain.
#include "platform/access_refusal.h"

#include <gtest/gtest.h>

namespace {

using platform::AccessRefusalWords;
using platform::Need;
using platform::Ownership;

Ownership Of(uint32_t mode, uint32_t owner, uint32_t user, bool in_group = false) {
  Ownership o;
  o.mode = mode;
  o.owner = owner;
  o.owner_name = owner == 1001 ? "bbs" : owner == 0 ? "root" : "";
  o.group = 1001;
  o.group_name = "staff";
  o.user = user;
  o.user_name = user == 1001 ? "bbs" : user == 0 ? "root" : user == 65534 ? "nobody" : "";
  o.user_in_group = in_group;
  return o;
}

TEST(AccessRefusal, SaysWhoseItIsItsModeAndWhatToChange) {
  struct Case {
    const char* name;
    Ownership ownership;
    Need need;
    const char* words;
  };
  const Case cases[] = {
      {"the owner's read-only file", Of(0444, 1001, 1001), Need::kWriteFile,
       "is read-only (mode r--r--r--, owner bbs): give its owner write permission (chmod u+w) for "
       "the run to write it"},
      {"root meets a read-only file as DOS does", Of(0444, 1001, 0), Need::kWriteFile,
       "is read-only (mode r--r--r--, owner bbs): give its owner write permission (chmod u+w) for "
       "the run to write it"},
      {"another user's file", Of(0644, 1001, 65534), Need::kWriteFile,
       "belongs to user bbs and group staff (mode rw-r--r--), so this run's user nobody may not "
       "write it: run as bbs, or change its owner or mode"},
      {"a group the run is in but may not write", Of(0644, 1001, 65534, true), Need::kWriteFile,
       "belongs to user bbs and group staff (mode rw-r--r--), so this run's user nobody may not "
       "write it: run as bbs, or change its owner or mode"},
      {"users without names are numbers", Of(0600, 4242, 4343), Need::kReadFile,
       "belongs to user 4242 and group staff (mode rw-------), so this run's user 4343 may not "
       "read it: run as 4242, or change its owner or mode"},
      {"a directory of another user", Of(0755, 1001, 65534), Need::kMakeFilesIn,
       "belongs to user bbs and group staff (mode rwxr-xr-x), so this run's user nobody may not "
       "make files in it: run as bbs, or change its owner or mode"},
      {"the owner's read-only directory", Of(0555, 1001, 1001), Need::kMakeFilesIn,
       "is read-only (mode r-xr-xr-x, owner bbs): give its owner write permission (chmod u+w) for "
       "the run to make files in it"},
      {"a read-only file may still be read", Of(0444, 1001, 1001), Need::kReadFile,
       "has mode r--r--r--, yet the system does not let this run's user bbs read it (an access "
       "control list, a file attribute or a read-only mount)"},
      {"the group may write, yet the system refuses", Of(0664, 1001, 65534, true), Need::kWriteFile,
       "has mode rw-rw-r--, yet the system does not let this run's user nobody write it (an "
       "access control list, a file attribute or a read-only mount)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AccessRefusalWords(c.ownership, c.need), c.words) << c.name;
  }
}

}  // namespace
