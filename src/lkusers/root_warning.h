// SPDX-License-Identifier: MIT
// The warning lkusers gives when root writes a member file on a board another user owns: the
// board's files are that user's, and a file of root's is one the board could no longer change.
#pragma once

#include <string_view>

#include "platform/board_owner.h"

namespace lkusers {

// Warns, when this process is root and the directory of the member file `file_name` belongs to
// another user, that the file keeps its owner and that lkusers is that user's to run.
void WarnRootChanging(std::string_view file_name);

// Whether this process is root and the directory `new_name` is to be made in belongs to another
// user, whose it is then in `*owner`: warns that the new file, `shown_name`, is made theirs.
bool WarnRootMaking(std::string_view new_name, std::string_view shown_name,
                    platform::BoardOwner* owner);

}  // namespace lkusers
