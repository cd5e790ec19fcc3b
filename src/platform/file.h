// SPDX-License-Identifier: MIT
// File services of the platform layer: the DOS file calls the run makes, on POSIX (file_posix.cc)
// and on Windows (file_win32.cc), made on a Disk, which owns what the calls of one run share.
// Names are DOS names: "\" and "/" both separate the parts, and each part is matched against the
// disk without regard to case; read-only is the owner write bit on POSIX and the file attribute
// on Windows. Every call returns 0 or a DOS error number (platform/dos_error.h).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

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

struct Disk;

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
  // Windows its volume and file index, kept only for a file an unwritten disk holds, since the
  // sharing modes keep a file in use from being replaced).
  uint64_t device = 0;
  uint64_t inode = 0;
  bool identity_known = false;  // a file created new learns it when it is first needed
  bool locked = false;          // LockWhole holds it
  Disk* disk = nullptr;         // the disk it was opened or created on
  // Created on a disk that writes nothing: no descriptor is held, and its bytes go nowhere.
  bool unwritten = false;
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

// What a platform keeps of the files of a disk: on POSIX the files open and the identities of
// the inputs read, the descriptors kept for a lock's sake and the names remembered of each output
// directory (file_posix.cc); on Windows, whose sharing modes and own look-ups do the rest, the
// inputs read and what a disk that writes nothing would have made or have open.
struct DiskState;

// Whether a disk's files are written. A preview's disk writes nothing: each open and create asks
// what a run's would and answers as it would, refusing what the run would refuse, but creates,
// empties and writes no file; an input opened for writing is opened so, and never written.
enum class DiskKind : uint8_t { kWritten, kUnwritten };

// The file state of one run, passed to whatever opens, creates or closes a file, so that the
// order of the calls of two runs, or of two tests, never mixes: the files it has open and what
// they are, the names it has learnt of each output directory, and the closing failure waiting
// for the next error test. A fresh Disk knows nothing; every File opened on it must be closed or
// destroyed before it is.
struct Disk {
  explicit Disk(DiskKind disk_kind = DiskKind::kWritten);
  ~Disk();
  Disk(const Disk&) = delete;
  Disk& operator=(const Disk&) = delete;

  DiskKind kind;
  ClosingFailure closing_failure;
  std::unique_ptr<DiskState> state;
};

enum class Access { kRead, kReadWrite };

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

enum class Lock { kShared, kExclusive };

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

// Puts `text` in a text output file's buffer and writes none of it out: for a file whose every byte
// goes to the disk when it is closed, so that it has no write that can fail before then. Skipped
// while a closing failure is pending.
void HoldText(File& file, std::string_view text);

// Appends `text` to a text output file through its buffer. A failure while the buffer is written
// out is reported here. Skipped, returning 0, while a closing failure is pending.
uint16_t WriteText(File& file, std::string_view text);

// WriteText of the pieces joined, without joining them first: the buffer is written out, when it
// is full, only after the last piece, as for one text.
uint16_t WriteText(File& file, std::initializer_list<std::string_view> pieces);

// Writes a text output file's buffer out now, so that what it holds reaches the file before
// what the caller does next; no call when the buffer is empty. Skipped, returning 0, while a
// closing failure is pending.
uint16_t WriteOutText(File& file);

// Seek, Tell and Length are for files without a text buffer, such as the member file. Tell answers
// from the File's own position and cannot fail; Length asks the system.
uint16_t Seek(File& file, uint32_t position);
uint16_t Tell(File& file, uint32_t* position);

// The length of the file in bytes, however long; the position is left where it was.
uint16_t Length(File& file, uint64_t* length);

// Writes out a text file's buffer and closes the file; returns what failed.
uint16_t Close(File& file);

// Closes like Close, but an error is not returned: it stays pending on the file's disk until the
// next error test takes it (TakeClosingFailure), and meanwhile text writes, console lines
// included, are skipped. Only the first of several is kept.
void CloseLater(File& file);

bool ClosingFailurePending(const Disk& disk);

// Returns the closing failure pending on `disk` (error 0 when there is none) and clears it.
ClosingFailure TakeClosingFailure(Disk& disk);

}  // namespace platform
