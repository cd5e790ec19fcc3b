// SPDX-License-Identifier: MIT
// What lkusers says on standard error when something stands in the way: one line, starting
// "lkusers: ", naming the file and what went wrong in the operator's words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lkusers {

// Writes "lkusers: " `text` and a line end to standard error.
void Complain(const std::string& text);

// A DOS error number in words, with the number: "no such file (DOS error 2)".
std::string DescribeDosError(uint16_t error);

// Complains "NAME: DOING: WHAT (DOS error N)" and returns the exit status of a failed file.
int FileError(std::string_view name, std::string_view doing, uint16_t error);

}  // namespace lkusers
