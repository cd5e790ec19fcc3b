#include <windows.h>

#include <limits>
#include <string>

#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/file_shared.h"
#include "platform/write_all.h"

namespace platform {
namespace {

HANDLE HandleOf(int fd) { return LongToHandle(fd); }

uint16_t LastError(Op op) { return DosErrorFromWindows(GetLastError(), op); }

// LockWhole's byte: far beyond any member file's data, so that the lock, which Windows enforces
// on the bytes it covers, keeps no reader from the records.
constexpr DWORD kLockOffsetHigh = 0x40000000;

OVERLAPPED LockPlace() {
  OVERLAPPED place{};
  place.Offset = 0;
  place.OffsetHigh = kLockOffsetHigh;
  return place;
}

void Unlock(File& file) {
  if (!file.locked) return;
  OVERLAPPED place = LockPlace();
  UnlockFileEx(HandleOf(file.fd), 0, 1, 0, &place);
  file.locked = false;
}

// Opens `name` as Windows takes it: its own separators and its own case rules. A directory, and a
// file with the read-only attribute when writing, are refused with 5 before anything is opened
// or truncated: Windows would refuse them too, but a file system that keeps no attributes of its
// own (a POSIX one under wine, for root) need not.
//
// A file open for writing is shared for reading only, as DOS shares a file in use: a create that
// reaches it by any name, a notice over the run report or the member file among them, fails with
// a sharing violation (5) before a byte is lost. A file open for reading leaves others to write.
uint16_t OpenHandle(std::string_view name, DWORD access, DWORD disposition, Op op, File* file) {
  const std::string path(name);
  file->name = path;
  file->refusal.clear();
  const bool writing = (access & GENERIC_WRITE) != 0;
  if (writing && disposition != CREATE_NEW) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
      file->refusal =
          (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? "is a directory" : "is read-only";
      return kAccessDenied;
    }
  }
  const DWORD share = writing ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE handle = CreateFileA(path.c_str(), access, share, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError(op);
  file->fd = HandleToLong(handle);
  return 0;
}

}  // namespace

uint16_t WriteAll(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD put = 0;
    if (!WriteFile(HandleOf(fd), bytes, chunk, &put, nullptr)) return LastError(Op::kWrite);
    // A write that stores nothing more is a short write.
    if (put == 0) return kDiskWriteError;
    bytes += put;
    size -= put;
  }
  return 0;
}

File::~File() {
  if (fd == -1) return;
  // The run ended without closing this file: keep what was written to it.
  if (text_output) FlushTextBuffer(*this);
  Unlock(*this);
  CloseHandle(HandleOf(fd));
}

// Windows keeps what the POSIX disk must: a file in use is refused by its sharing mode, and the
// system finds each name itself.
struct DiskState {};

Disk::Disk() : state(std::make_unique<DiskState>()) {}
Disk::~Disk() = default;

uint16_t OpenExisting(Disk& disk, std::string_view name, Access access, File* file) {
  file->disk = &disk;
  file->text_output = false;
  file->position = 0;
  const DWORD rights = access == Access::kReadWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  return OpenHandle(name, rights, OPEN_EXISTING, Op::kOpen, file);
}

uint16_t OpenRegular(Disk& disk, std::string_view name, Access access, File* file) {
  if (uint16_t err = OpenExisting(disk, name, access, file); err != 0) return err;
  // A device or a pipe reached by that name is no input of the run.
  if (GetFileType(HandleOf(file->fd)) != FILE_TYPE_DISK) {
    CloseHandle(HandleOf(file->fd));
    file->fd = -1;
    return kAccessDenied;
  }
  return 0;
}

uint16_t CreateText(Disk& disk, std::string_view name, File* file) {
  file->disk = &disk;
  file->text_output = true;
  // Not reserved: a notice fills only a small part of the buffer, and the report's grows to its
  // size once in a run.
  file->buffer.clear();
  file->position = 0;
  // CREATE_ALWAYS truncates a file of that name in whatever case, and refuses a read-only one
  // or a directory before anything is truncated.
  return OpenHandle(name, GENERIC_WRITE, CREATE_ALWAYS, Op::kCreate, file);
}

void RememberInput(const File&) {}

uint16_t CreateNew(Disk& disk, std::string_view name, File* file) {
  file->disk = &disk;
  file->text_output = false;
  file->position = 0;
  return OpenHandle(name, GENERIC_WRITE, CREATE_NEW, Op::kCreate, file);
}

uint16_t LockWhole(File& file, Lock kind, int64_t* holder_pid) {
  // Windows does not tell who holds a lock.
  *holder_pid = 0;
  OVERLAPPED place = LockPlace();
  DWORD flags = LOCKFILE_FAIL_IMMEDIATELY;
  if (kind == Lock::kExclusive) flags |= LOCKFILE_EXCLUSIVE_LOCK;
  if (!LockFileEx(HandleOf(file.fd), flags, 0, 1, 0, &place)) return LastError(Op::kOpen);
  file.locked = true;
  return 0;
}

uint16_t ReadSome(File& file, void* data, uint32_t size, uint32_t* got) {
  DWORD read = 0;
  if (!ReadFile(HandleOf(file.fd), data, size, &read, nullptr)) return LastError(Op::kRead);
  *got = read;
  file.position += read;
  return 0;
}

uint16_t Seek(File& file, uint32_t position) {
  LARGE_INTEGER to{};
  to.QuadPart = position;
  if (!SetFilePointerEx(HandleOf(file.fd), to, nullptr, FILE_BEGIN)) return LastError(Op::kOther);
  file.position = position;
  return 0;
}

uint16_t Length(File& file, uint32_t* length) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(HandleOf(file.fd), &size)) return LastError(Op::kOther);
  constexpr LONGLONG kMost = std::numeric_limits<uint32_t>::max();
  *length = static_cast<uint32_t>(size.QuadPart > kMost ? kMost : size.QuadPart);
  return 0;
}

uint16_t Close(File& file) {
  if (file.fd == -1) return 0;
  uint16_t err = file.text_output ? FlushTextBuffer(file) : 0;
  Unlock(file);
  if (!CloseHandle(HandleOf(file.fd)) && err == 0) err = LastError(Op::kWrite);
  file.fd = -1;
  return err;
}

}  // namespace platform
