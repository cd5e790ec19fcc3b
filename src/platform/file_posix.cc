// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <span>
#include <utility>
#include <vector>

#include "platform/access_refusal.h"
#include "platform/disk_state_posix.h"
#include "platform/dos_error.h"
#include "platform/dos_name.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/syscalls.h"
#include "platform/write_all.h"

namespace platform {

void ForgetOpenFile(DiskState& state, const File& file) {
  std::vector<File*>& open = state.open_files;
  open.erase(std::remove(open.begin(), open.end(), &file), open.end());
}

namespace {

bool LockedByAnother(const DiskState& state, uint64_t device, uint64_t inode, const File* self) {
  for (const File* open : state.open_files) {
    if (open != self && open->locked && open->device == device && open->inode == inode) {
      return true;
    }
  }
  return false;
}

// Closes `fd`, a descriptor of the file `device` and `inode` name (when `known`), or parks it
// while a locked File other than `self` is open on that file. Returns what close returns.
int Release(DiskState& state, int fd, bool known, uint64_t device, uint64_t inode,
            const File* self) {
  if (known && LockedByAnother(state, device, inode, self)) {
    state.parked.push_back({fd, device, inode});
    return 0;
  }
  return sys::Close(fd);
}

}  // namespace

// Release for a descriptor opened only to be checked or refused, of the file `info` describes.
void ReleaseRefused(DiskState& state, int fd, const struct stat& info) {
  Release(state, fd, true, static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
          nullptr);
}

namespace {

// Closes `file`'s descriptor and forgets the file; a locked file's parked descriptors go with it.
int CloseDescriptor(DiskState& state, File& file) {
  file.open = false;
  const int result = Release(state, file.fd, file.identity_known, file.device, file.inode, &file);
  file.fd = -1;
  ForgetOpenFile(state, file);
  if (file.locked) {
    for (auto it = state.parked.begin(); it != state.parked.end();) {
      if (it->device == file.device && it->inode == file.inode) {
        sys::Close(it->fd);
        it = state.parked.erase(it);
      } else {
        ++it;
      }
    }
    file.locked = false;
  }
  return result;
}

}  // namespace

void NoteIdentity(File& file, const struct stat& info) {
  file.device = static_cast<uint64_t>(info.st_dev);
  file.inode = static_cast<uint64_t>(info.st_ino);
  file.identity_known = true;
}

namespace {

// Sets `*in_use` when the file `info` describes is one this program has open or has read as an
// input. A file created new has not had its identity asked for yet: that is done here, once, and
// only when an existing file is about to be replaced, so a run of new notices makes no such call.
// Returns 0 or the error of asking.
uint16_t InUse(const DiskState& state, const struct stat& info, bool* in_use) {
  *in_use = false;
  const auto device = static_cast<uint64_t>(info.st_dev);
  const auto inode = static_cast<uint64_t>(info.st_ino);
  for (File* open : state.open_files) {
    if (!open->identity_known) {
      struct stat own {};
      if (sys::Fstat(open->fd, &own) != 0) return DosErrorFromErrno(errno, Op::kOther);
      NoteIdentity(*open, own);
    }
    if (open->device == device && open->inode == inode) *in_use = true;
  }
  for (const Identity& input : state.inputs) {
    if (input.device == device && input.inode == inode) *in_use = true;
  }
  return 0;
}

}  // namespace

namespace {

// What a file of mode `mode` is, in the words of a refusal, when it is no regular file; "" for a
// regular one.
const char* KindOf(mode_t mode) {
  if (S_ISLNK(mode)) return "is a symbolic link, which is never written through";
  if (S_ISDIR(mode)) return "is a directory";
  if (S_ISFIFO(mode)) return "is a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device";
  if (S_ISSOCK(mode)) return "is a socket";
  return "";
}

// Why the system keeps this run from `need` on `host_path`, the file or directory `info`
// describes, as a refusal.
std::string AccessRefusalOf(const std::string& host_path, const struct stat& info, Need need,
                            Place place = Place::kBoardFile) {
  return AccessRefusalWords(
      OwnershipOf(host_path, static_cast<uint32_t>(info.st_mode),
                  static_cast<uint32_t>(info.st_uid), static_cast<uint32_t>(info.st_gid), place),
      need);
}

}  // namespace

std::string DirectoryRefusal(const std::string& host_path) {
  const size_t slash = host_path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : host_path.substr(0, slash);
  struct stat info {};
  if (sys::Stat(dir.c_str(), &info) != 0) return "";
  return "cannot be made: " +
         (dir == "." ? std::string("the board directory") : "the directory " + dir) + " " +
         AccessRefusalOf(dir, info, Need::kMakeFilesIn,
                         dir == "." ? Place::kBoardDirectory : Place::kOtherDirectory);
}

bool IsPermissionError(int err) { return err == EACCES || err == EPERM; }

// An output file's open failed with `err`: the refusals of what stands in its place give 5, and
// the entry's own status, not followed, says what it was (for the log only: the refusal is the
// open's). Other failures keep their DOS number.
uint16_t RefusedCreate(int err, const std::string& host_path, File* file) {
  // ELOOP: a link at the end of the name, never followed. ENXIO: a FIFO no one reads, or a
  // socket. EISDIR: a directory. ETXTBSY, EACCES, EPERM: a file that may not be written.
  if (err != ELOOP && err != ENXIO && err != EISDIR && err != ETXTBSY && err != EACCES &&
      err != EPERM) {
    return DosErrorFromErrno(err, Op::kCreate);
  }
  struct stat entry {};
  if (sys::Lstat(host_path.c_str(), &entry) == 0) {
    file->refusal = KindOf(entry.st_mode);
    if (file->refusal.empty() && (IsPermissionError(err) || (entry.st_mode & S_IWUSR) == 0)) {
      file->refusal = AccessRefusalOf(host_path, entry, Need::kWriteFile);
    }
  } else if (errno == ENOENT && IsPermissionError(err)) {
    file->refusal = DirectoryRefusal(host_path);
  }
  return kAccessDenied;
}

// Checks the open descriptor `fd` of an output file about to be replaced: a regular file that may
// be written and is no file of the run. Returns 0, or 5 with the refusal noted in `file`, or the
// error of asking; `*info` receives its status.
uint16_t CheckOutput(const DiskState& state, const std::string& host_path, int fd,
                     struct stat* info, File* file) {
  if (sys::Fstat(fd, info) != 0) return DosErrorFromErrno(errno, Op::kCreate);
  file->refusal = KindOf(info->st_mode);
  if (!file->refusal.empty()) return kAccessDenied;
  if ((info->st_mode & S_IWUSR) == 0) {
    file->refusal = AccessRefusalOf(host_path, *info, Need::kWriteFile);
    return kAccessDenied;
  }
  bool in_use = false;
  if (uint16_t err = InUse(state, *info, &in_use); err != 0) return err;
  if (in_use) {
    file->refusal = kInUseRefusal;
    return kAccessDenied;
  }
  return 0;
}

namespace {

// Opens `host_path` and refuses what DOS would: a directory always, a read-only file for
// writing; and, when `regular`, anything but a regular file, opened without waiting.
uint16_t OpenChecked(DiskState& state, const std::string& host_path, int flags, bool writing,
                     bool regular, File* file) {
  if (regular) flags |= O_NONBLOCK;
  int fd = sys::Open(host_path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int err = errno;
    // A directory opened for writing.
    if (err == EISDIR) {
      file->refusal = KindOf(S_IFDIR);
      return kAccessDenied;
    }
    // What keeps this user out: whose the file is and its mode, or its directory's.
    if (IsPermissionError(err)) {
      struct stat denied {};
      if (sys::Stat(host_path.c_str(), &denied) == 0) {
        file->refusal =
            AccessRefusalOf(host_path, denied, writing ? Need::kWriteFile : Need::kReadFile);
      } else if ((flags & O_CREAT) != 0) {
        file->refusal = DirectoryRefusal(host_path);
      }
    }
    // A socket, or a FIFO opened for writing without waiting that has no reader.
    if (regular && err == ENXIO) {
      struct stat entry {};
      if (sys::Stat(host_path.c_str(), &entry) == 0) {
        file->refusal = std::string(KindOf(entry.st_mode)) + ", not a regular file";
      }
      return kAccessDenied;
    }
    return DosErrorFromErrno(err, (flags & O_CREAT) ? Op::kCreate : Op::kOpen);
  }
  struct stat info {};
  if (sys::Fstat(fd, &info) != 0) {
    uint16_t err = DosErrorFromErrno(errno, Op::kOther);
    sys::Close(fd);
    return err;
  }
  if (S_ISDIR(info.st_mode) || (regular && !S_ISREG(info.st_mode)) ||
      (writing && (info.st_mode & S_IWUSR) == 0)) {
    file->refusal = S_ISREG(info.st_mode) ? AccessRefusalOf(host_path, info, Need::kWriteFile)
                                          : KindOf(info.st_mode);
    if (regular && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
      file->refusal += ", not a regular file";
    }
    ReleaseRefused(state, fd, info);
    return kAccessDenied;
  }
  file->fd = fd;
  file->open = true;
  NoteIdentity(*file, info);
  state.open_files.push_back(file);
  return 0;
}

}  // namespace

// The file system and identity of the directory `host_path` is in, asked once per directory;
// false when its status cannot be had.
bool DirectoryOf(DiskState& state, const std::string& host_path, const CreatedIn** found) {
  const size_t slash = host_path.rfind('/');
  const std::string_view host_dir = slash == std::string::npos
                                        ? std::string_view(".")
                                        : std::string_view(host_path).substr(0, slash + 1);
  for (const CreatedIn& known : state.created_in) {
    if (known.host_dir == host_dir) {
      *found = &known;
      return true;
    }
  }
  struct stat info {};
  if (sys::Stat(std::string(host_dir).c_str(), &info) != 0) return false;
  state.created_in.push_back({std::string(host_dir), static_cast<uint64_t>(info.st_dev),
                              static_cast<uint64_t>(info.st_ino)});
  *found = &state.created_in.back();
  return true;
}

namespace {

// Notes that the open `file` on `device` is written or made: the first such file of a file
// system lends the sync its descriptor.
uint16_t NoteWritten(DiskState& state, uint64_t device, const File& file) {
  for (const SyncPoint& point : state.sync_points) {
    if (point.device == device) return 0;
  }
  state.sync_points.push_back({device, &file, file.fd, file.role, file.name});
  return 0;
}

// Before `file` is closed: a sync point it holds keeps a duplicate of its descriptor. Returns 0
// or the error of duplicating it.
uint16_t KeepSyncPoint(DiskState& state, const File& file) {
  for (SyncPoint& point : state.sync_points) {
    if (point.holder != &file) continue;
    point.holder = nullptr;
    point.fd = sys::Duplicate(file.fd);
    if (point.fd < 0) {
      const uint16_t err = DosErrorFromErrno(errno, Op::kWrite);
      std::erase_if(state.sync_points, [](const SyncPoint& p) { return p.fd < 0; });
      return err;
    }
  }
  return 0;
}

}  // namespace

uint16_t WriteAll(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t put = sys::Write(fd, bytes, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return DosErrorFromErrno(errno, Op::kWrite);
    }
    // A write that stores nothing more is a short write.
    if (put == 0) return kDiskWriteError;
    bytes += put;
    size -= static_cast<size_t>(put);
  }
  return 0;
}

RealDisk::RealDisk() : state_(std::make_unique<DiskState>()) {}
RealDisk::~RealDisk() = default;

uint16_t RealDisk::Open(std::string_view name, Access access, bool regular, File* file) {
  std::string host_path;
  if (uint16_t err = ResolveDosPath(name, false, &host_path); err != 0) return err;
  const bool writing = access == Access::kReadWrite;
  return OpenChecked(*state_, host_path, writing ? O_RDWR : O_RDONLY, writing, regular, file);
}

uint16_t RealDisk::CreateText(std::string_view name, File* file) {
  DiskState& state = *state_;
  std::string host_path;
  struct stat info {};
  bool unseen = false;
  if (uint16_t err = ResolveNewName(state.names, name, &host_path, &info, &unseen); err != 0) {
    return err;
  }
  if (unseen) {
    // No name like it was there: the file is made new (O_EXCL follows no link and opens nothing
    // that is there), and only an entry of that very name made meanwhile sends the create the
    // long way.
    int fd = sys::Open(host_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      file->fd = fd;
      file->open = true;
      file->identity_known = false;
      state.open_files.push_back(file);
      // Its directory's file system is the file's: asked once per directory, not per notice.
      const CreatedIn* directory = nullptr;
      if (DirectoryOf(state, host_path, &directory)) {
        return NoteWritten(state, directory->device, *file);
      }
      struct stat own {};
      if (sys::Fstat(fd, &own) != 0) return DosErrorFromErrno(errno, Op::kCreate);
      NoteIdentity(*file, own);
      return NoteWritten(state, file->device, *file);
    }
    if (errno != EEXIST) {
      const int err = errno;
      if (IsPermissionError(err)) file->refusal = DirectoryRefusal(host_path);
      return DosErrorFromErrno(err, Op::kCreate);
    }
    if (uint16_t err = ResolveDosPath(name, true, &host_path, &info); err != 0) return err;
  }
  // Opened without following a link at the end, without waiting for a FIFO's reader and without
  // emptying it; whatever the name reached is then asked on this descriptor, and only a regular
  // file of no other use is emptied.
  int fd =
      sys::Open(host_path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return RefusedCreate(errno, host_path, file);
  if (uint16_t err = CheckOutput(state, host_path, fd, &info, file); err != 0) {
    ReleaseRefused(state, fd, info);
    return err;
  }
  if (info.st_size != 0 && sys::Truncate(fd, 0) != 0) {
    const uint16_t err = DosErrorFromErrno(errno, Op::kCreate);
    sys::Close(fd);
    return err;
  }
  // O_NONBLOCK stays: a regular file reads and writes alike with it.
  file->fd = fd;
  file->open = true;
  NoteIdentity(*file, info);
  state.open_files.push_back(file);
  return NoteWritten(state, file->device, *file);
}

void RealDisk::RememberInput(const File& file) {
  if (file.identity_known) state_->inputs.push_back({file.device, file.inode});
}

uint16_t RealDisk::CreateNew(std::string_view name, File* file) {
  std::string host_path;
  if (uint16_t err = ResolveDosPath(name, true, &host_path); err != 0) return err;
  // The look-up gives the name of a file there in another case; O_EXCL then refuses it, and also
  // a file made by another process since the look-up.
  if (uint16_t err =
          OpenChecked(*state_, host_path, O_WRONLY | O_CREAT | O_EXCL, true, false, file);
      err != 0) {
    return err;
  }
  return NoteWritten(*state_, file->device, *file);
}

namespace {

// The refusal of a create that reaches a file among `taken`; false when it reaches none.
bool Taken(std::span<const CreateTarget> taken, const CreateTarget& target, bool replacing,
           File* file, uint16_t* err) {
  if (std::find(taken.begin(), taken.end(), target) == taken.end()) return false;
  if (replacing) file->refusal = kInUseRefusal;
  *err = replacing ? kAccessDenied : kFileExists;
  return true;
}

}  // namespace

// What stands at the name is opened as the run's create opens it, but neither made nor emptied,
// and checked on its descriptor, which is then let go.
uint16_t RealDisk::LookUpCreate(std::string_view name, bool replacing,
                                std::span<const CreateTarget> taken, File* file,
                                CreateTarget* target) {
  DiskState& state = *state_;
  std::string host_path;
  struct stat info {};
  uint16_t err = 0;
  if (replacing) {
    bool unseen = false;
    if (err = ResolveNewName(state.names, name, &host_path, &info, &unseen); err != 0) return err;
    file->identity_known = false;
    int fd = sys::Open(host_path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd >= 0) {
      err = CheckOutput(state, host_path, fd, &info, file);
      ReleaseRefused(state, fd, info);
      if (err != 0) return err;
      *target = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino), ""};
      if (Taken(taken, *target, replacing, file, &err)) return err;
      NoteIdentity(*file, info);
      return 0;
    }
    const int open_err = errno;
    if (open_err != ENOENT) return RefusedCreate(open_err, host_path, file);
    // The run would make it new: the directory must let this user do so.
    const size_t slash = host_path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : host_path.substr(0, slash + 1);
    if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0 &&
        IsPermissionError(errno)) {
      file->refusal = DirectoryRefusal(host_path);
      return kAccessDenied;
    }
  } else {
    if (err = ResolveDosPath(name, true, &host_path, &info); err != 0) return err;
    if (info.st_mode != 0) return kFileExists;
  }
  // Not there yet: known by its directory and its name in one case.
  const CreatedIn* directory = nullptr;
  if (!DirectoryOf(state, host_path, &directory)) return DosErrorFromErrno(errno, Op::kCreate);
  const size_t slash = host_path.rfind('/');
  *target = {directory->device, directory->inode,
             Capitals(slash == std::string::npos ? host_path : host_path.substr(slash + 1))};
  if (Taken(taken, *target, replacing, file, &err)) return err;
  return 0;
}

uint16_t RealDisk::Lock(File& file, platform::Lock kind, int64_t* holder_pid) {
  struct flock lock {};
  lock.l_type = kind == Lock::kExclusive ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end of the file, however long it grows
  int result;
  do {
    result = sys::Lock(file.fd, F_SETLK, &lock);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    file.locked = true;
    return 0;
  }
  if (errno != EAGAIN && errno != EACCES) return DosErrorFromErrno(errno, Op::kOpen);
  // Who holds it; the holder may have let go meanwhile, and then it is not known.
  struct flock holder = lock;
  if (sys::Lock(file.fd, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK && holder.l_pid > 0) {
    *holder_pid = holder.l_pid;
  }
  return kAccessDenied;
}

uint16_t RealDisk::Read(File& file, void* data, uint32_t size, uint32_t* got) {
  ssize_t read;
  do {
    read = sys::Read(file.fd, data, size);
  } while (read < 0 && errno == EINTR);
  if (read < 0) return DosErrorFromErrno(errno, Op::kRead);
  *got = static_cast<uint32_t>(read);
  file.position += *got;
  return 0;
}

uint16_t RealDisk::Seek(File& file, uint32_t position) {
  if (sys::Seek(file.fd, static_cast<off_t>(position), SEEK_SET) < 0) {
    return DosErrorFromErrno(errno, Op::kOther);
  }
  file.position = position;
  return 0;
}

uint16_t RealDisk::Length(File& file, uint64_t* length) {
  off_t size = 0;
  if (sys::FileSize(file.fd, &size) != 0) return DosErrorFromErrno(errno, Op::kOther);
  *length = static_cast<uint64_t>(size);
  return 0;
}

uint16_t RealDisk::Write(File& file, const void* data, uint32_t size) {
  if (!file.written && !file.text_output) {
    // An input written in place, the member file: its file system is synced too.
    if (uint16_t err = NoteWritten(*state_, file.device, file); err != 0) return err;
  }
  file.written = true;
  uint16_t err = WriteAll(file.fd, data, size);
  // After a failure the run ends and the position is not asked for again.
  if (err == 0) file.position += size;
  return err;
}

uint16_t RealDisk::Close(File& file) {
  const uint16_t kept = KeepSyncPoint(*state_, file);
  // A close interrupted by a signal has closed the descriptor all the same (on Linux, and as
  // POSIX allows); it is no failure, and it is not tried again, which could close another file.
  if (CloseDescriptor(*state_, file) != 0 && errno != EINTR) {
    return DosErrorFromErrno(errno, Op::kWrite);
  }
  return kept;
}

uint16_t RealDisk::Sync(ClosingFailure* failed) {
  std::vector<SyncPoint> points = std::move(state_->sync_points);
  state_->sync_points.clear();
  for (const SyncPoint& point : points) {
    // A failed sync is not tried again: the pages it could not write may be gone from the cache,
    // and a second try that succeeds would say nothing of them.
    uint16_t err = sys::SyncFileSystem(point.fd) != 0 ? DosErrorFromErrno(errno, Op::kWrite) : 0;
    // A duplicate's closing, once its file system is synced, has nothing left to write.
    if (point.holder == nullptr) sys::Close(point.fd);
    if (err != 0 && failed->error == 0) *failed = {err, point.role, point.name};
  }
  return failed->error;
}

}  // namespace platform
