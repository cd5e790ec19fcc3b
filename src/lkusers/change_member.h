// SPDX-License-Identifier: MIT
// lkusers --set and --renew: one member's level, end date or lapse block changed in place, under
// the lock a run takes. Only the bytes of the fields that change are written, each field with one
// write at its offset, so every other byte of the file stays as it is, also a field the board
// writes meanwhile.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lkusers {

struct MemberChange {
  std::optional<int16_t> level;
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
