// SPDX-License-Identifier: MIT
#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos_error.h"
#include "platform/dos_name.h"
#include "platform/file.h"
#include "platform/file_shared.h"
#include "platform/write_all.h"

namespace platform {
namespace {

HANDLE HandleOf(int fd) { return LongToHandle(fd); }

uint16_t LastError(Op op) { return DosErrorFromWindows(GetLastError(), op); }

// DOS names are code page 437, whatever code page Windows' narrow calls take: they reach the file
// system through the wide calls, so that NEWS\x8E names the directory NEWSÄ. A name that does not
// convert is empty, and its open fails as a missing path's.
std::wstring WideName(std::string_view name) {
  constexpr UINT kCodePage437 = 437;
  const int length = static_cast<int>(name.size());
  if (length == 0) return {};
  const int size = MultiByteToWideChar(kCodePage437, 0, name.data(), length, nullptr, 0);
  if (size <= 0) return {};
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(kCodePage437, 0, name.data(), length, wide.data(), size);
  return wide;
}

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

}  // namespace

// The files of the run read as inputs, by identity, kept after they are closed (RememberInput).
struct Identity {
  uint64_t volume;
  uint64_t index;
};

// A file in use is refused by its sharing mode, and the system finds each name itself: what a
// Windows disk keeps is the inputs read, which are closed before the outputs are made.
struct DiskState {
  std::vector<Identity> inputs;
  // The files an unwritten disk would have made new and has open, by their names in capitals.
  std::vector<std::pair<const File*, std::string>> made_new;
  // The existing files an unwritten disk would have open for writing now, their identities in
  // `device` and `inode`: a create that reaches one by another name or a link is refused, as the
  // run's sharing mode refuses it.
  std::vector<const File*> unwritten_open;
};

namespace {

// Sets `*identity` to the file `handle` is open on, whatever name reached it; false when Windows
// cannot tell.
bool IdentityOf(HANDLE handle, Identity* identity, BY_HANDLE_FILE_INFORMATION* info) {
  if (!GetFileInformationByHandle(handle, info)) return false;
  identity->volume = info->dwVolumeSerialNumber;
  identity->index = (uint64_t{info->nFileIndexHigh} << 32) | info->nFileIndexLow;
  return true;
}

// The words of a refusal for what a name reached that is no file on a disk; "" for one that is.
const char* KindOfType(DWORD type) {
  if (type == FILE_TYPE_DISK) return "";
  if (type == FILE_TYPE_PIPE) return "is a FIFO";
  return "is a device";
}

// Why an open of `path` was refused with access denied, in words, from the attributes the name
// has now: for the log only, the refusal being the open's own.
std::string DeniedWords(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return "";
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "is a directory";
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return "is read-only";
  return "";
}

// Opens `name` as Windows takes it: its own separators and its own case rules. A directory, and a
// file with the read-only attribute when writing, are refused with 5 before anything is opened:
// Windows would refuse them too, but a file system that keeps no attributes of its own (a POSIX
// one under wine, for root) need not.
//
// A file open for writing is shared for reading only, as DOS shares a file in use: a create that
// reaches it by any name, a notice over the run report or the member file among them, fails with
// a sharing violation (5) before a byte is lost. A file open for reading leaves others to write.
uint16_t OpenHandle(std::string_view name, DWORD access, DWORD disposition, Op op, File* file) {
  const std::wstring path = WideName(name);
  file->name = name;
  file->refusal.clear();
  file->in_use_elsewhere = false;
  const bool writing = (access & GENERIC_WRITE) != 0;
  if (writing && disposition != CREATE_NEW) {
    file->refusal = DeniedWords(path);
    if (!file->refusal.empty()) return kAccessDenied;
  }
  const DWORD share = writing ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE handle = CreateFileW(path.c_str(), access, share, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_SHARING_VIOLATION) {
      file->refusal = "is in use by another program or run";
      file->in_use_elsewhere = true;
    }
    if (code == ERROR_ACCESS_DENIED) file->refusal = DeniedWords(path);
    return DosErrorFromWindows(code, op);
  }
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
  if (unwritten) Close(*this);
  if (fd == -1) return;
  // The run ended without closing this file: keep what was written to it.
  if (text_output) FlushTextBuffer(*this);
  Unlock(*this);
  CloseHandle(HandleOf(fd));
}

Disk::Disk(DiskKind disk_kind) : kind(disk_kind), state(std::make_unique<DiskState>()) {}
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
  const char* kind = KindOfType(GetFileType(HandleOf(file->fd)));
  if (*kind != '\0') {
    file->refusal = std::string(kind) + ", not a regular file";
    CloseHandle(HandleOf(file->fd));
    file->fd = -1;
    return kAccessDenied;
  }
  return 0;
}

uint16_t CreateText(Disk& disk, std::string_view name, File* file) {
  file->disk = &disk;
  file->name = name;
  file->refusal.clear();
  file->text_output = true;
  // Not reserved: a notice fills only a small part of the buffer, and the report's grows to its
  // size once in a run.
  file->buffer.clear();
  file->position = 0;
  // Opened without following a link at the end of the name and without emptying it; whatever
  // the name reached is then asked on this handle, and only a disk file of no other use is
  // emptied.
  const std::wstring path = WideName(name);
  // A disk that writes nothing opens only what is there, and makes nothing.
  const bool unwritten = disk.kind == DiskKind::kUnwritten;
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              unwritten ? OPEN_EXISTING : OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (unwritten && code == ERROR_FILE_NOT_FOUND) {
      std::string made = Capitals(name);
      for (const auto& [open, open_name] : disk.state->made_new) {
        if (open_name == made) {
          file->refusal = "is a file in use, by this run or another";
          return kAccessDenied;
        }
      }
      disk.state->made_new.emplace_back(file, std::move(made));
      file->unwritten = true;
      return 0;
    }
    if (code == ERROR_SHARING_VIOLATION) file->refusal = "is a file in use, by this run or another";
    if (code == ERROR_ACCESS_DENIED) file->refusal = DeniedWords(path);
    return DosErrorFromWindows(code, Op::kCreate);
  }
  Identity identity{};
  BY_HANDLE_FILE_INFORMATION info{};
  file->refusal = KindOfType(GetFileType(handle));
  if (file->refusal.empty() && !IdentityOf(handle, &identity, &info)) {
    const uint16_t err = LastError(Op::kCreate);
    CloseHandle(handle);
    return err;
  }
  if (file->refusal.empty()) {
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      file->refusal = "is a symbolic link, which is never written through";
    } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      file->refusal = "is a directory";
    } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
      file->refusal = "is read-only";
    }
    for (const Identity& input : disk.state->inputs) {
      if (file->refusal.empty() && input.volume == identity.volume &&
          input.index == identity.index) {
        file->refusal = "is another name for a file this run has open or has read";
      }
    }
    for (const File* open : disk.state->unwritten_open) {
      if (file->refusal.empty() && open->device == identity.volume &&
          open->inode == identity.index) {
        file->refusal = "is a file in use, by this run or another";
      }
    }
  }
  if (!file->refusal.empty()) {
    CloseHandle(handle);
    return kAccessDenied;
  }
  if (unwritten) {
    CloseHandle(handle);
    file->unwritten = true;
    file->device = identity.volume;
    file->inode = identity.index;
    file->identity_known = true;
    disk.state->unwritten_open.push_back(file);
    return 0;
  }
  if ((info.nFileSizeHigh != 0 || info.nFileSizeLow != 0) && !SetEndOfFile(handle)) {
    const uint16_t err = LastError(Op::kCreate);
    CloseHandle(handle);
    return err;
  }
  file->fd = HandleToLong(handle);
  return 0;
}

void RememberInput(const File& file) {
  Identity identity{};
  BY_HANDLE_FILE_INFORMATION info{};
  if (IdentityOf(HandleOf(file.fd), &identity, &info)) file.disk->state->inputs.push_back(identity);
}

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

uint16_t Length(File& file, uint64_t* length) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(HandleOf(file.fd), &size)) return LastError(Op::kOther);
  *length = static_cast<uint64_t>(size.QuadPart);
  return 0;
}

uint16_t Close(File& file) {
  if (file.unwritten) {
    std::erase(file.disk->state->unwritten_open, &file);
    file.buffer.clear();
    std::erase_if(file.disk->state->made_new,
                  [&file](const auto& made) { return made.first == &file; });
    file.unwritten = false;
    return 0;
  }
  if (file.fd == -1) return 0;
  uint16_t err = file.text_output ? FlushTextBuffer(file) : 0;
  Unlock(file);
  if (!CloseHandle(HandleOf(file.fd)) && err == 0) err = LastError(Op::kWrite);
  file.fd = -1;
  return err;
}

}  // namespace platform
