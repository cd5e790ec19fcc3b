// SPDX-License-Identifier: MIT
// Which members an operator means: a name compared without regard to letter case, and the
// filters of a listing (end date within some days, a level, a part of the name).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lkusers/member_listing.h"

namespace lkusers {

// `cp437` with each letter that code page 437 has in both cases made a capital: the letters A to
// Z and the accented pairs (e and E acute, a and A umlaut, ...). Letters of one case only, such
// as the German sharp s, stay as they are.
std::string FoldName(std::string_view cp437);

struct MemberFilter {
  // Members with an end date whose days left, as a run counts them, are at most this many; past
  // and lapsed ones included.
  std::optional<int32_t> expiring_within;
  std::optional<int16_t> level;
  // FoldName of the text that the name must contain.
  std::optional<std::string> folded_name_part;
};

bool FiltersAnything(const MemberFilter& filter);

// True when `member` passes every filter that is set.
bool Selects(const MemberFilter& filter, const ListedMember& member);

}  // namespace lkusers
