// SPDX-License-Identifier: MIT
// Fuzz target: any directory contents and any name looked up in it. The path found is always an
// entry of that directory, one whose name differs from the one asked for only in case (the name
// itself when it is there, else the first such entry in byte order), or for a create the name as
// given; never a path outside the directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "own_directory.h"
#include "platform/dos_path.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

// A name of up to 12 bytes from the data, none of them a separator or NUL.
std::string TakeName(const uint8_t*& data, size_t& size) {
  std::string name;
  size_t length = size > 0 ? data[0] % 13 : 0;
  if (size > 0) {
    ++data;
    --size;
  }
  for (; length > 0 && size > 0; --length, ++data, --size) {
    char c = static_cast<char>(data[0]);
    // Mostly letters that collide in case, so that lookups find several spellings.
    if ((data[0] & 0x80) == 0) c = "aAbBcC.lkLK1209"[data[0] % 15];
    if (c == '/' || c == '\\' || c == '\0') c = '_';
    name += c;
  }
  return name;
}

// The oracle's own comparison, apart from the code under test: equal but for ASCII letter case.
bool SameButForCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::EnterOwnDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
  if (size < 2) return 0;
  const bool creating = data[0] & 1;
  const size_t entries = data[1] % 8;
  data += 2;
  size -= 2;
  const std::string asked = TakeName(data, size);
  std::set<std::string> present;
  for (size_t i = 0; i < entries; ++i) {
    const bool directory = size > 0 && (data[0] & 1);
    std::string name = TakeName(data, size);
    if (name.empty() || name == "." || name == "..") continue;
    if (directory) {
      if (mkdir(name.c_str(), 0755) != 0) continue;
    } else {
      int fd = open(name.c_str(), O_WRONLY | O_CREAT, 0644);
      if (fd < 0) continue;
      close(fd);
    }
    present.insert(name);
  }
  if (asked.empty() || asked == "." || asked == "..") return 0;

  std::string host_path;
  struct stat info {};
  const uint16_t error = platform::ResolveDosPath(asked, creating, &host_path, &info);
  std::string expected;
  if (present.count(asked) != 0) {
    expected = asked;
  } else {
    for (const std::string& name : present) {
      if (SameButForCase(name, asked)) {
        expected = name;
        break;
      }
    }
  }
  if (expected.empty()) {
    Check(creating ? (error == 0 && host_path == asked) : error == 2);
    return 0;
  }
  Check(error == 0);
  Check(host_path == expected);
  Check(host_path.find('/') == std::string::npos);
  return 0;
}
