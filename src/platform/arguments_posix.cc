// SPDX-License-Identifier: MIT
#include "platform/arguments.h"

namespace platform {

// Copies argv without its first word, or nothing when argc is 0; file names pass through
// unchanged.
std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::string FileNameArgument(std::string_view argument) { return std::string(argument); }

}  // namespace platform
