// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/job_files.h"
#include "platform/syscalls.h"

namespace platform::job {
namespace {

int Errno(int result) { return result < 0 ? errno : 0; }

Recorder* recorder = nullptr;

int64_t Nanoseconds(const struct timespec& time) {
  return int64_t{time.tv_sec} * 1000000000 + time.tv_nsec;
}

Identity IdentityOf(const struct stat& info) {
  Identity identity;
  identity.device = info.st_dev;
  identity.inode = info.st_ino;
  identity.size = static_cast<uint64_t>(info.st_size);
  identity.modified_ns = Nanoseconds(info.st_mtim);
  identity.changed_ns = Nanoseconds(info.st_ctim);
  identity.owner = info.st_uid;
  identity.mode = info.st_mode & 07777;
  identity.regular = S_ISREG(info.st_mode);
  identity.directory = S_ISDIR(info.st_mode);
  return identity;
}

int OpenAt(const Handle& at, const std::string& name, int flags, mode_t mode) {
  int fd;
  do {
    fd = openat(at.fd(), name.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Keeps `fd` in `*file` when it is a regular file; otherwise closes it and gives EINVAL.
int KeepRegular(int fd, Handle* file) {
  if (fd < 0) return errno;
  Handle opened(fd);
  struct stat info {};
  if (fstat(fd, &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  *file = std::move(opened);
  return 0;
}

}  // namespace

Handle& Handle::operator=(Handle&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

Handle::~Handle() { Close(); }

int Handle::Close() {
  if (fd_ < 0) return 0;
  const int result = close(fd_);
  fd_ = -1;
  return Errno(result);
}

Handle WorkingDirectory() { return Handle(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)); }

int OpenDirectory(const Handle& at, const std::string& name, Follow follow, Handle* dir) {
  const int fd =
      OpenAt(at, name, O_RDONLY | O_DIRECTORY | (follow == Follow::kNo ? O_NOFOLLOW : 0), 0);
  if (fd < 0) return errno;
  *dir = Handle(fd);
  return 0;
}

int MakeDirectory(const Handle& at, const std::string& name) {
  const int error = Errno(mkdirat(at.fd(), name.c_str(), 0700));
  if (error == 0 && recorder != nullptr) recorder->Made(at, name);
  return error;
}

int OpenFile(const Handle& at, const std::string& name, Follow follow, bool write, Handle* file) {
  // Opened without waiting, so that a FIFO put there is refused rather than waited on.
  const int flags = (write ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY |
                    (follow == Follow::kNo ? O_NOFOLLOW : 0);
  const int fd = OpenAt(at, name, flags, 0);
  int error = KeepRegular(fd, file);
  if (error != 0) return error;
  // Regular files ignore O_NONBLOCK, but it is cleared so that nothing reads it as meant.
  const int status = fcntl(file->fd(), F_GETFL);
  if (status < 0 || fcntl(file->fd(), F_SETFL, status & ~O_NONBLOCK) != 0) return errno;
  return 0;
}

int CreateFile(const Handle& at, const std::string& name, Handle* file, uint32_t mode) {
  const int fd = OpenAt(at, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY,
                        static_cast<mode_t>(mode));
  if (fd < 0) return errno;
  *file = Handle(fd);
  if (recorder != nullptr) recorder->Made(at, name);
  return 0;
}

int OpenAppend(const Handle& at, const std::string& name, Handle* file) {
  const int fd =
      OpenAt(at, name, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
  return KeepRegular(fd, file);
}

int Describe(const Handle& file, Identity* identity) {
  struct stat info {};
  if (fstat(file.fd(), &info) != 0) return errno;
  *identity = IdentityOf(info);
  return 0;
}

int DescribeIn(const Handle& at, const std::string& name, Identity* identity) {
  struct stat info {};
  if (fstatat(at.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  *identity = IdentityOf(info);
  return 0;
}

int ReadAll(const Handle& file, std::string* bytes) {
  bytes->clear();
  char buffer[65536];
  for (off_t offset = 0;;) {
    const ssize_t got = pread(file.fd(), buffer, sizeof buffer, offset);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return 0;
    bytes->append(buffer, static_cast<size_t>(got));
    offset += got;
  }
}

int WriteAt(const Handle& file, uint64_t offset, std::string_view bytes) {
  if (recorder != nullptr) recorder->Wrote(file, offset, bytes);
  while (!bytes.empty()) {
    const ssize_t put = pwrite(file.fd(), bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (put == 0) return EIO;
    bytes.remove_prefix(static_cast<size_t>(put));
    offset += static_cast<uint64_t>(put);
  }
  return 0;
}

int Append(const Handle& file, std::string_view bytes) {
  if (recorder != nullptr) {
    struct stat info {};
    const off_t at = (fcntl(file.fd(), F_GETFL) & O_APPEND) != 0 && fstat(file.fd(), &info) == 0
                         ? info.st_size
                         : lseek(file.fd(), 0, SEEK_CUR);
    recorder->Wrote(file, static_cast<uint64_t>(std::max<off_t>(at, 0)), bytes);
  }
  while (!bytes.empty()) {
    const ssize_t put = write(file.fd(), bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (put == 0) return EIO;
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  return 0;
}

int Sync(const Handle& file_or_directory) {
  // Through the seam, as the run's syncs go, so that a test can make them fail.
  const int error = Errno(sys::SyncFile(file_or_directory.fd()));
  if (error == 0 && recorder != nullptr) recorder->Synced(file_or_directory, false);
  return error;
}

int SyncFileSystem(const Handle& file_or_directory) {
  const int error = Errno(sys::SyncFileSystem(file_or_directory.fd()));
  if (error == 0 && recorder != nullptr) recorder->Synced(file_or_directory, true);
  return error;
}

int SetMode(const Handle& file, uint32_t mode) {
  return Errno(fchmod(file.fd(), static_cast<mode_t>(mode & 07777)));
}

int CheckWritable(const Handle& dir) {
  return Errno(faccessat(dir.fd(), ".", W_OK | X_OK, AT_EACCESS));
}

int Rename(const Handle& at, const std::string& from, const std::string& to) {
  const int error = Errno(renameat(at.fd(), from.c_str(), at.fd(), to.c_str()));
  if (error == 0 && recorder != nullptr) recorder->Renamed(at, from, to);
  return error;
}

int Remove(const Handle& at, const std::string& name) {
  const int error = Errno(unlinkat(at.fd(), name.c_str(), 0));
  if (error == 0 && recorder != nullptr) recorder->Removed(at, name);
  return error;
}

int RemoveDirectory(const Handle& at, const std::string& name) {
  const int error = Errno(unlinkat(at.fd(), name.c_str(), AT_REMOVEDIR));
  if (error == 0 && recorder != nullptr) recorder->Removed(at, name);
  return error;
}

int ListDirectory(const Handle& dir, std::vector<Entry>* entries) {
  entries->clear();
  // The stream takes a descriptor of its own, so that `dir` stays open for the caller.
  const int fd = dup(dir.fd());
  if (fd < 0) return errno;
  DIR* stream = fdopendir(fd);
  if (stream == nullptr) {
    const int error = errno;
    close(fd);
    return error;
  }
  rewinddir(stream);
  int error = 0;
  for (;;) {
    errno = 0;
    const struct dirent* entry = readdir(stream);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    Entry found;
    found.name = std::string(name);
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      struct stat info {};
      if (fstatat(dir.fd(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : DT_REG;
      }
    }
    found.directory = type == DT_DIR;
    found.link = type == DT_LNK;
    entries->push_back(std::move(found));
  }
  closedir(stream);
  return error;
}

int LockExclusive(const Handle& file, int64_t* holder) {
  *holder = 0;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  int result;
  do {
    result = fcntl(file.fd(), F_SETLK, &lock);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return 0;
  const int error = errno;
  if (error != EAGAIN && error != EACCES) return error;
  struct flock held {};
  held.l_type = F_WRLCK;
  held.l_whence = SEEK_SET;
  if (fcntl(file.fd(), F_GETLK, &held) == 0 && held.l_type != F_UNLCK) *holder = held.l_pid;
  return EAGAIN;
}

int LockDirectory(const Handle& dir) {
  int result;
  do {
    result = flock(dir.fd(), LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return 0;
  return errno == EWOULDBLOCK ? EAGAIN : errno;
}

int Enter(const Handle& dir) { return Errno(fchdir(dir.fd())); }

std::string ErrorWords(int error) { return std::strerror(error); }

uint32_t UserId() { return geteuid(); }

void SetRecorder(Recorder* installed) { recorder = installed; }

std::string UserName(uint32_t id) {
  const struct passwd* user = getpwuid(id);
  return user != nullptr ? std::string(user->pw_name) : std::to_string(id);
}

}  // namespace platform::job
