// SPDX-License-Identifier: MIT
// Digits read as a number, with the one overflow rule of every number the program takes: from
// the settings file, the command lines and the rows lkusers imports. Each caller keeps its own
// form around the digits (a sign, a "$", a fixed width) and its own range.
#pragma once

#include <cstdint>
#include <string_view>

namespace input {

// True when `text` is one or more digits of `base` and nothing else, whatever number they make.
bool IsDigits(std::string_view text, unsigned base);

// Reads `text`, one or more digits of `base` (10, or 16 with the letters A to F in either case)
// and nothing else, as a number of at most `most`. Returns false, leaving `*value` alone, for an
// empty text, any other byte, or a value above `most`: the reading stops as soon as the value
// passes `most`, so that no length of digits can wrap it round to a small number.
bool ReadDigits(std::string_view text, unsigned base, uint64_t most, uint64_t* value);

}  // namespace input
