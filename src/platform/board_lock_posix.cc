// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/board_lock.h"
#include "platform/dos_error.h"
#include "platform/dos_name.h"
#include "platform/dos_path.h"

namespace platform {
namespace {

// The process that holds a flock(2) lock on the file `info` describes, as the system's list of
// locks (/proc/locks on Linux) gives it; 0 when the list cannot be read or names none.
int64_t FlockHolder(const struct stat& info) {
  std::FILE* locks = std::fopen("/proc/locks", "re");
  if (locks == nullptr) return 0;
  int64_t holder = 0;
  char line[256];
  while (holder == 0 && std::fgets(line, sizeof line, locks) != nullptr) {
    // "3: FLOCK  ADVISORY  WRITE 1234 fe:00:5358981 0 EOF"; a waiter's line has "->" before its
    // kind, and so is passed over with the locks of other kinds.
    char kind[16] = {}, mode[16] = {}, access[16] = {};
    long long pid = 0;
    unsigned device_major = 0, device_minor = 0;
    unsigned long long inode = 0;
    if (std::sscanf(line, "%*d: %15s %15s %15s %lld %x:%x:%llu", kind, mode, access, &pid,
                    &device_major, &device_minor, &inode) == 7 &&
        std::string_view(kind) == "FLOCK" && inode == info.st_ino &&
        device_major == major(info.st_dev) && device_minor == minor(info.st_dev) && pid > 0) {
      holder = pid;
    }
  }
  std::fclose(locks);
  return holder;
}

// The entry of `name` in the directory `dir_fd` as an open finds it: the exact spelling when it
// leads somewhere, else the first in byte order of the spellings that differ from it only in
// case; "" for none. Returns 0 or the DOS error of reading the directory.
uint16_t FindSpelling(int dir_fd, std::string_view name, std::string* found) {
  found->assign(name);
  struct stat info {};
  if (fstatat(dir_fd, found->c_str(), &info, 0) == 0) return 0;
  found->clear();
  const int listing_fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing_fd < 0) return DosErrorFromErrno(errno, Op::kOpen);
  DIR* listing = fdopendir(listing_fd);
  if (listing == nullptr) {
    const int err = errno;
    close(listing_fd);
    return DosErrorFromErrno(err, Op::kOpen);
  }
  while (struct dirent* entry = readdir(listing)) {
    const std::string_view candidate(entry->d_name);
    if (SameDosName(candidate, name) && (found->empty() || candidate < *found)) {
      found->assign(candidate);
    }
  }
  closedir(listing);
  return 0;
}

}  // namespace

BoardLock::~BoardLock() {
  // Closing the only descriptor of its open file description lets the lock go.
  if (fd >= 0) close(fd);
}

uint16_t LockBoardDirectory(std::string_view dir, Lock kind, int64_t* holder_pid, BoardLock* out) {
  *holder_pid = 0;
  out->held_elsewhere = false;
  if (out->fd >= 0) close(out->fd);
  out->fd = -1;
  // Nothing is ever written through this descriptor, and the lock has to be on the directory
  // that holds the member file's name: a path that reaches it through a link is followed, as the
  // member file's own open follows it, never refused.
  const std::string path = dir.empty() ? std::string(".") : std::string(dir);
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno, Op::kOpen);
  const int operation = (kind == Lock::kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  int result;
  do {
    result = flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    const int err = errno;
    uint16_t dos_error = kAccessDenied;
    if (err == EWOULDBLOCK) {
      out->held_elsewhere = true;
      struct stat info {};
      if (fstat(fd, &info) == 0) *holder_pid = FlockHolder(info);
    } else {
      dos_error = DosErrorFromErrno(err, Op::kOpen);
    }
    close(fd);
    return dos_error;
  }
  out->fd = fd;
  return 0;
}

uint16_t LockDirectoryOf(std::string_view name, Lock kind, int64_t* holder_pid, BoardLock* out) {
  *holder_pid = 0;
  out->held_elsewhere = false;
  std::string host_path;
  if (uint16_t err = ResolveDosPath(name, false, &host_path); err != 0) return err;
  const size_t slash = host_path.rfind('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : host_path.substr(0, slash);
  return LockBoardDirectory(dir, kind, holder_pid, out);
}

uint16_t NameLeadsToFile(const BoardLock& board, std::string_view name, const File& file,
                         bool* same) {
  *same = false;
  struct stat held {};
  if (fstat(file.fd, &held) != 0) return DosErrorFromErrno(errno, Op::kOther);
  std::string spelling;
  if (uint16_t err = FindSpelling(board.fd, name, &spelling); err != 0) return err;
  struct stat named {};
  // No entry of the name, or a link there that leads nowhere: not the file held.
  if (spelling.empty() || fstatat(board.fd, spelling.c_str(), &named, 0) != 0) return 0;
  *same = named.st_dev == held.st_dev && named.st_ino == held.st_ino;
  return 0;
}

}  // namespace platform
