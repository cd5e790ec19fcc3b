// SPDX-License-Identifier: MIT
// A member as the board's nights changed them: lkusers --history, each night that changed the
// member's level, end date or lapse block with the fields before and after; and the level a
// lapse took, which a renewal gives back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "input/member_record.h"
#include "lkusers/board_nights.h"

namespace lkusers {

// What a night made of a member, from its record before and after the night: "lapsed: level 50
// -> 10, lapse block cleared", "granted: end none -> 2027-02-09"; empty when it changed none of
// the fields a run changes.
std::string NightChangeWords(const input::MemberRecord& before, const input::MemberRecord& after);

struct LevelBeforeLapse {
  int16_t level = 0;
  std::string date;  // the lapse's night's date
};

// The level the member of `nights` (read for its record) held before the newest lapse among
// them: the newest night, not undone, whose copy after has the member at `lapsed` and whose copy
// before another level.
std::optional<LevelBeforeLapse> FindLevelBeforeLapse(const BoardNights& nights, int16_t lapsed);

// lkusers --history: prints the nights of the board of `file_name` that changed the member
// `member` (a record number, or a whole name in any letter case), oldest first. Returns the exit
// status.
int ShowMemberHistory(std::string_view file_name, std::string_view member);

}  // namespace lkusers
