// SPDX-License-Identifier: MIT
// lkusers --rename: one member's name changed in place, under the lock a run takes. The name is
// taken as --import takes one (TakeName), and written, its length byte and its characters, with
// one write that also clears what is left of the old name: a kill leaves the old name or the new,
// and every other byte of the file stays as it is.
#pragma once

#include <string_view>

namespace lkusers {

// Gives the member `member` of `file_name` (a record number, or a name in any letter case) the
// name `name` (UTF-8; transliterated with `transliterate`), refusing one that another member
// holds in any letter case; says "record 7: OLD -> NEW" on standard output once it is synced.
// With `dry_run` writes nothing. Returns the exit status.
int RenameMember(std::string_view file_name, std::string_view member, std::string_view name,
                 bool transliterate, bool dry_run);

}  // namespace lkusers
