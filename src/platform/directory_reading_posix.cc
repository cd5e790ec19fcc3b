// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/directory_reading.h"

namespace platform {
namespace {

// Opens, lists and reads directories by descriptor, each name looked up from a descriptor already
// held, so a look-up still reaches the same directory after that directory is renamed. The
// ReadDirectory filled by OpenHostDirectory or OpenDirectoryIn is what ListNames and ReadFileIn
// work from, and both leave its descriptor open. An errno that ends a call goes through Failure,
// which puts its words in `*why` and picks the Reading to return.
Reading Failure(int error, std::string* why) {
  *why = std::strerror(error);
  if (error == ENOENT) return Reading::kMissing;
  // O_NOFOLLOW refuses a link at the name with ELOOP; O_DIRECTORY anything else with ENOTDIR.
  if (error == ELOOP || error == ENOTDIR) return Reading::kRefused;
  return Reading::kFailed;
}

Reading OpenAt(int at, const std::string& name, bool follow, ReadDirectory* dir, std::string* why) {
  const int fd =
      openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
  if (fd < 0) return Failure(errno, why);
  // Moving from a local closes whatever descriptor `*dir` held before; a failed open returns
  // earlier and leaves `*dir` as it was.
  ReadDirectory opened;
  opened.fd = fd;
  *dir = std::move(opened);
  return Reading::kDone;
}

}  // namespace

ReadDirectory& ReadDirectory::operator=(ReadDirectory&& other) noexcept {
  // Moving onto itself would otherwise close the descriptor it is to keep.
  if (this != &other) {
    if (fd >= 0) close(fd);
    fd = other.fd;
    path = std::move(other.path);
    other.fd = -1;
  }
  return *this;
}

ReadDirectory::~ReadDirectory() {
  if (fd >= 0) close(fd);
}

Reading OpenHostDirectory(const std::string& path, ReadDirectory* dir, std::string* why) {
  return OpenAt(AT_FDCWD, path, true, dir, why);
}

Reading OpenDirectoryIn(const ReadDirectory& at, const std::string& name, ReadDirectory* dir,
                        std::string* why) {
  return OpenAt(at.fd, name, false, dir, why);
}

Reading ListNames(const ReadDirectory& dir, std::vector<DirectoryEntry>* names, std::string* why) {
  // A descriptor of its own for the listing: closedir closes it, and `dir` stays open.
  const int fd = openat(dir.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Failure(errno, why);
  DIR* listing = fdopendir(fd);
  if (listing == nullptr) {
    // close may overwrite errno, so the error of fdopendir is saved first.
    const int error = errno;
    close(fd);
    return Failure(error, why);
  }
  names->clear();
  // readdir returns null both at the end and on failure, and only errno tells them apart. It is
  // zeroed here and after each entry, since a failed fstatat would otherwise pass for a listing
  // error.
  errno = 0;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    DirectoryEntry listed{name};
    // An entry whose status cannot be had, such as one removed since readdir gave it, is still
    // listed, with both flags false.
    if (fstatat(dir.fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
      listed.directory = S_ISDIR(info.st_mode);
      listed.link = S_ISLNK(info.st_mode);
    }
    names->push_back(std::move(listed));
    errno = 0;
  }
  const int error = errno;
  closedir(listing);
  if (error != 0) return Failure(error, why);
  return Reading::kDone;
}

Reading ReadFileIn(const ReadDirectory& dir, const std::string& name, uint64_t most,
                   std::string* bytes, std::string* why) {
  const int fd = openat(dir.fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Failure(errno, why);
  struct stat info {};
  Reading reading = Reading::kDone;
  // The status is asked of the open descriptor, so it describes the very file read below, even if
  // the name is replaced meanwhile.
  if (fstat(fd, &info) != 0) {
    reading = Failure(errno, why);
  } else if (!S_ISREG(info.st_mode)) {
    *why = "not a regular file";
    reading = Reading::kRefused;
  } else if (static_cast<uint64_t>(info.st_size) > most) {
    *why = "longer than " + std::to_string(most) + " bytes";
    reading = Reading::kRefused;
  }
  bytes->clear();
  char buffer[65536];
  // The limit is checked again on what is read, as the file may grow after fstat. With `most`
  // 100000, a first read of 65536 leaves room for 34464 more; one byte beyond that is refused, and
  // `*bytes` keeps the first 65536.
  while (reading == Reading::kDone) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      reading = Failure(errno, why);
    } else if (got == 0) {
      break;
    } else if (bytes->size() + static_cast<size_t>(got) > most) {
      *why = "longer than " + std::to_string(most) + " bytes";
      reading = Reading::kRefused;
    } else {
      bytes->append(buffer, static_cast<size_t>(got));
    }
  }
  close(fd);
  return reading;
}

bool SameName(std::string_view a, std::string_view b) { return a == b; }

}  // namespace platform
