// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/board_dir.h"
#include "platform/dos_path.h"

namespace platform {

// Changes the working directory of the whole process, from which relative names then start, and
// leaves finding a DOS name to ResolveDosPath, whose result passes through unchanged.
bool EnterDirectory(const std::string& dir, std::string* reason) {
  if (chdir(dir.c_str()) == 0) return true;
  *reason = std::strerror(errno);
  return false;
}

uint16_t HostPath(std::string_view name, bool creating, std::string* host_path) {
  return ResolveDosPath(name, creating, host_path);
}

}  // namespace platform
