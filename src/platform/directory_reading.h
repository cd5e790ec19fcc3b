// SPDX-License-Identifier: MIT
// Reading what another program left in a directory, such as the nightly job's nights under the
// board's backups directory: a directory held open and listed, and its files read by name within
// it, none of them through a link and never waiting on a FIFO, so that a name planted there
// reaches nothing outside it. On POSIX by descriptor (directory_reading_posix.cc); on Windows by
// path, a reparse point at a name refused as a link is (directory_reading_win32.cc).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// An open directory, closed when it goes.
struct ReadDirectory {
  int fd = -1;       // POSIX: its descriptor
  std::string path;  // Windows: its path, which each call looks up again

  ReadDirectory() = default;
  ReadDirectory(ReadDirectory&& other) noexcept : fd(other.fd), path(std::move(other.path)) {
    other.fd = -1;
  }
  ReadDirectory& operator=(ReadDirectory&& other) noexcept;
  ReadDirectory(const ReadDirectory&) = delete;
  ReadDirectory& operator=(const ReadDirectory&) = delete;
  ~ReadDirectory();
};

enum class Reading : uint8_t {
  kDone,
  kMissing,  // no such name
  kRefused,  // a link, or not what was asked for (a directory, a regular file), or too long
  kFailed,   // the system's call failed
};

// Opens the host directory `path` (relative to the working directory unless it starts at the
// root), following links on the way as any open does. `*why` gets the system's words on failure.
Reading OpenHostDirectory(const std::string& path, ReadDirectory* dir, std::string* why);

// Opens the directory `name` within `at`, refusing a link at the name whatever it leads to.
Reading OpenDirectoryIn(const ReadDirectory& at, const std::string& name, ReadDirectory* dir,
                        std::string* why);

struct DirectoryEntry {
  std::string name;
  bool directory = false;  // as the name itself is, never following a link
  bool link = false;
};

// The names of `dir` but "." and "..", in no set order.
Reading ListNames(const ReadDirectory& dir, std::vector<DirectoryEntry>* names, std::string* why);

// The whole regular file `name` within `dir`, refusing a link at the name, anything but a regular
// file (the open never waits for a FIFO's other end) and a file of more than `most` bytes.
Reading ReadFileIn(const ReadDirectory& dir, const std::string& name, uint64_t most,
                   std::string* bytes, std::string* why);

// True when the names `a` and `b` of one directory are the same name as the system matches names:
// byte for byte on POSIX, where lkusers finds a file's own name on the disk; without regard to the
// letter case on Windows, which takes a name as it is given.
bool SameName(std::string_view a, std::string_view b);

}  // namespace platform
