// SPDX-License-Identifier: MIT
// The file calls of the nightly job (POSIX only): host names, each looked up within a directory
// the job holds open, the last part never followed unless asked, so that a link planted at a name
// the job makes or removes is refused rather than written through. Every call returns 0 or the
// errno of what failed; ErrorWords turns it into the system's words.
//
// The calls are one small interface, Files: the system's (SystemFiles) and the tests' own, such
// as the recorder that wraps the system's to build what a power cut leaves. Each Handle belongs
// to the Files that opened it, and a call on a handle goes to that Files: the job holds its board
// and its night by handle, so that everything it does reaches the Files it started from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::job {

class Files;

// An open descriptor of one Files, closed when it goes.
class Handle {
 public:
  Handle() = default;
  Handle(int fd, Files* files) : fd_(fd), files_(files) {}
  Handle(Handle&& other) noexcept : fd_(other.fd_), files_(other.files_) { other.fd_ = -1; }
  Handle& operator=(Handle&& other) noexcept;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle();

  int fd() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  // The Files the calls on this handle go to.
  Files& files() const { return *files_; }
  // Hands the handle to `files`, which wraps the one that opened it.
  void Adopt(Files* files) { files_ = files; }
  // Closes now; returns what close returned (0 or its errno).
  int Close();

 private:
  int fd_ = -1;
  Files* files_ = nullptr;
};

// What an open file is, asked of its descriptor.
struct Identity {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modified_ns = 0;
  int64_t changed_ns = 0;
  uint32_t owner = 0;
  uint32_t group = 0;
  uint32_t mode = 0;  // the permission bits
  bool regular = false;
  bool directory = false;
};

enum class Follow : uint8_t { kNo, kYes };

struct Entry {
  std::string name;
  bool directory = false;  // as the directory tells, never following a link
  bool link = false;
};

class Files {
 public:
  virtual ~Files() = default;

  // The working directory, for names relative to it.
  virtual int WorkingDirectory(Handle* dir) = 0;
  // Opens the directory `name` within `at`. With Follow::kNo a link there is refused (ELOOP or
  // ENOTDIR), whatever it leads to.
  virtual int OpenDirectory(const Handle& at, const std::string& name, Follow follow,
                            Handle* dir) = 0;
  // Makes the directory `name` in `at`, for the job's user alone; EEXIST when a name is there.
  virtual int MakeDirectory(const Handle& at, const std::string& name) = 0;
  // Opens the existing regular file `name` in `at` for reading, or for reading and writing; a
  // link at the name is followed only with Follow::kYes; anything but a regular file is refused
  // with EINVAL, and the open never waits for a FIFO.
  virtual int OpenFile(const Handle& at, const std::string& name, Follow follow, bool write,
                       Handle* file) = 0;
  // Creates `name` in `at` new, with `mode`; EEXIST when any name, a link included, is there.
  virtual int CreateFile(const Handle& at, const std::string& name, uint32_t mode,
                         Handle* file) = 0;
  // Opens `name` in `at` for appending, making it if missing; a link or anything but a regular
  // file is refused.
  virtual int OpenAppend(const Handle& at, const std::string& name, Handle* file) = 0;
  virtual int Describe(const Handle& file, Identity* identity) = 0;
  virtual int DescribeIn(const Handle& at, const std::string& name, Identity* identity) = 0;
  // The whole file from its start; written at `offset`; appended.
  virtual int ReadAll(const Handle& file, std::string* bytes) = 0;
  virtual int WriteAt(const Handle& file, uint64_t offset, std::string_view bytes) = 0;
  virtual int Append(const Handle& file, std::string_view bytes) = 0;
  // Makes what was written to the file, or the entries made and removed in the directory,
  // durable; with `file_system`, everything written to the file system that holds it, every file
  // and directory entry at once: one call for a step that wrote thousands of files.
  virtual int Sync(const Handle& file_or_directory, bool file_system) = 0;
  // Gives the open file the permission bits `mode`, whatever the umask let its creation have.
  virtual int SetMode(const Handle& file, uint32_t mode) = 0;
  // 0 when the process may make and remove names in the directory; EACCES or EROFS otherwise.
  virtual int CheckWritable(const Handle& dir) = 0;
  // Gives `from` in `at` the name `to` there, replacing a file of that name (never following it).
  virtual int Rename(const Handle& at, const std::string& from, const std::string& to) = 0;
  // Removes the file, or with `directory` the empty directory, `name` of `at`.
  virtual int Remove(const Handle& at, const std::string& name, bool directory) = 0;
  // The names of `dir` but "." and "..", in no set order.
  virtual int ListDirectory(const Handle& dir, std::vector<Entry>* entries) = 0;
  // Locks without waiting: the open file for writing, whole, as the run and the member file tool
  // lock the member file (fcntl), with `*holder` the holder's process where the system tells; or
  // with `directory` the open directory, as the run, lkusers and the job lock the board (flock).
  // EAGAIN when another holds it. A directory's lock lasts while any descriptor of that open
  // directory does, a child's inherited one among them.
  virtual int Lock(const Handle& file_or_directory, bool directory, int64_t* holder) = 0;
  // Makes `dir` the working directory.
  virtual int Enter(const Handle& dir) = 0;
};

// The system's file calls.
Files& SystemFiles();

// The working directory, of `files`.
Handle WorkingDirectory(Files& files = SystemFiles());

// The calls on a handle, each made through the Files it belongs to.
inline int OpenDirectory(const Handle& at, const std::string& name, Follow follow, Handle* dir) {
  return at.files().OpenDirectory(at, name, follow, dir);
}
inline int MakeDirectory(const Handle& at, const std::string& name) {
  return at.files().MakeDirectory(at, name);
}
inline int OpenFile(const Handle& at, const std::string& name, Follow follow, bool write,
                    Handle* file) {
  return at.files().OpenFile(at, name, follow, write, file);
}
// For the job's user alone (0600) unless `mode` is given.
inline int CreateFile(const Handle& at, const std::string& name, Handle* file,
                      uint32_t mode = 0600) {
  return at.files().CreateFile(at, name, mode, file);
}
inline int OpenAppend(const Handle& at, const std::string& name, Handle* file) {
  return at.files().OpenAppend(at, name, file);
}
inline int Describe(const Handle& file, Identity* identity) {
  return file.files().Describe(file, identity);
}
// Not followed.
inline int DescribeIn(const Handle& at, const std::string& name, Identity* identity) {
  return at.files().DescribeIn(at, name, identity);
}
inline int ReadAll(const Handle& file, std::string* bytes) {
  return file.files().ReadAll(file, bytes);
}
inline int WriteAt(const Handle& file, uint64_t offset, std::string_view bytes) {
  return file.files().WriteAt(file, offset, bytes);
}
inline int Append(const Handle& file, std::string_view bytes) {
  return file.files().Append(file, bytes);
}
inline int Sync(const Handle& file_or_directory) {
  return file_or_directory.files().Sync(file_or_directory, false);
}
inline int SyncFileSystem(const Handle& file_or_directory) {
  return file_or_directory.files().Sync(file_or_directory, true);
}
inline int SetMode(const Handle& file, uint32_t mode) { return file.files().SetMode(file, mode); }
inline int CheckWritable(const Handle& dir) { return dir.files().CheckWritable(dir); }
inline int Rename(const Handle& at, const std::string& from, const std::string& to) {
  return at.files().Rename(at, from, to);
}
inline int Remove(const Handle& at, const std::string& name) {
  return at.files().Remove(at, name, false);
}
inline int RemoveDirectory(const Handle& at, const std::string& name) {
  return at.files().Remove(at, name, true);
}
inline int ListDirectory(const Handle& dir, std::vector<Entry>* entries) {
  return dir.files().ListDirectory(dir, entries);
}
inline int LockExclusive(const Handle& file, int64_t* holder) {
  return file.files().Lock(file, false, holder);
}
inline int LockDirectory(const Handle& dir) {
  int64_t holder = 0;
  return dir.files().Lock(dir, true, &holder);
}
inline int Enter(const Handle& dir) { return dir.files().Enter(dir); }

// The system's words for `error` ("Permission denied").
std::string ErrorWords(int error);

// The user the process runs as (platform::user names it).
uint32_t UserId();

}  // namespace platform::job
