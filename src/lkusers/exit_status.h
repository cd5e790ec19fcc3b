// SPDX-License-Identifier: MIT
// The exit statuses of lkusers, after the Debian and BSD conventions.
#pragma once

namespace lkusers {

constexpr int kExitSuccess = 0;
// A file that cannot be read or written, a row or a value refused, no such member.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 64;  // EX_USAGE: the arguments are wrong
constexpr int kExitInUse = 75;  // EX_TEMPFAIL: a run or another change holds the member file

}  // namespace lkusers
