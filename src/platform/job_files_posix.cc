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

// Turns the -1 convention of the system calls into 0 or an errno. It must wrap the call directly,
// since any library call in between may change errno.
int Errno(int result) { return result < 0 ? errno : 0; }

int64_t Nanoseconds(const struct timespec& time) {
  // Widened to 64 bits before the multiplication, which would overflow a 32-bit time_t. 2 seconds
  // and 5 nanoseconds give 2000000005.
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
  identity.group = info.st_gid;
  // Drops the file type bits and keeps permissions with setuid, setgid and sticky: 0100644 becomes
  // 0644.
  identity.mode = info.st_mode & 07777;
  identity.regular = S_ISREG(info.st_mode);
  identity.directory = S_ISDIR(info.st_mode);
  return identity;
}

// Looks `name` up from the held directory and retries when a signal interrupts the open.
// Close-on-exec is added for every caller, so a program the process starts does not inherit the
// descriptor. `mode` counts only with O_CREAT; the other callers pass 0.
int OpenAt(const Handle& at, const std::string& name, int flags, mode_t mode) {
  int fd;
  do {
    fd = openat(at.fd(), name.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Keeps `fd` in `*file`, of `files`, when it is a regular file; otherwise closes it and gives
// EINVAL.
int KeepRegular(int fd, Files* files, Handle* file) {
  // Reads the errno of the caller's open, so nothing may run between that open and this call.
  if (fd < 0) return errno;
  // Owned from here on, so each refusal below closes the descriptor. The return value is taken
  // from errno before the destructor's close can change it.
  Handle opened(fd, files);
  struct stat info {};
  if (fstat(fd, &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  *file = std::move(opened);
  return 0;
}

// Holds no state of its own: what a call needs comes from the handle's descriptor. Handles opened
// here carry `this`, so a Files that wraps this one has to Adopt them, or later calls would bypass
// it.
class PosixFiles : public Files {
 public:
  int WorkingDirectory(Handle* dir) override {
    const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    *dir = Handle(fd, this);
    return 0;
  }

  int OpenDirectory(const Handle& at, const std::string& name, Follow follow,
                    Handle* dir) override {
    const int fd =
        OpenAt(at, name, O_RDONLY | O_DIRECTORY | (follow == Follow::kNo ? O_NOFOLLOW : 0), 0);
    if (fd < 0) return errno;
    *dir = Handle(fd, this);
    return 0;
  }

  int MakeDirectory(const Handle& at, const std::string& name) override {
    return Errno(mkdirat(at.fd(), name.c_str(), 0700));
  }

  int OpenFile(const Handle& at, const std::string& name, Follow follow, bool write,
               Handle* file) override {
    // Opened without waiting, so that a FIFO put there is refused rather than waited on.
    const int flags = (write ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY |
                      (follow == Follow::kNo ? O_NOFOLLOW : 0);
    const int fd = OpenAt(at, name, flags, 0);
    if (int error = KeepRegular(fd, this, file); error != 0) return error;
    // Regular files ignore O_NONBLOCK, but it is cleared so that nothing reads it as meant.
    const int status = fcntl(file->fd(), F_GETFL);
    if (status < 0 || fcntl(file->fd(), F_SETFL, status & ~O_NONBLOCK) != 0) return errno;
    return 0;
  }

  int CreateFile(const Handle& at, const std::string& name, uint32_t mode, Handle* file) override {
    // O_EXCL makes the check for an existing name and the creation one step. The handle is
    // write-only, so ReadAll on it fails.
    const int fd = OpenAt(at, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY,
                          static_cast<mode_t>(mode));
    if (fd < 0) return errno;
    *file = Handle(fd, this);
    return 0;
  }

  int OpenAppend(const Handle& at, const std::string& name, Handle* file) override {
    const int fd =
        OpenAt(at, name, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    return KeepRegular(fd, this, file);
  }

  int Describe(const Handle& file, Identity* identity) override {
    struct stat info {};
    if (fstat(file.fd(), &info) != 0) return errno;
    *identity = IdentityOf(info);
    return 0;
  }

  int DescribeIn(const Handle& at, const std::string& name, Identity* identity) override {
    struct stat info {};
    // A link is described itself, so both `regular` and `directory` are false for it.
    if (fstatat(at.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    *identity = IdentityOf(info);
    return 0;
  }

  int ReadAll(const Handle& file, std::string* bytes) override {
    bytes->clear();
    char buffer[65536];
    for (off_t offset = 0;;) {
      // pread takes its own offset, so the read starts at byte 0 wherever the descriptor stands
      // and leaves that position alone. On an error `bytes` keeps what was read before it.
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

  int WriteAt(const Handle& file, uint64_t offset, std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t put = pwrite(file.fd(), bytes.data(), bytes.size(), static_cast<off_t>(offset));
      if (put < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      // Nothing taken and no error would loop forever, so it ends as EIO.
      if (put == 0) return EIO;
      // A short write goes on with the rest: if 4 of 10 bytes at offset 100 are taken, the next
      // pass writes 6 at 104. A later failure leaves the first part in the file.
      bytes.remove_prefix(static_cast<size_t>(put));
      offset += static_cast<uint64_t>(put);
    }
    return 0;
  }

  int Append(const Handle& file, std::string_view bytes) override {
    while (!bytes.empty()) {
      // Passes no offset: the bytes land at the end of the file because OpenAppend set O_APPEND.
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

  int Sync(const Handle& file_or_directory, bool file_system) override {
    // Through the seam, as the run's syncs go, so that a test can make them fail.
    const int fd = file_or_directory.fd();
    return Errno(file_system ? sys::SyncFileSystem(fd) : sys::SyncFile(fd));
  }

  int SetMode(const Handle& file, uint32_t mode) override {
    return Errno(fchmod(file.fd(), static_cast<mode_t>(mode & 07777)));
  }

  int CheckWritable(const Handle& dir) override {
    // Making or removing a name takes both write and search permission. AT_EACCESS checks the
    // effective user, the one UserId reports, not the real one.
    return Errno(faccessat(dir.fd(), ".", W_OK | X_OK, AT_EACCESS));
  }

  int Rename(const Handle& at, const std::string& from, const std::string& to) override {
    return Errno(renameat(at.fd(), from.c_str(), at.fd(), to.c_str()));
  }

  int Remove(const Handle& at, const std::string& name, bool directory) override {
    return Errno(unlinkat(at.fd(), name.c_str(), directory ? AT_REMOVEDIR : 0));
  }

  int ListDirectory(const Handle& dir, std::vector<Entry>* entries) override {
    entries->clear();
    // The stream takes a descriptor of its own, so that `dir` stays open for the caller.
    const int fd = dup(dir.fd());
    if (fd < 0) return errno;
    DIR* stream = fdopendir(fd);
    if (stream == nullptr) {
      const int error = errno;
      // fdopendir takes the descriptor over only on success; until then it is closed here, with
      // errno saved first.
      close(fd);
      return error;
    }
    // A duplicated descriptor shares its read position with `dir`, so without this a second
    // listing of the same handle would start where the first ended.
    rewinddir(stream);
    int error = 0;
    for (;;) {
      // readdir returns null both at the end and on failure; only an errno cleared beforehand
      // tells them apart.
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
          // Some file systems give no type. DT_REG here means only "neither directory nor link";
          // if the lookup fails, both flags stay false.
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

  int Lock(const Handle& file_or_directory, bool directory, int64_t* holder) override {
    *holder = 0;
    const int fd = file_or_directory.fd();
    int result;
    if (directory) {
      do {
        result = flock(fd, LOCK_EX | LOCK_NB);
      } while (result != 0 && errno == EINTR);
      if (result == 0) return 0;
      return errno == EWOULDBLOCK ? EAGAIN : errno;
    }
    // The zeroed start and length cover the whole file, however far it grows. A write lock needs a
    // descriptor open for writing. The lock belongs to the process, and closing any of its
    // descriptors for the file drops it.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    do {
      result = fcntl(fd, F_SETLK, &lock);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return 0;
    const int error = errno;
    if (error != EAGAIN && error != EACCES) return error;
    struct flock held {};
    held.l_type = F_WRLCK;
    held.l_whence = SEEK_SET;
    // Asks who stands in the way. The holder may have let go since the attempt, so `*holder` can
    // stay 0 with EAGAIN.
    if (fcntl(fd, F_GETLK, &held) == 0 && held.l_type != F_UNLCK) *holder = held.l_pid;
    return EAGAIN;
  }

  int Enter(const Handle& dir) override { return Errno(fchdir(dir.fd())); }
};

}  // namespace

Handle& Handle::operator=(Handle&& other) noexcept {
  // Assigning a handle to itself would otherwise close its own descriptor.
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    files_ = other.files_;
    other.fd_ = -1;
  }
  return *this;
}

// The result of this close is lost; a caller that needs it calls Close first.
Handle::~Handle() { Close(); }

int Handle::Close() {
  if (fd_ < 0) return 0;
  const int result = close(fd_);
  // Marked closed even when close fails, so a number the system may have given to another file is
  // not closed again.
  fd_ = -1;
  return Errno(result);
}

Files& SystemFiles() {
  static PosixFiles files;
  return files;
}

Handle WorkingDirectory(Files& files) {
  Handle dir;
  // The error is dropped: with the system's Files, a failure leaves a closed handle without a
  // Files, so test open() before using it.
  files.WorkingDirectory(&dir);
  return dir;
}

std::string ErrorWords(int error) { return std::strerror(error); }

uint32_t UserId() { return geteuid(); }

}  // namespace platform::job
