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
// Z, the accented pairs (e and E acute, a and A umlaut, ...) and the Greek sigma and phi. Letters
// of one case only, such as e diaeresis or the German sharp s, stay as they are.
std::string FoldName(std::string_view cp437);

// FoldName of a name given in UTF-8, as the terminal gives it. The case is folded on the Unicode
// side first, so that a capital code page 437 lacks finds its small letter there: "ZOË"
// (capital E diaeresis) gives what "Zoë" gives. Empty when the text is not UTF-8 or holds a
// character that code page 437 has in neither case; `*bad` then receives it as given (an invalid
// sequence as its first byte).
std::optional<std::string> FoldTerminalName(std::string_view utf8, std::string* bad);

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
