// SPDX-License-Identifier: MIT
#include <windows.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "platform/dos_name.h"
#include "platform/file.h"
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
  file->open = true;
  return 0;
}

// Closes `file`'s handle and forgets it; returns 0 or the error of closing.
uint16_t CloseHandleOf(File& file) {
  Unlock(file);
  uint16_t err = 0;
  if (!CloseHandle(HandleOf(file.fd))) err = LastError(Op::kWrite);
  file.fd = -1;
  file.open = false;
  return err;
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

RealDisk::RealDisk() : state_(std::make_unique<DiskState>()) {}
RealDisk::~RealDisk() = default;

uint16_t RealDisk::Open(std::string_view name, Access access, bool regular, File* file) {
  const DWORD rights = access == Access::kReadWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  if (uint16_t err = OpenHandle(name, rights, OPEN_EXISTING, Op::kOpen, file); err != 0) return err;
  if (!regular) return 0;
  // A device or a pipe reached by that name is no input of the run.
  const char* kind = KindOfType(GetFileType(HandleOf(file->fd)));
  if (*kind != '\0') {
    file->refusal = std::string(kind) + ", not a regular file";
    CloseHandleOf(*file);
    return kAccessDenied;
  }
  return 0;
}

namespace {

// Opens what stands at `name` for a create without following a link at its end and without
// emptying it, and checks it on the handle as the run's create does: a disk file of no other use.
// Sets `*handle` (INVALID_HANDLE_VALUE when nothing is there and `existing_only`) and `*info`.
uint16_t OpenForCreate(const DiskState& state, std::string_view name, bool existing_only,
                       HANDLE* handle, BY_HANDLE_FILE_INFORMATION* info, Identity* identity,
                       File* file) {
  const std::wstring path = WideName(name);
  *handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                        existing_only ? OPEN_EXISTING : OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (*handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (existing_only && code == ERROR_FILE_NOT_FOUND) return 0;
    if (code == ERROR_SHARING_VIOLATION) file->refusal = "is a file in use, by this run or another";
    if (code == ERROR_ACCESS_DENIED) file->refusal = DeniedWords(path);
    return DosErrorFromWindows(code, Op::kCreate);
  }
  file->refusal = KindOfType(GetFileType(*handle));
  if (file->refusal.empty() && !IdentityOf(*handle, identity, info)) {
    const uint16_t err = LastError(Op::kCreate);
    CloseHandle(*handle);
    return err;
  }
  if (file->refusal.empty()) {
    if ((info->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      file->refusal = "is a symbolic link, which is never written through";
    } else if ((info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      file->refusal = "is a directory";
    } else if ((info->dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
      file->refusal = "is read-only";
    }
    for (const Identity& input : state.inputs) {
      if (file->refusal.empty() && input.volume == identity->volume &&
          input.index == identity->index) {
        file->refusal = "is another name for a file this run has open or has read";
      }
    }
  }
  if (!file->refusal.empty()) {
    CloseHandle(*handle);
    return kAccessDenied;
  }
  return 0;
}

}  // namespace

uint16_t RealDisk::CreateText(std::string_view name, File* file) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  BY_HANDLE_FILE_INFORMATION info{};
  Identity identity{};
  if (uint16_t err = OpenForCreate(*state_, name, false, &handle, &info, &identity, file);
      err != 0) {
    return err;
  }
  if ((info.nFileSizeHigh != 0 || info.nFileSizeLow != 0) && !SetEndOfFile(handle)) {
    const uint16_t err = LastError(Op::kCreate);
    CloseHandle(handle);
    return err;
  }
  file->fd = HandleToLong(handle);
  file->open = true;
  return 0;
}

void RealDisk::RememberInput(const File& file) {
  Identity identity{};
  BY_HANDLE_FILE_INFORMATION info{};
  if (IdentityOf(HandleOf(file.fd), &identity, &info)) state_->inputs.push_back(identity);
}

uint16_t RealDisk::CreateNew(std::string_view name, File* file) {
  return OpenHandle(name, GENERIC_WRITE, CREATE_NEW, Op::kCreate, file);
}

uint16_t RealDisk::Lock(File& file, platform::Lock kind, int64_t*) {
  // Windows does not tell who holds a lock.
  OVERLAPPED place = LockPlace();
  DWORD flags = LOCKFILE_FAIL_IMMEDIATELY;
  if (kind == Lock::kExclusive) flags |= LOCKFILE_EXCLUSIVE_LOCK;
  if (!LockFileEx(HandleOf(file.fd), flags, 0, 1, 0, &place)) return LastError(Op::kOpen);
  file.locked = true;
  return 0;
}

uint16_t RealDisk::Read(File& file, void* data, uint32_t size, uint32_t* got) {
  DWORD read = 0;
  if (!ReadFile(HandleOf(file.fd), data, size, &read, nullptr)) return LastError(Op::kRead);
  *got = read;
  file.position += read;
  return 0;
}

uint16_t RealDisk::Seek(File& file, uint32_t position) {
  LARGE_INTEGER to{};
  to.QuadPart = position;
  if (!SetFilePointerEx(HandleOf(file.fd), to, nullptr, FILE_BEGIN)) return LastError(Op::kOther);
  file.position = position;
  return 0;
}

uint16_t RealDisk::Length(File& file, uint64_t* length) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(HandleOf(file.fd), &size)) return LastError(Op::kOther);
  *length = static_cast<uint64_t>(size.QuadPart);
  return 0;
}

uint16_t RealDisk::Write(File& file, const void* data, uint32_t size) {
  file.written = true;
  uint16_t err = WriteAll(file.fd, data, size);
  // After a failure the run ends and the position is not asked for again.
  if (err == 0) file.position += size;
  return err;
}

uint16_t RealDisk::Close(File& file) {
  // What was written goes to stable storage before the handle is let go: a file's flush is its
  // own on Windows, and there is no sync of a whole volume to make later.
  uint16_t err = 0;
  if (file.written && !FlushFileBuffers(HandleOf(file.fd))) err = LastError(Op::kWrite);
  const uint16_t closed = CloseHandleOf(file);
  return err != 0 ? err : closed;
}

uint16_t RealDisk::Sync(ClosingFailure*) { return 0; }

namespace {

constexpr char kInUseRefusal[] = "is a file in use, by this run or another";

// The refusal of a create that reaches a file among `taken`, as the run's sharing mode refuses a
// file it has open; false when it reaches none.
bool Taken(std::span<const CreateTarget> taken, const CreateTarget& target, bool replacing,
           File* file, uint16_t* err) {
  if (std::find(taken.begin(), taken.end(), target) == taken.end()) return false;
  if (replacing) file->refusal = kInUseRefusal;
  *err = replacing ? kAccessDenied : kFileExists;
  return true;
}

}  // namespace

// A file there is opened and checked on its handle as the run's create does, but not emptied; a
// file not there yet is known by its directory, opened to ask its identity, and its name in
// capitals.
uint16_t RealDisk::LookUpCreate(std::string_view name, bool replacing,
                                std::span<const CreateTarget> taken, File* file,
                                CreateTarget* target) {
  uint16_t err = 0;
  if (replacing) {
    HANDLE handle = INVALID_HANDLE_VALUE;
    BY_HANDLE_FILE_INFORMATION info{};
    Identity identity{};
    if (err = OpenForCreate(*state_, name, true, &handle, &info, &identity, file); err != 0) {
      return err;
    }
    if (handle != INVALID_HANDLE_VALUE) {
      CloseHandle(handle);
      *target = {identity.volume, identity.index, ""};
      if (Taken(taken, *target, replacing, file, &err)) return err;
      file->device = identity.volume;
      file->inode = identity.index;
      file->identity_known = true;
      return 0;
    }
  } else if (GetFileAttributesW(WideName(name).c_str()) != INVALID_FILE_ATTRIBUTES) {
    return kFileExists;
  }
  const size_t separator = name.find_last_of("\\/:");
  const std::string directory =
      separator == std::string_view::npos ? "." : std::string(name.substr(0, separator + 1));
  const std::string_view part =
      separator == std::string_view::npos ? name : name.substr(separator + 1);
  HANDLE handle = CreateFileW(WideName(directory).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError(Op::kCreate);
  Identity identity{};
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = IdentityOf(handle, &identity, &info);
  CloseHandle(handle);
  if (!known) return LastError(Op::kCreate);
  *target = {identity.volume, identity.index, Capitals(part)};
  if (Taken(taken, *target, replacing, file, &err)) return err;
  return 0;
}

}  // namespace platform
