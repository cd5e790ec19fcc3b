// SPDX-License-Identifier: MIT
// lkusers --set and --renew: one member's level, end date or lapse block changed in place, under
// the lock a run takes. The fields that change are written with one write, of the span from the
// first of them to the last, so that no kill leaves half a change; every byte outside it stays as
// it is, and those between the fields are read again just before, keeping what the board wrote.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lkusers {

struct MemberChange {
  std::optional<int16_t> level;       // with --set, or with --renew in the same write
  std::optional<uint32_t> end;        // packed, time word 0; 0 for none
  std::optional<int32_t> renew_days;  // days after the later of today and the member's end
  bool clear_block = false;
};

// Changes the member `member` of the file `file_name`: a record number, or a name compared whole
// without regard to letter case (UTF-8, as the terminal gives it). Prints the member's table line
// before and after; with `dry_run` writes nothing. Returns the exit status.
int ChangeMember(std::string_view file_name, std::string_view member, const MemberChange& change,
                 bool dry_run);

}  // namespace lkusers
