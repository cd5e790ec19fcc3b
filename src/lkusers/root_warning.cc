// SPDX-License-Identifier: MIT
#include "lkusers/root_warning.h"

#include <string>

#include "platform/process.h"

namespace lkusers {
namespace {

// Words the warnings for root at work on another user's board: both callers ask
// RootOnAnothersBoard first, which fills in the owner, and Warn joins their `what` to the advice
// to run lkusers as that user.
void Warn(const platform::BoardOwner& owner, const std::string& what) {
  const std::string& user = owner.user_name;
  platform::WriteStandardError("lkusers: warning: running as root on the board of " + user + ": " +
                               what + ", but run lkusers as " + user + " (runuser -u " + user +
                               " -- lkusers ...)\n");
}

}  // namespace

void WarnRootChanging(std::string_view file_name) {
  platform::BoardOwner owner;
  if (!platform::RootOnAnothersBoard(file_name, &owner)) return;
  Warn(owner, "the member file keeps its owner");
}

bool WarnRootMaking(std::string_view new_name, std::string_view shown_name,
                    platform::BoardOwner* owner) {
  if (!platform::RootOnAnothersBoard(new_name, owner)) return false;
  // Uses `*owner` as the call above filled it in. Only the warning is given here; the file's owner
  // is not changed.
  Warn(*owner, std::string(shown_name) + " is made " + owner->user_name + "'s (group " +
                   owner->group_name + "), as the board's files are");
  return true;
}

}  // namespace lkusers
