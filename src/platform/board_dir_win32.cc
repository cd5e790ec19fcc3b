// SPDX-License-Identifier: MIT
#include <direct.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/board_dir.h"
#include "platform/dos_error.h"

namespace platform {

bool EnterDirectory(const std::string& dir, std::string* reason) {
  if (_chdir(dir.c_str()) == 0) return true;
  *reason = std::strerror(errno);
  return false;
}

// Windows takes DOS names as they are and matches them without regard to case, so the name is
// the host's own; only whether it is there is asked.
uint16_t HostPath(std::string_view name, bool creating, std::string* host_path) {
  const std::string path(name);
  const size_t separator = path.find_last_of("\\/");
  if (separator != std::string::npos) {
    const std::string dir = separator == 0 ? path.substr(0, 1) : path.substr(0, separator);
    const DWORD attributes = GetFileAttributesA(dir.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return kPathNotFound;
    }
  }
  if (!creating && GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    return kFileNotFound;
  }
  *host_path = path;
  return 0;
}

}  // namespace platform
