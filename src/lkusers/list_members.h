// SPDX-License-Identifier: MIT
// lkusers without a change to make: the member file as a table or as CSV, every whole record or
// those a filter selects. The file is read as it goes: a table takes two passes (its column
// widths, then its lines), CSV one; only a listing sorted by end date holds what it shows.
#pragma once

#include <string_view>

#include "lkusers/member_match.h"

namespace lkusers {

// Lists the members of `name` that `filter` selects, sorted by end date when it selects by one;
// returns the exit status.
int ListMembers(std::string_view name, bool csv, const MemberFilter& filter);

}  // namespace lkusers
