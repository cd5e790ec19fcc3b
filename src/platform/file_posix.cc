// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "platform/access_refusal.h"
#include "platform/dos_error.h"
#include "platform/dos_name.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/file_shared.h"
#include "platform/syscalls.h"
#include "platform/write_all.h"

namespace platform {

// A descriptor of a locked file reached by another name, kept until the locked file is closed:
// closing it would drop the process's lock on that file.
struct Parked {
  int fd;
  uint64_t device;
  uint64_t inode;
};

// The identities of the inputs the run has read, kept after they are closed (RememberInput).
struct Identity {
  uint64_t device;
  uint64_t inode;
};

struct DiskState {
  // The files open now. DOS refuses to create a file that is in use; here the files are told
  // apart by device and inode, so no spelling of a name and no link gets past.
  std::vector<File*> open_files;
  std::vector<Parked> parked;
  std::vector<Identity> inputs;
  RememberedNames names;
  // The files an unwritten disk would have made new and has open, by their host paths in
  // capitals: a second create of one finds it in use, as the run's would.
  std::vector<std::pair<const File*, std::string>> made_new;
};

Disk::Disk(DiskKind disk_kind) : kind(disk_kind), state(std::make_unique<DiskState>()) {}
Disk::~Disk() = default;

namespace {

DiskState& StateOf(const File& file) { return *file.disk->state; }

void ForgetOpenFile(const File& file) {
  std::vector<File*>& open = StateOf(file).open_files;
  open.erase(std::remove(open.begin(), open.end(), &file), open.end());
}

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

// Release for a descriptor opened only to be checked or refused, of the file `info` describes.
void ReleaseRefused(DiskState& state, int fd, const struct stat& info) {
  Release(state, fd, true, static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
          nullptr);
}

// Closes `file`'s descriptor and forgets the file; a locked file's parked descriptors go with it.
int CloseDescriptor(File& file) {
  DiskState& state = StateOf(file);
  if (file.unwritten) {
    ForgetOpenFile(file);
    std::erase_if(state.made_new, [&file](const auto& made) { return made.first == &file; });
    file.unwritten = false;
    return 0;
  }
  const int result =
      Release(state, file.fd, file.identity_known, file.device, file.inode, &file);
  file.fd = -1;
  ForgetOpenFile(file);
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

void NoteIdentity(File& file, const struct stat& info) {
  file.device = static_cast<uint64_t>(info.st_dev);
  file.inode = static_cast<uint64_t>(info.st_ino);
  file.identity_known = true;
}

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

constexpr char kInUseRefusal[] = "is another name for a file this run has open or has read";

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

// Why the system keeps this run from `need` on the file `info` describes, as a refusal.
std::string AccessRefusalOf(const struct stat& info, Need need) {
  return AccessRefusalWords(
      OwnershipOf(static_cast<uint32_t>(info.st_mode), static_cast<uint32_t>(info.st_uid),
                  static_cast<uint32_t>(info.st_gid)),
      need);
}

// The refusal of a file that cannot be made in the directory of `host_path`; "" when that
// directory cannot be asked about.
std::string DirectoryRefusal(const std::string& host_path) {
  const size_t slash = host_path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : host_path.substr(0, slash);
  struct stat info {};
  if (sys::Stat(dir.c_str(), &info) != 0) return "";
  return "cannot be made: " +
         (dir == "." ? std::string("the board directory") : "the directory " + dir) + " " +
         AccessRefusalOf(info, Need::kMakeFilesIn);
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
      file->refusal = AccessRefusalOf(entry, Need::kWriteFile);
    }
  } else if (errno == ENOENT && IsPermissionError(err)) {
    file->refusal = DirectoryRefusal(host_path);
  }
  return kAccessDenied;
}

// Checks the open descriptor `fd` of an output file about to be replaced: a regular file that may
// be written and is no file of the run. Returns 0, or 5 with the refusal noted in `file`, or the
// error of asking; `*info` receives its status.
uint16_t CheckOutput(int fd, struct stat* info, File* file) {
  if (sys::Fstat(fd, info) != 0) return DosErrorFromErrno(errno, Op::kCreate);
  file->refusal = KindOf(info->st_mode);
  if (!file->refusal.empty()) return kAccessDenied;
  if ((info->st_mode & S_IWUSR) == 0) {
    file->refusal = AccessRefusalOf(*info, Need::kWriteFile);
    return kAccessDenied;
  }
  bool in_use = false;
  if (uint16_t err = InUse(StateOf(*file), *info, &in_use); err != 0) return err;
  if (in_use) {
    file->refusal = kInUseRefusal;
    return kAccessDenied;
  }
  return 0;
}

// Opens `host_path` and refuses what DOS would: a directory always, a read-only file for
// writing; and, when `regular`, anything but a regular file, opened without waiting.
uint16_t OpenChecked(const std::string& host_path, int flags, bool writing, bool regular,
                     File* file) {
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
        file->refusal = AccessRefusalOf(denied, writing ? Need::kWriteFile : Need::kReadFile);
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
    file->refusal =
        S_ISREG(info.st_mode) ? AccessRefusalOf(info, Need::kWriteFile) : KindOf(info.st_mode);
    if (regular && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
      file->refusal += ", not a regular file";
    }
    ReleaseRefused(StateOf(*file), fd, info);
    return kAccessDenied;
  }
  file->fd = fd;
  NoteIdentity(*file, info);
  StateOf(*file).open_files.push_back(file);
  return 0;
}

// Every open and create starts so: the file takes the disk it is made on and the name it is
// asked for by.
void Name(Disk& disk, std::string_view name, File* file) {
  file->disk = &disk;
  file->name = name;
  file->refusal.clear();
}

uint16_t OpenInput(Disk& disk, std::string_view name, Access access, bool regular, File* file) {
  Name(disk, name, file);
  std::string host_path;
  if (uint16_t err = ResolveDosPath(name, false, &host_path); err != 0) return err;
  const bool writing = access == Access::kReadWrite;
  file->text_output = false;
  file->position = 0;
  return OpenChecked(host_path, writing ? O_RDWR : O_RDONLY, writing, regular, file);
}

// CreateText on a disk that writes nothing, for the host path the name resolved to: whatever
// stands there is opened as the run's create opens it, but neither made nor emptied, and
// checked on its descriptor, which is then let go; nothing there is a file the run would make,
// unless it made it already.
uint16_t CreateUnwritten(DiskState& state, const std::string& host_path, File* file) {
  file->unwritten = true;
  file->identity_known = false;
  int fd = sys::Open(host_path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) {
    const int err = errno;
    if (err != ENOENT) {
      file->unwritten = false;
      return RefusedCreate(err, host_path, file);
    }
    // The run would make it new: the directory must let this user do so.
    const size_t slash = host_path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : host_path.substr(0, slash + 1);
    if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0 &&
        IsPermissionError(errno)) {
      file->unwritten = false;
      file->refusal = DirectoryRefusal(host_path);
      return kAccessDenied;
    }
    std::string made = Capitals(host_path);
    for (const auto& [open, name] : state.made_new) {
      if (name == made) {
        file->unwritten = false;
        file->refusal = kInUseRefusal;
        return kAccessDenied;
      }
    }
    state.made_new.emplace_back(file, std::move(made));
    return 0;
  }
  struct stat info {};
  const uint16_t err = CheckOutput(fd, &info, file);
  ReleaseRefused(state, fd, info);
  if (err != 0) {
    file->unwritten = false;
    return err;
  }
  NoteIdentity(*file, info);
  state.open_files.push_back(file);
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

File::~File() {
  if (fd < 0 && !unwritten) return;
  // The run ended without closing this file: keep what was written to it.
  if (text_output) FlushTextBuffer(*this);
  CloseDescriptor(*this);
}

uint16_t OpenExisting(Disk& disk, std::string_view name, Access access, File* file) {
  return OpenInput(disk, name, access, false, file);
}

uint16_t OpenRegular(Disk& disk, std::string_view name, Access access, File* file) {
  return OpenInput(disk, name, access, true, file);
}

uint16_t CreateText(Disk& disk, std::string_view name, File* file) {
  Name(disk, name, file);
  DiskState& state = *disk.state;
  std::string host_path;
  struct stat info {};
  bool unseen = false;
  if (uint16_t err = ResolveNewName(state.names, name, &host_path, &info, &unseen); err != 0) {
    return err;
  }
  file->text_output = true;
  // Not reserved: a notice fills only a small part of the buffer, and the report's grows to its
  // size once in a run.
  file->buffer.clear();
  file->position = 0;
  if (disk.kind == DiskKind::kUnwritten) return CreateUnwritten(state, host_path, file);
  if (unseen) {
    // No name like it was there: the file is made new (O_EXCL follows no link and opens nothing
    // that is there), and only an entry of that very name made meanwhile sends the create the
    // long way.
    int fd = sys::Open(host_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      file->fd = fd;
      file->identity_known = false;
      state.open_files.push_back(file);
      return 0;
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
  int fd = sys::Open(host_path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                     0666);
  if (fd < 0) return RefusedCreate(errno, host_path, file);
  if (uint16_t err = CheckOutput(fd, &info, file); err != 0) {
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
  NoteIdentity(*file, info);
  state.open_files.push_back(file);
  return 0;
}

void RememberInput(const File& file) {
  if (file.identity_known) StateOf(file).inputs.push_back({file.device, file.inode});
}

uint16_t CreateNew(Disk& disk, std::string_view name, File* file) {
  Name(disk, name, file);
  std::string host_path;
  if (uint16_t err = ResolveDosPath(name, true, &host_path); err != 0) return err;
  file->text_output = false;
  // The look-up gives the name of a file there in another case; O_EXCL then refuses it, and also
  // a file made by another process since the look-up.
  return OpenChecked(host_path, O_WRONLY | O_CREAT | O_EXCL, true, false, file);
}

uint16_t LockWhole(File& file, Lock kind, int64_t* holder_pid) {
  *holder_pid = 0;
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

uint16_t ReadSome(File& file, void* data, uint32_t size, uint32_t* got) {
  ssize_t read;
  do {
    read = sys::Read(file.fd, data, size);
  } while (read < 0 && errno == EINTR);
  if (read < 0) return DosErrorFromErrno(errno, Op::kRead);
  *got = static_cast<uint32_t>(read);
  file.position += *got;
  return 0;
}

uint16_t Seek(File& file, uint32_t position) {
  if (sys::Seek(file.fd, static_cast<off_t>(position), SEEK_SET) < 0) {
    return DosErrorFromErrno(errno, Op::kOther);
  }
  file.position = position;
  return 0;
}

uint16_t Length(File& file, uint64_t* length) {
  off_t size = 0;
  if (sys::FileSize(file.fd, &size) != 0) return DosErrorFromErrno(errno, Op::kOther);
  *length = static_cast<uint64_t>(size);
  return 0;
}

uint16_t Close(File& file) {
  if (file.fd < 0 && !file.unwritten) return 0;
  uint16_t err = file.text_output ? FlushTextBuffer(file) : 0;
  // A close interrupted by a signal has closed the descriptor all the same (on Linux, and as
  // POSIX allows); it is no failure, and it is not tried again, which could close another file.
  if (CloseDescriptor(file) != 0 && errno != EINTR && err == 0) {
    err = DosErrorFromErrno(errno, Op::kWrite);
  }
  return err;
}

}  // namespace platform
