// The program's exit statuses. A run-time error, and a stop for an input file that cannot be
// opened, end with the DOS error number itself.
#pragma once

namespace run {

constexpr int kExitSuccess = 0;
constexpr int kExitUsage = 64;         // an argument the program does not take (EX_USAGE)
constexpr int kExitInterrupted = 255;  // Ctrl-Break

}  // namespace run
