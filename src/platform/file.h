// SPDX-License-Identifier: MIT
// File services of the platform layer: the DOS file calls the run makes, made on a Disk, which
// owns what the calls of one run share: the system's own on POSIX (file_posix.cc) and on Windows
// (file_win32.cc), and the preview's, which makes nothing (preview_disk.cc).
// Names are DOS names: "\" and "/" both separate the parts, and each part is matched against the
// disk without regard to case; read-only is the owner write bit on POSIX and the file attribute
// on Windows. Every call returns 0 or a DOS error number (platform/dos_error.h).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What a file is to the run. The platform only carries it, so that a failure found later (a
// closing, a create that meets a file in use) can say which file it was.
enum class FileRole : uint8_t {
  kNone,
  kMemberFile,
  kSettingsFile,
  kReport,
  kExpiredNotice,
  kWarningNotice,
};

class Disk;
struct BoardLock;

// An open file. A text output file keeps up to kTextBufferSize bytes in `buffer` before they go
// to the disk; whatever it holds is written out when the file is closed, and also when the File
// is destroyed still open (a run that ends early keeps every byte it wrote).
struct File {
  static constexpr size_t kTextBufferSize = 4096;

  // The descriptor; on Windows the file's handle, which Windows keeps within 32 bits so that it
  // fits here. -1 when the file is not open.
  int fd = -1;
  bool text_output = false;
  // Where reads and writes have left a file without a text buffer, kept here so that asking for
  // it costs no call to the system.
  uint32_t position = 0;
  std::string buffer;
  // Which file on the disk it is, whatever name reached it: its device and inode (POSIX; on
  // Windows its volume and file index, kept only for a file a preview's disk holds, since the
  // sharing modes keep a file in use from being replaced).
  uint64_t device = 0;
  uint64_t inode = 0;
  bool identity_known = false;  // a file created new learns it when it is first needed
  bool locked = false;          // LockWhole holds it
  Disk* disk = nullptr;         // the disk it was opened or created on
  // Open on its disk, whether or not the disk holds a descriptor for it (a preview's disk holds
  // none for a file it would have made).
  bool open = false;
  bool written = false;  // bytes have gone to the disk since it was opened
  FileRole role = FileRole::kNone;
  // The name it was opened or created by, as the caller spelt it: set by every open and create,
  // also one that fails.
  std::string name;
  // Why the last open or create was refused, in words that follow the file's name ("is
  // read-only"), where the system tells more than the DOS number; empty otherwise.
  std::string refusal;
  // The last open was refused because another program holds the file open without sharing it
  // (Windows' sharing mode; on POSIX a run is kept out by LockWhole instead).
  bool in_use_elsewhere = false;

  File() = default;
  explicit File(FileRole file_role) : role(file_role) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();
};

// A closing that failed: its DOS error number, 0 for none, and the file it was.
struct ClosingFailure {
  uint16_t error = 0;
  FileRole role = FileRole::kNone;
  std::string name;
};

enum class Access { kRead, kReadWrite };

enum class Lock { kShared, kExclusive };

// Where the run's files are opened, made, read, written and synced: one small interface, with the
// disk a run writes on (RealDisk), the preview's (PreviewDisk) and the tests' own. Whatever
// opens, creates, reads, writes or closes a file is handed one, or reaches it through the file,
// and asks nothing of which it is: every call the run makes on a file is a call on its disk. A
// disk owns what the calls of one run share (the files it has open and what they are, the names
// it has learnt of each output directory, the closing failure waiting for the next error test),
// so that the calls of two runs, or two tests, never mix. Every File opened on a disk must be
// closed or destroyed before it is. The free functions below are the calls the program makes;
// each takes the disk, or the file's own, and its doc is theirs.
class Disk {
 public:
  Disk() = default;
  virtual ~Disk();
  Disk(const Disk&) = delete;
  Disk& operator=(const Disk&) = delete;

  // OpenExisting, or OpenRegular when `regular`.
  virtual uint16_t Open(std::string_view name, Access access, bool regular, File* file) = 0;
  virtual uint16_t CreateText(std::string_view name, File* file) = 0;
  virtual uint16_t CreateNew(std::string_view name, File* file) = 0;
  virtual void RememberInput(const File& file) = 0;
  virtual uint16_t Lock(File& file, Lock kind, int64_t* holder_pid) = 0;
  // Locks the board directory that holds the file `name` reaches, as LockDirectoryOf does
  // (board_lock.h), for as long as `*board` holds it.
  virtual uint16_t LockBoard(std::string_view name, platform::Lock kind, int64_t* holder_pid,
                             BoardLock* board);
  // Reads up to `size` bytes at the file's position, setting `*got` (0 at its end), and moves the
  // position on by as many.
  virtual uint16_t Read(File& file, void* data, uint32_t size, uint32_t* got) = 0;
  // Moves the position of a file without a text buffer to `position`.
  virtual uint16_t Seek(File& file, uint32_t position) = 0;
  // The file's length in bytes; the position stays where it was.
  virtual uint16_t Length(File& file, uint64_t* length) = 0;
  // Puts the pieces at the end of a text output file's buffer, and writes the buffer out (Write)
  // once it is full: what every disk does, which a disk that looks on may add to.
  virtual uint16_t Append(File& file, std::initializer_list<std::string_view> pieces);
  // Writes `size` bytes at the file's position and moves it on; 101 when fewer are stored.
  virtual uint16_t Write(File& file, const void* data, uint32_t size) = 0;
  // Closes the open `file`, whose text buffer is written out already; returns what failed.
  virtual uint16_t Close(File& file) = 0;
  // Puts on stable storage everything written through this disk, in files still open or closed,
  // and the directory entries of the files it created. Returns 0, or the DOS error of the sync
  // that failed, with `*failed` naming the file it was made on.
  virtual uint16_t Sync(ClosingFailure* failed) = 0;

  ClosingFailure closing_failure;
};

// A file a create of some name would reach, known before anything is made: one there already by
// its own identity (device and inode, on Windows volume and file index), with `folded_name`
// empty; one not there yet by the identity of the directory it would be made in and its name
// there in capitals, so that any spelling of either reaches the same.
struct CreateTarget {
  uint64_t device = 0;
  uint64_t inode = 0;
  std::string folded_name;

  bool operator==(const CreateTarget&) const = default;
};

// What a platform keeps of the files of a disk: on POSIX the files open and the identities of
// the inputs read, the descriptors kept for a lock's sake, the names remembered of each output
// directory and what a sync needs (file_posix.cc); on Windows, whose sharing modes and own
// look-ups do the rest, the inputs read (file_win32.cc).
struct DiskState;

// The disk a run writes on: the system's own files.
class RealDisk : public Disk {
 public:
  RealDisk();
  ~RealDisk() override;

  uint16_t Open(std::string_view name, Access access, bool regular, File* file) override;
  uint16_t CreateText(std::string_view name, File* file) override;
  uint16_t CreateNew(std::string_view name, File* file) override;
  void RememberInput(const File& file) override;
  uint16_t Lock(File& file, platform::Lock kind, int64_t* holder_pid) override;
  uint16_t Read(File& file, void* data, uint32_t size, uint32_t* got) override;
  uint16_t Seek(File& file, uint32_t position) override;
  uint16_t Length(File& file, uint64_t* length) override;
  uint16_t Write(File& file, const void* data, uint32_t size) override;
  uint16_t Close(File& file) override;
  // POSIX: syncfs(2) once for each file system written on, on a descriptor opened before the
  // first write there, so that a write-back failure of any file of the run is told: one call for
  // the member file, the report and every notice, where a sync of each would cost two calls per
  // notice. Windows flushes each file as it is closed (Close), so nothing is left to do here.
  uint16_t Sync(ClosingFailure* failed) override;

  // The look-ups of CreateText (when `replacing`) or CreateNew of `name`, answered as those
  // creates would answer them but with nothing made, emptied or held open: the name resolved,
  // what stands there opened without following a link and checked on its descriptor as the
  // create checks it, then let go, and a file that would be made new allowed by its directory.
  // Returns 0 with `*target` the file the create would reach; otherwise the create's error, with
  // `file->refusal` its words. A target among `taken`, files a create would already have made or
  // would hold open, is refused as the create refuses a file in use (CreateNew: 80).
  uint16_t LookUpCreate(std::string_view name, bool replacing, std::span<const CreateTarget> taken,
                        File* file, CreateTarget* target);

 private:
  std::unique_ptr<DiskState> state_;
};

// The preview's disk. It asks every question a run's disk asks and answers as the run's would:
// an input opened for writing is opened so (a read-only member file is refused), a create
// resolves its name and opens whatever stands there as the run's create does, refusing what the
// run's would refuse. But it creates, empties and writes no file and syncs nothing: a write
// stores nothing. A lock is taken of the kind asked for, the board's too: the caller, which
// knows that nothing will be written, asks for a shared one. What the system is asked, the
// preview asks its own RealDisk, which it alone holds: the opens, reads and locks of the inputs,
// and the look-ups of each create. What it would have made and what it would hold open it keeps
// itself, by the file's identity or, for a file not there yet, its directory's and its name in
// capitals, so that a create that reaches one by any spelling is refused as the run's would be.
class PreviewDisk : public Disk {
 public:
  PreviewDisk();
  ~PreviewDisk() override;

  uint16_t Open(std::string_view name, Access access, bool regular, File* file) override;
  uint16_t CreateText(std::string_view name, File* file) override;
  uint16_t CreateNew(std::string_view name, File* file) override;
  void RememberInput(const File& file) override;
  uint16_t Lock(File& file, platform::Lock kind, int64_t* holder_pid) override;
  uint16_t LockBoard(std::string_view name, platform::Lock kind, int64_t* holder_pid,
                     BoardLock* board) override;
  uint16_t Read(File& file, void* data, uint32_t size, uint32_t* got) override;
  uint16_t Seek(File& file, uint32_t position) override;
  uint16_t Length(File& file, uint64_t* length) override;
  uint16_t Write(File& file, const void* data, uint32_t size) override;
  uint16_t Close(File& file) override;
  uint16_t Sync(ClosingFailure* failed) override;

 private:
  // A create of `name` (CreateText when `replacing`, else CreateNew) looked up and, when the run's
  // would succeed, kept as made and open, with no descriptor.
  uint16_t WouldCreate(std::string_view name, bool replacing, File* file);

  RealDisk system_;
  // The files it would have made or emptied and holds open, by what each create reached:
  // `would_make_[i]` is the target of `holders_[i]`.
  std::vector<CreateTarget> would_make_;
  std::vector<const File*> holders_;
};

// Opens the existing file `name`; never creates or truncates it. A directory is refused with 5,
// and so is a read-only file (owner write bit clear) for kReadWrite, even for root.
uint16_t OpenExisting(Disk& disk, std::string_view name, Access access, File* file);

// OpenExisting for an input of the run, which must be a regular file (reached through links or
// not): a FIFO, a device or a socket is refused with 5 as a directory is, and the open never
// waits for a FIFO's other end.
uint16_t OpenRegular(Disk& disk, std::string_view name, Access access, File* file);

// Creates `name` empty for text output, replacing any regular file of that name whatever the case
// of its letters. Whatever stands in the way is refused with 5 before a byte of it changes: a
// symbolic link of that name (whether it leads anywhere or not: the last part of the name is
// never followed; links among the directories are), a directory, a FIFO, a device or a socket,
// a read-only file, and a file this program has open or has read as an input, reached by any
// spelling or hard link (a notice must never empty the run report, the member file or the
// settings file). The checks are made on the opened file itself, which is emptied only then, so
// no link or FIFO put there meanwhile gets past, and no open waits. A missing directory gives 3.
// The directory's names are read once per run (dos_path.h, ResolveNewName).
uint16_t CreateText(Disk& disk, std::string_view name, File* file);

// Remembers on its disk the identity of the open file `file`, an input, so that CreateText refuses
// it by any name also once it is closed (the settings file is read and closed before the first
// output file is made).
void RememberInput(const File& file);

// Creates `name` as a new, empty file for binary writing; never replaces a file. A file of that
// name, whatever the case of its letters, is refused with 80; a missing directory gives 3.
uint16_t CreateNew(Disk& disk, std::string_view name, File* file);

// Locks the open file `file` without waiting, for as long as it stays open: kExclusive keeps
// every other process's LockWhole off it, kShared only the exclusive ones. The lock is advisory:
// it keeps out the programs that ask for it (this program and the member file tool), not other
// readers or writers. An exclusive lock needs a file open for writing. Returns 0; 5 when another
// process holds a lock in the way, with `*holder_pid` set to its process id where the system
// tells (0 otherwise); or the DOS error of a system that cannot lock the file.
//
// On POSIX a whole-file fcntl record lock. Such a lock is the process's and is dropped when any
// descriptor of the file in the process is closed, so the file layer keeps a descriptor that
// reaches a locked file by another name open until the locked file itself is closed. On Windows a
// lock of one byte far beyond any data, so that no byte of the file is kept from others; the
// member file's sharing mode refuses a second writer's open there before it comes to the lock.
uint16_t LockWhole(File& file, Lock kind, int64_t* holder_pid);

// Reads exactly `size` bytes; 100 when fewer come back.
uint16_t ReadBytes(File& file, void* data, uint32_t size);

// Reads up to `size` bytes into `data`, setting `*got`; 0 bytes at the end of the file.
uint16_t ReadSome(File& file, void* data, uint32_t size, uint32_t* got);

// Writes `size` bytes at the position, unbuffered; 101 when fewer are stored.
uint16_t WriteBytes(File& file, const void* data, uint32_t size);

// The verbs of a text output file, made by CreateText: Append, Flush, Close. The file keeps what
// is appended in its buffer and writes it out once the buffer is full, when Flush asks, and when
// it is closed; a file whose text stays within the buffer (a notice, the report's header) has no
// write before its closing. Append and Flush are skipped, returning 0, while a closing failure
// is pending on the disk.

// Appends `text` through the buffer; a failure while the buffer is written out is returned.
uint16_t Append(File& file, std::string_view text);

// Append of the pieces joined, without joining them first: the buffer is written out, when it is
// full, only after the last piece, as for one text.
uint16_t Append(File& file, std::initializer_list<std::string_view> pieces);

// Writes the buffer out now, so that what it holds reaches the file before what the caller does
// next; no call when the buffer is empty.
uint16_t Flush(File& file);

// Seek, Tell and Length are for files without a text buffer, such as the member file. Tell answers
// from the File's own position and cannot fail; Length asks the system.
uint16_t Seek(File& file, uint32_t position);
uint16_t Tell(File& file, uint32_t* position);

// The length of the file in bytes, however long; the position is left where it was.
uint16_t Length(File& file, uint64_t* length);

// Writes out a text file's buffer and closes the file; returns what failed. A file not open is
// left as it is.
uint16_t Close(File& file);

// Close whose failure is not returned: it stays pending on the file's disk until the next error
// test takes it (TakeClosingFailure), and meanwhile text writes, console lines included, are
// skipped. Only the first of several is kept.
void CloseTestedLater(File& file);

// Puts everything written on `disk` on stable storage (Disk::Sync); returns 0 or the DOS error,
// with `*failed` naming the file. A preview's disk syncs nothing.
uint16_t Sync(Disk& disk, ClosingFailure* failed);

bool ClosingFailurePending(const Disk& disk);

// Returns the closing failure pending on `disk` (error 0 when there is none) and clears it.
ClosingFailure TakeClosingFailure(Disk& disk);

}  // namespace platform
