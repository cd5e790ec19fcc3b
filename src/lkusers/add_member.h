// SPDX-License-Identifier: MIT
// lkusers --add: one member appended to an existing member file, under the lock a run takes. The
// record is laid out as --import lays one out (MakeMemberRecord) and written whole at the end of
// the file with one write, then synced: a cut leaves the file as it was or with a part-record at
// its end, which a run reports and --add refuses to append after, so that no record is ever
// shifted.
#pragma once

#include <string>
#include <string_view>

namespace lkusers {

struct NewMember {
  std::string name;   // UTF-8
  std::string level;  // as given; "0" when not
  std::string end;    // as given; empty for none
  bool transliterate = false;
};

// Appends `member` to the file `file_name`, refusing a name another member holds in any letter
// case and a file that ends in a part-record; says the new record's number on standard output
// once it is synced. With `dry_run` writes nothing. Returns the exit status.
int AddMember(std::string_view file_name, const NewMember& member, bool dry_run);

}  // namespace lkusers
