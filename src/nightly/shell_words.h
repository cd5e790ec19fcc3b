// SPDX-License-Identifier: MIT
// Words the job prints for the operator to paste into a shell: a path or name quoted so that a
// shell takes it whole, and the systemd unit of a board, escaped as systemd-escape --path does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nightly {

// `word` as is when a shell takes it so, else in single quotes ('it'\''s').
std::string ShellQuoted(std::string_view word);

// The words joined by spaces, each ShellQuoted.
std::string ShellLine(const std::vector<std::string>& words);

// The instance name systemd gives the absolute path `path` ("/srv/bbs-big" gives
// "srv-bbs\x2dbig"): slashes become "-", and every byte but a letter, digit, ":", "_" or a "."
// not leading becomes "\xNN".
std::string UnitInstance(std::string_view path);

}  // namespace nightly
