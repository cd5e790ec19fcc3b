// SPDX-License-Identifier: MIT
// The file calls of the nightly job (POSIX only): host names, each looked up within a directory
// the job holds open, the last part never followed unless asked, so that a link planted at a name
// the job makes or removes is refused rather than written through. Every call returns 0 or the
// errno of what failed; ErrorWords turns it into the system's words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::job {

// An open descriptor, closed when it goes.
class Handle {
 public:
  Handle() = default;
  explicit Handle(int fd) : fd_(fd) {}
  Handle(Handle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Handle& operator=(Handle&& other) noexcept;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle();

  int fd() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  // Closes now; returns what close returned (0 or its errno).
  int Close();

 private:
  int fd_ = -1;
};

// What an open file is, asked of its descriptor.
struct Identity {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modified_ns = 0;
  int64_t changed_ns = 0;
  uint32_t owner = 0;
  uint32_t mode = 0;  // the permission bits
  bool regular = false;
  bool directory = false;
};

enum class Follow : uint8_t { kNo, kYes };

// The working directory, for names relative to it.
Handle WorkingDirectory();

// Opens the directory `name` within `at`. With Follow::kNo a link there is refused (ELOOP or
// ENOTDIR), whatever it leads to.
int OpenDirectory(const Handle& at, const std::string& name, Follow follow, Handle* dir);

// Makes the directory `name` in `at`, for the job's user alone; EEXIST when a name is there.
int MakeDirectory(const Handle& at, const std::string& name);

// Opens the existing regular file `name` in `at` for reading, or for reading and writing; a link
// at the name is followed only with Follow::kYes; anything but a regular file is refused with
// EINVAL, and the open never waits for a FIFO.
int OpenFile(const Handle& at, const std::string& name, Follow follow, bool write, Handle* file);

// Creates `name` in `at` new, for the job's user alone (`mode` 0600 unless given); EEXIST when
// any name, a link included, is there.
int CreateFile(const Handle& at, const std::string& name, Handle* file, uint32_t mode = 0600);

// Opens `name` in `at` for appending, making it if missing; a link or anything but a regular
// file is refused.
int OpenAppend(const Handle& at, const std::string& name, Handle* file);

int Describe(const Handle& file, Identity* identity);
int DescribeIn(const Handle& at, const std::string& name, Identity* identity);  // not followed

// The whole file from its start; its bytes at `offset`; written at `offset`; appended.
int ReadAll(const Handle& file, std::string* bytes);
int WriteAt(const Handle& file, uint64_t offset, std::string_view bytes);
int Append(const Handle& file, std::string_view bytes);

// Makes what was written to the file, or the entries made and removed in the directory, durable.
int Sync(const Handle& file_or_directory);

// Makes everything written to the file system that holds `file_or_directory` durable, every file
// and directory entry at once: one call for a step that wrote thousands of files.
int SyncFileSystem(const Handle& file_or_directory);

// Gives the open file the permission bits `mode`, whatever the umask let its creation have.
int SetMode(const Handle& file, uint32_t mode);

// 0 when the process may make and remove names in the directory; EACCES or EROFS otherwise.
int CheckWritable(const Handle& dir);

// Gives `from` in `at` the name `to` there, replacing a file of that name (never following it).
int Rename(const Handle& at, const std::string& from, const std::string& to);
int Remove(const Handle& at, const std::string& name);
int RemoveDirectory(const Handle& at, const std::string& name);

struct Entry {
  std::string name;
  bool directory = false;  // as the directory tells, never following a link
  bool link = false;
};

// The names of `dir` but "." and "..", in no set order.
int ListDirectory(const Handle& dir, std::vector<Entry>* entries);

// Locks the open file for writing, whole, without waiting (the lock the run and the member file
// tool take); EAGAIN, with `*holder` its process where the system tells, when another holds it.
int LockExclusive(const Handle& file, int64_t* holder);

// Locks the open directory for the nightly job alone (flock, exclusive), without waiting; EAGAIN
// when another process holds it. The lock lasts while any descriptor of this open directory
// does, a child's inherited one among them.
int LockDirectory(const Handle& dir);

// Makes `dir` the working directory.
int Enter(const Handle& dir);

// The system's words for `error` ("Permission denied").
std::string ErrorWords(int error);

// The user the process runs as; the name of user `id`, or its number when it has none.
uint32_t UserId();
std::string UserName(uint32_t id);

// Told of each change the calls above have made on disk, once made, so that a test can build
// what a power cut at any point of the job's file work leaves. The programs install none.
class Recorder {
 public:
  virtual ~Recorder() = default;
  // A file or directory `name` made new in `at`.
  virtual void Made(const Handle& at, const std::string& name) = 0;
  virtual void Wrote(const Handle& file, uint64_t offset, std::string_view bytes) = 0;
  virtual void Renamed(const Handle& at, const std::string& from, const std::string& to) = 0;
  // A file or an empty directory removed.
  virtual void Removed(const Handle& at, const std::string& name) = 0;
  // Sync of the file or directory, or with `file_system` SyncFileSystem through it.
  virtual void Synced(const Handle& file_or_directory, bool file_system) = 0;
};

// Installs `recorder` (nullptr for none) for every call after.
void SetRecorder(Recorder* recorder);

}  // namespace platform::job
