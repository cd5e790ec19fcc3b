// SPDX-License-Identifier: MIT
// Inside the POSIX platform layer: what a disk keeps of its files, and the checks its creates and
// their look-ups for the preview's disk (RealDisk::LookUpCreate) both make on what a name reaches
// (file_posix.cc).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/syscalls.h"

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

// A file system the disk has written on and the descriptor its sync is made on: that of the first
// file written there, opened before the writes it is to cover (syncfs reports the write-back
// failures that came after its descriptor was opened), and duplicated only when that file is
// closed, so that the run holds no more descriptors than its files.
struct SyncPoint {
  uint64_t device;
  const File* holder;  // the file while it is open, else nullptr and `fd` its duplicate
  int fd;
  FileRole role;  // the file the descriptor is of, which a failed sync names
  std::string name;
};

// A directory files were created in, by its host path, and the file system it is on.
struct CreatedIn {
  std::string host_dir;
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
  std::vector<SyncPoint> sync_points;
  std::vector<CreatedIn> created_in;

  ~DiskState() {
    for (const SyncPoint& point : sync_points) {
      if (point.holder == nullptr) sys::Close(point.fd);
    }
  }
};

inline constexpr char kInUseRefusal[] = "is another name for a file this run has open or has read";

void ForgetOpenFile(DiskState& state, const File& file);

// Closes a descriptor opened only to be checked or refused, of the file `info` describes, or
// keeps it while the process's lock on that file needs it.
void ReleaseRefused(DiskState& state, int fd, const struct stat& info);

void NoteIdentity(File& file, const struct stat& info);

// The refusal of a file that cannot be made in the directory of `host_path`; "" when that
// directory cannot be asked about.
std::string DirectoryRefusal(const std::string& host_path);

// EACCES or EPERM: the system keeps this user from the file.
bool IsPermissionError(int err);

// An output file's open failed with `err`: the refusals of what stands in its place give 5, with
// the words in `file->refusal`; other failures keep their DOS number.
uint16_t RefusedCreate(int err, const std::string& host_path, File* file);

// Checks the open descriptor `fd` of the output file `host_path`, about to be replaced: a regular
// file that may be written and is no file of the run. Returns 0, or 5 with the refusal noted in
// `file`, or the error of asking; `*info` receives its status.
uint16_t CheckOutput(const DiskState& state, const std::string& host_path, int fd,
                     struct stat* info, File* file);

// The directory `host_path` is in, its file system and identity asked once per directory; false
// when its status cannot be had.
bool DirectoryOf(DiskState& state, const std::string& host_path, const CreatedIn** found);

}  // namespace platform
