// SPDX-License-Identifier: MIT
#include "own_directory.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace fuzzing {
namespace {

// Keeps the scratch directory's path from its creation until the exit handler deletes the
// directory by it.
std::string g_dir;

void RemoveDir() {
  std::error_code ignored;
  std::filesystem::remove_all(g_dir, ignored);
}

}  // namespace

void EnterOwnDirectory() {
  char dir[] = "/dev/shm/lapsekeeper-fuzz-XXXXXX";
  char fallback[] = "/tmp/lapsekeeper-fuzz-XXXXXX";
  if (mkdtemp(dir) == nullptr || chdir(dir) != 0) {
    // The shorter fallback path fits in dir, terminator included, and brings fresh X's for
    // mkdtemp.
    std::memcpy(dir, fallback, sizeof fallback);
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0) std::abort();
  }
  g_dir = dir;
  std::atexit(RemoveDir);
}

}  // namespace fuzzing
