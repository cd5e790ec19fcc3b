// SPDX-License-Identifier: MIT
// The preview's disk on POSIX: the run's questions, asked on the descriptors of what stands at
// each name, and nothing made, emptied, written or synced.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/disk_state_posix.h"
#include "platform/dos_error.h"
#include "platform/dos_name.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/syscalls.h"

namespace platform {

PreviewDisk::PreviewDisk() = default;
PreviewDisk::~PreviewDisk() = default;

// What stands at the name is opened as the run's create opens it, but neither made nor emptied,
// and checked on its descriptor, which is then let go. Nothing there is a file the run would
// make, unless it would have made it already.
uint16_t PreviewDisk::CreateText(std::string_view name, File* file) {
  DiskState& state = *state_;
  std::string host_path;
  struct stat info {};
  bool unseen = false;
  if (uint16_t err = ResolveNewName(state.names, name, &host_path, &info, &unseen); err != 0) {
    return err;
  }
  file->identity_known = false;
  int fd = sys::Open(host_path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) {
    const int err = errno;
    if (err != ENOENT) return RefusedCreate(err, host_path, file);
    // The run would make it new: the directory must let this user do so.
    const size_t slash = host_path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : host_path.substr(0, slash + 1);
    if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0 &&
        IsPermissionError(errno)) {
      file->refusal = DirectoryRefusal(host_path);
      return kAccessDenied;
    }
    return WouldMake(host_path, file, kAccessDenied);
  }
  const uint16_t err = CheckOutput(state, host_path, fd, &info, file);
  ReleaseRefused(state, fd, info);
  if (err != 0) return err;
  NoteIdentity(*file, info);
  // Held open as the run would hold it, by its identity: no descriptor is kept.
  state.open_files.push_back(file);
  file->open = true;
  return 0;
}

uint16_t PreviewDisk::CreateNew(std::string_view name, File* file) {
  std::string host_path;
  struct stat info {};
  if (uint16_t err = ResolveDosPath(name, true, &host_path, &info); err != 0) return err;
  if (info.st_mode != 0) return kFileExists;
  return WouldMake(host_path, file, kFileExists);
}

// A file not there yet is known by its directory and its name in one case, so that any spelling
// of either finds it.
uint16_t PreviewDisk::WouldMake(const std::string& host_path, File* file, uint16_t taken) {
  const CreatedIn* directory = nullptr;
  if (!DirectoryOf(*state_, host_path, &directory)) return DosErrorFromErrno(errno, Op::kCreate);
  const size_t slash = host_path.rfind('/');
  if (!Keep(file, directory->device, directory->inode,
            Capitals(slash == std::string::npos ? host_path : host_path.substr(slash + 1)))) {
    if (taken == kAccessDenied) file->refusal = kInUseRefusal;
    return taken;
  }
  return 0;
}

uint16_t PreviewDisk::Close(File& file) {
  if (file.fd >= 0) return RealDisk::Close(file);
  file.open = false;
  ForgetOpenFile(*state_, file);
  std::erase_if(would_be_, [&file](const WouldBe& made) { return made.file == &file; });
  return 0;
}

}  // namespace platform
