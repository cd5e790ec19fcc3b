// SPDX-License-Identifier: MIT
// lkusers --import: a new member file from a CSV file, standard input ("-") or a pipe. The file
// appears under its name only when it is whole, and never in place of a file of that name.
#pragma once

#include <string_view>

namespace lkusers {

// The most row errors shown; the rest are counted.
constexpr size_t kRowErrorsShown = 20;

// Makes `new_name` from the rows of `csv_name`, names transliterated with `transliterate`
// (TakeName); says what was done to each row on standard error, and how many members it wrote on
// standard output. Returns the exit status.
int ImportFile(std::string_view csv_name, std::string_view new_name, bool transliterate);

}  // namespace lkusers
