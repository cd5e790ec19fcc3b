// The exit statuses of lkusers, after the Debian and BSD conventions.
#pragma once

namespace lkusers {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;  // a file that cannot be read or made, a row that cannot be read
constexpr int kExitUsage = 64;   // EX_USAGE: the arguments are wrong

}  // namespace lkusers
