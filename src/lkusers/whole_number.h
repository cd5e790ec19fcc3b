// SPDX-License-Identifier: MIT
// Whole numbers as an operator writes them in a CSV row or an argument: digits with at most one
// sign before them ("+5", "-5"; never "+-5" or " 5").
#pragma once

#include <cstdint>
#include <string_view>

namespace lkusers {

// True, with `*value` set, when `text` is such a number from `lowest` to `highest`.
bool ParseWholeNumber(std::string_view text, int32_t lowest, int32_t highest, int32_t* value);

// True when `text` is one or more digits and nothing else.
bool AllDigits(std::string_view text);

}  // namespace lkusers
