// SPDX-License-Identifier: MIT
// The C library calls the platform layer makes for files and the console, in one place. The
// shipped program calls the C library straight through (syscalls_posix.cc); the test build links
// a version that can make a chosen call fail.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace platform::sys {

int Open(const char* path, int flags, mode_t mode);
ssize_t Read(int fd, void* data, size_t size);
ssize_t Write(int fd, const void* data, size_t size);
off_t Seek(int fd, off_t offset, int whence);
int Fstat(int fd, struct stat* info);
// The length of the open file `fd`: a call of its own, apart from the status checks.
int FileSize(int fd, off_t* size);
int Stat(const char* path, struct stat* info);
int Lstat(const char* path, struct stat* info);
int Truncate(int fd, off_t length);
// fcntl with a record lock command: F_SETLK or F_GETLK.
int Lock(int fd, int command, struct flock* lock);
int Close(int fd);
// A second descriptor of the open file `fd`, closed on exec (fcntl F_DUPFD_CLOEXEC).
int Duplicate(int fd);
// syncfs(2): writes out every file and directory of the file system `fd` is on.
int SyncFileSystem(int fd);
// fsync(2): writes out the file or directory `fd` alone.
int SyncFile(int fd);
// rename(2) that refuses to replace `to` (renameat2 with RENAME_NOREPLACE); link(2); unlink(2).
int RenameNoReplace(const char* from, const char* to);
int Link(const char* from, const char* to);
int Unlink(const char* path);
DIR* OpenDir(const char* path);
struct dirent* ReadDir(DIR* dir);
int CloseDir(DIR* dir);

}  // namespace platform::sys
