// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "platform/syscalls.h"

namespace platform::sys {

// Every function passes its arguments to one C library call and hands back its result, with errno
// left as that call set it. Nothing is retried here, so a partial or interrupted read or write
// reaches the caller as it is.
int Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t Read(int fd, void* data, size_t size) { return ::read(fd, data, size); }
ssize_t Write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
off_t Seek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
int Fstat(int fd, struct stat* info) { return ::fstat(fd, info); }
// `*size` is written only on success; after -1 it holds what the caller had there.
int FileSize(int fd, off_t* size) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return -1;
  *size = info.st_size;
  return 0;
}
int Stat(const char* path, struct stat* info) { return ::stat(path, info); }
int Lstat(const char* path, struct stat* info) { return ::lstat(path, info); }
int Truncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int Lock(int fd, int command, struct flock* lock) { return ::fcntl(fd, command, lock); }
int Close(int fd) { return ::close(fd); }
// The 0 is the lowest number the copy may take: with 0 to 2 in use it gets 3 or above.
int Duplicate(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }
int SyncFileSystem(int fd) { return ::syncfs(fd); }
int SyncFile(int fd) { return ::fsync(fd); }
int RenameNoReplace(const char* from, const char* to) {
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}
int Link(const char* from, const char* to) { return ::link(from, to); }
int Unlink(const char* path) { return ::unlink(path); }
DIR* OpenDir(const char* path) { return ::opendir(path); }
// Null means the end or an error; only errno, set to 0 before the call, tells them apart.
struct dirent* ReadDir(DIR* dir) {
  return ::readdir(dir);
}
int CloseDir(DIR* dir) { return ::closedir(dir); }

}  // namespace platform::sys
