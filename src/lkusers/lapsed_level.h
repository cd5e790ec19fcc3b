// SPDX-License-Identifier: MIT
// The level a run lapses members to, read from the settings file beside the member file that
// lkusers changes: a renewal can then say when the member it renews stays at that level.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lkusers {

enum class LapsedLevel { kKnown, kNoSettings, kUnreadable };

// Reads the settings file LKEEP.CFG in the directory of the member file `member_file`, as a run
// started there reads it, into `*level`. kNoSettings when there is none there (a trial file
// kept on its own); kUnreadable when it cannot be read or holds no level a run takes, with
// `*why` saying what is wrong.
LapsedLevel ReadLapsedLevel(std::string_view member_file, int16_t* level, std::string* why);

}  // namespace lkusers
