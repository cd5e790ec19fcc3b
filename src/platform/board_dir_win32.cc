#include <direct.h>

#include <cerrno>
#include <cstring>

#include "platform/board_dir.h"

namespace platform {

bool EnterDirectory(const std::string& dir, std::string* reason) {
  if (_chdir(dir.c_str()) == 0) return true;
  *reason = std::strerror(errno);
  return false;
}

// Windows takes DOS names as they are: the name is the host's own.
uint16_t HostPath(std::string_view name, bool, std::string* host_path) {
  *host_path = std::string(name);
  return 0;
}

}  // namespace platform
