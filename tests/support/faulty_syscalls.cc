// SPDX-License-Identifier: MIT
#include "support/faulty_syscalls.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/syscalls.h"

namespace testing_support {
namespace {

constexpr int kConsoleFd = 2;
constexpr int kMostDescriptors = 1024;

// Stays set after the fault has struck, because the wrappers read its error, length and paths once
// Strikes has returned true; g_struck is what stops it striking twice.
std::optional<Fault> g_fault;
int g_seen = 0;
bool g_struck = false;
// Grows by one line for each call that reaches Strikes; neither arming nor disarming clears it.
std::string g_trace;
// Filled by Open and Duplicate and cleared by Close, so a wrapper given only a descriptor can
// still tell which file it is. Descriptors at or above the table's size are served too, but with
// no role kept.
std::array<Role, kMostDescriptors> g_roles{};
std::array<bool, kMostDescriptors> g_copies{};  // descriptors made by Duplicate
// The descriptor whose file ended early or whose disk filled up, or -1.
int g_ended_fd = -1;
// Once set, Write refuses this descriptor before asking Strikes, so the refused writes are neither
// counted nor traced.
int g_full_fd = -1;
// The descriptor whose writes are held, or -1.
int g_held_fd = -1;

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// Only the last path component counts, compared without regard to ASCII case. "news/12.BBS" gives
// "12.BBS": digits up to the first dot and a known ending, so a notice. A name starting with its
// dot is not one. The fixed names are tested first and keep their role even when created; another
// name is the report if it is being created and has no role otherwise.
Role RoleOfPath(const char* path, bool creating) {
  std::string_view name(path);
  if (size_t slash = name.rfind('/'); slash != std::string_view::npos)
    name.remove_prefix(slash + 1);
  if (SameName(name, "LKUSERS.DAT")) return Role::kMember;
  if (SameName(name, "LKEEP.CFG")) return Role::kSettings;
  size_t dot = name.find('.');
  if (dot != std::string_view::npos && dot > 0 &&
      name.substr(0, dot).find_first_not_of("0123456789") == std::string_view::npos &&
      (SameName(name.substr(dot), ".CLR") || SameName(name.substr(dot), ".BBS"))) {
    return Role::kNotice;
  }
  return creating ? Role::kReport : Role::kAny;
}

Role RoleOf(int fd) {
  if (fd == kConsoleFd) return Role::kConsole;
  if (fd < 0 || fd >= kMostDescriptors) return Role::kAny;
  return g_roles[static_cast<size_t>(fd)];
}

// Makes the file `path` and waits until it is gone, a minute at most.
void Pause(const std::string& path) {
  int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (made >= 0) ::close(made);
  for (int waited = 0; waited < 60000 && ::access(path.c_str(), F_OK) == 0; ++waited) {
    ::usleep(1000);
  }
}

// True when this call is the armed one; the caller then fails it as `g_fault` says.
bool Strikes(Call call, Role role, bool standard_stream) {
  // Both tables are indexed by the enumerators' values, so a change to the order of Call or Role
  // must be made here as well.
  static const char* const kCallNames[] = {"open", "create", "read", "write",    "seek",
                                           "size", "close",  "lock", "truncate", "sync"};
  static const char* const kRoleNames[] = {"any",    "member", "settings",
                                           "report", "notice", "console"};
  // The trace is written before any test of the fault, so it lists calls also when nothing is
  // armed or the fault has already struck.
  g_trace += kCallNames[static_cast<int>(call)];
  g_trace += ' ';
  g_trace +=
      standard_stream && role != Role::kConsole ? "stream" : kRoleNames[static_cast<int>(role)];
  g_trace += '\n';
  if (!g_fault || g_struck || g_fault->call != call) return false;
  // A fault for any role passes over descriptors 0 to 2, so console output does not use up its
  // count; a fault that names a role needs exactly that role.
  if (g_fault->role == Role::kAny ? standard_stream : role != g_fault->role) return false;
  // Only calls that match in kind and role are counted. With nth 3 two of them go through and the
  // third strikes; with nth 0 none does, as the count is already 1 at the first comparison.
  if (++g_seen != g_fault->nth) return false;
  // Set before the signal is raised, so that calls a handler makes through these wrappers cannot
  // strike again.
  g_struck = true;
  // A signal's handler runs before the call is made; the call then goes ahead as it would have,
  // unless it is to fail or be cut short as well.
  if (g_fault->signal != 0) {
    raise(g_fault->signal);
    return g_fault->error != 0 || g_fault->short_by != 0;
  }
  if (!g_fault->pause.empty()) {
    Pause(g_fault->pause);
    return false;
  }
  return true;
}

bool StrikesOn(Call call, int fd) { return Strikes(call, RoleOf(fd), fd >= 0 && fd < 3); }

// A write held as on a stopped terminal: it waits until a signal's handler has run, and fails.
// With `marker`, the file a test waits for is made first, the signals blocked meanwhile, so that
// one the test sends once it sees the file is never handled before the wait begins (and the
// wait then never ends).
ssize_t Held(const std::string& marker = "") {
  // sigsuspend puts the old mask in place and waits as one step, then brings the blocking mask
  // back when it returns. The last sigprocmask is therefore needed to let the four signals through
  // again.
  sigset_t blocked;
  sigset_t before;
  sigemptyset(&blocked);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGALRM}) sigaddset(&blocked, signal);
  ::sigprocmask(SIG_BLOCK, &blocked, &before);
  // Empty for later writes to a descriptor already held: they wait in the same way but do not make
  // the file again.
  if (!marker.empty()) {
    int made = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (made >= 0) ::close(made);
  }
  ::sigsuspend(&before);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  // Set after the mask is restored, so no call in between can overwrite it. A caller that retries
  // on EINTR is held again, since g_held_fd still names the descriptor.
  errno = EINTR;
  return -1;
}

// With short_by 100, a size of 512 becomes 412, and a size of 100 or less becomes 0 instead of
// wrapping round. A fault must be armed when this is called.
size_t Shortened(size_t size) { return size > g_fault->short_by ? size - g_fault->short_by : 0; }

}  // namespace

// Restarts the count and forgets lasting effects, but keeps the descriptors' roles, since files
// opened earlier may still be in use.
void ArmFault(const Fault& fault) {
  g_fault = fault;
  g_seen = 0;
  g_struck = false;
  g_ended_fd = -1;
  g_full_fd = -1;
  g_held_fd = -1;
}

// Leaves g_struck alone, so FaultStruck still answers for the fault just disarmed.
void DisarmFaults() {
  g_fault.reset();
  g_ended_fd = -1;
  g_full_fd = -1;
  g_held_fd = -1;
}

bool FaultStruck() { return g_struck; }

const std::string& CallTrace() { return g_trace; }

// Reads "call:role:nth:how", for example "write:report:2:short:100": the second write to the
// report is made 100 bytes shorter. The result is stored only when the whole text is valid, so a
// false return leaves the caller's fault untouched.
bool ParseFault(const std::string& text, Fault* fault) {
  struct Named {
    const char* name;
    int value;
  };
  static const Named kCalls[] = {
      {"open", static_cast<int>(Call::kOpen)},         {"create", static_cast<int>(Call::kCreate)},
      {"read", static_cast<int>(Call::kRead)},         {"write", static_cast<int>(Call::kWrite)},
      {"seek", static_cast<int>(Call::kSeek)},         {"size", static_cast<int>(Call::kSize)},
      {"close", static_cast<int>(Call::kClose)},       {"lock", static_cast<int>(Call::kLock)},
      {"truncate", static_cast<int>(Call::kTruncate)}, {"sync", static_cast<int>(Call::kSync)}};
  static const Named kRoles[] = {{"any", static_cast<int>(Role::kAny)},
                                 {"member", static_cast<int>(Role::kMember)},
                                 {"settings", static_cast<int>(Role::kSettings)},
                                 {"report", static_cast<int>(Role::kReport)},
                                 {"notice", static_cast<int>(Role::kNotice)},
                                 {"console", static_cast<int>(Role::kConsole)}};
  static const Named kErrors[] = {{"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EROFS", EROFS},
                                  {"EACCES", EACCES}, {"EMFILE", EMFILE}, {"EDQUOT", EDQUOT},
                                  {"EFBIG", EFBIG},   {"EBADF", EBADF},   {"EINVAL", EINVAL},
                                  {"EAGAIN", EAGAIN}, {"ENOLCK", ENOLCK}, {"EINTR", EINTR},
                                  {"ENOENT", ENOENT}};
  static const Named kSignals[] = {
      {"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGQUIT", SIGQUIT}};
  std::string parts[4];
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    // Only the first three colons separate parts; the fourth part runs to the end and keeps its
    // own, as in "short:100" or a path.
    size_t end = i < 3 ? text.find(':', start) : std::string::npos;
    if (i < 3 && end == std::string::npos) return false;
    parts[i] = text.substr(start, end == std::string::npos ? end : end - start);
    start = end + 1;
  }
  auto find = [](const std::string& name, const auto& table, int* value) {
    for (const Named& n : table) {
      if (name == n.name) {
        *value = n.value;
        return true;
      }
    }
    return false;
  };
  Fault parsed;
  int value = 0;
  if (!find(parts[0], kCalls, &value)) return false;
  parsed.call = static_cast<Call>(value);
  if (!find(parts[1], kRoles, &value)) return false;
  parsed.role = static_cast<Role>(value);
  // Digits alone are let through, because atoi would also take a sign or leading blanks and would
  // read a word as 0.
  if (parts[2].empty() || parts[2].find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  parsed.nth = std::atoi(parts[2].c_str());
  const std::string& how = parts[3];
  if (how.rfind("short:", 0) == 0 || how.rfind("end:", 0) == 0 || how.rfind("full:", 0) == 0) {
    std::string count = how.substr(how.find(':') + 1);
    if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos) return false;
    parsed.short_by = static_cast<size_t>(std::atoi(count.c_str()));
    // "short" affects one call; "end" and "full" set the same lasting flag, and whether it ends a
    // file or fills a disk depends on whether a read or a write is struck.
    parsed.lasting = how[0] != 's';
  } else if (how.rfind("SIG", 0) == 0) {
    // "SIGTERM+EIO" raises the signal and then fails the call; "SIGTERM" alone has no plus, so the
    // whole text is looked up and the call goes ahead after the handler.
    const size_t plus = how.find('+');
    if (!find(how.substr(0, plus), kSignals, &parsed.signal)) return false;
    if (plus != std::string::npos && !find(how.substr(plus + 1), kErrors, &parsed.error)) {
      return false;
    }
  } else if (how.rfind("held:", 0) == 0 && how.size() > 5 && parsed.call == Call::kWrite) {
    parsed.held = how.substr(5);
  } else if (how.rfind("pause:", 0) == 0 && how.size() > 6) {
    parsed.pause = how.substr(6);
  } else if (how.rfind("link:", 0) == 0 && how.size() > 5 && parsed.call == Call::kCreate) {
    parsed.plant = how.substr(5);
  } else if (!find(how, kErrors, &parsed.error)) {
    return false;
  }
  *fault = parsed;
  return true;
}

}  // namespace testing_support

namespace platform::sys {

using testing_support::Call;
using testing_support::g_ended_fd;
using testing_support::g_fault;
using testing_support::g_full_fd;
using testing_support::g_held_fd;
using testing_support::g_roles;
using testing_support::Role;

int Open(const char* path, int flags, mode_t mode) {
  const bool creating = (flags & O_CREAT) != 0;
  // The role comes from the path, as there is no descriptor yet to look up.
  const Role role = testing_support::RoleOfPath(path, creating);
  if (testing_support::Strikes(creating ? Call::kCreate : Call::kOpen, role, false)) {
    if (g_fault->plant.empty()) {
      errno = g_fault->error != 0 ? g_fault->error : EIO;
      return -1;
    }
    ::unlink(path);
    // The link now stands at the path, and the open below goes ahead with the caller's own flags,
    // so the system decides what becomes of it.
    if (::symlink(g_fault->plant.c_str(), path) != 0) std::abort();
  }
  int fd = ::open(path, flags, mode);
  if (fd >= 0 && fd < testing_support::kMostDescriptors) g_roles[static_cast<size_t>(fd)] = role;
  return fd;
}

ssize_t Read(int fd, void* data, size_t size) {
  if (fd == g_ended_fd) return 0;
  if (testing_support::StrikesOn(Call::kRead, fd)) {
    if (g_fault->error != 0) {
      errno = g_fault->error;
      return -1;
    }
    // With "end:5" a read of 512 asks for 507 bytes, and each later read of this descriptor
    // returns 0, as at the end of a file.
    if (g_fault->lasting) g_ended_fd = fd;
    return ::read(fd, data, testing_support::Shortened(size));
  }
  return ::read(fd, data, size);
}

ssize_t Write(int fd, const void* data, size_t size) {
  if (fd == g_full_fd) {
    errno = ENOSPC;
    return -1;
  }
  if (fd == g_held_fd) return testing_support::Held();
  if (testing_support::StrikesOn(Call::kWrite, fd)) {
    if (!g_fault->held.empty()) {
      g_held_fd = fd;
      return testing_support::Held(g_fault->held);
    }
    if (g_fault->error != 0) {
      errno = g_fault->error;
      return -1;
    }
    if (g_fault->lasting) g_full_fd = fd;
    // The shortened part is really written, so the file holds what the returned count says. With
    // "full:10" a write of 80 leaves at most 70 bytes, and the next one fails with ENOSPC.
    return ::write(fd, data, testing_support::Shortened(size));
  }
  return ::write(fd, data, size);
}

off_t Seek(int fd, off_t offset, int whence) {
  if (testing_support::StrikesOn(Call::kSeek, fd)) {
    errno = g_fault->error != 0 ? g_fault->error : EINVAL;
    return -1;
  }
  return ::lseek(fd, offset, whence);
}

// Passed straight on, neither traced nor a fault point; the size fault belongs to FileSize.
int Fstat(int fd, struct stat* info) { return ::fstat(fd, info); }

int FileSize(int fd, off_t* size) {
  if (testing_support::StrikesOn(Call::kSize, fd)) {
    errno = g_fault->error != 0 ? g_fault->error : EIO;
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) return -1;
  *size = info.st_size;
  return 0;
}

int Stat(const char* path, struct stat* info) { return ::stat(path, info); }
int Lstat(const char* path, struct stat* info) { return ::lstat(path, info); }

int Truncate(int fd, off_t length) {
  if (testing_support::StrikesOn(Call::kTruncate, fd)) {
    errno = g_fault->error != 0 ? g_fault->error : EIO;
    return -1;
  }
  return ::ftruncate(fd, length);
}

int Lock(int fd, int command, struct flock* lock) {
  // Only the taking of a lock is a fault point; asking who holds one is not.
  if (command == F_SETLK && testing_support::StrikesOn(Call::kLock, fd)) {
    errno = g_fault->error != 0 ? g_fault->error : ENOLCK;
    return -1;
  }
  return ::fcntl(fd, command, lock);
}

int Close(int fd) {
  if (fd >= 0 && fd < testing_support::kMostDescriptors &&
      testing_support::g_copies[static_cast<size_t>(fd)]) {
    // Cleared so that a file later opened under the same number is not taken for a copy.
    testing_support::g_copies[static_cast<size_t>(fd)] = false;
    g_roles[static_cast<size_t>(fd)] = {};
    return ::close(fd);
  }
  // Asked before the role is cleared, since the match depends on it.
  const bool strikes = testing_support::StrikesOn(Call::kClose, fd);
  if (fd >= 0 && fd < testing_support::kMostDescriptors) g_roles[static_cast<size_t>(fd)] = {};
  // The system hands out closed numbers again, and the next file must not inherit this one's
  // ending or full disk.
  if (fd == g_ended_fd) g_ended_fd = -1;
  if (fd == g_full_fd) g_full_fd = -1;
  if (strikes) {
    ::close(fd);
    // The descriptor is closed even when failure is reported, so none leaks; errno is set
    // afterwards because the real close may change it.
    errno = g_fault->error != 0 ? g_fault->error : EIO;
    return -1;
  }
  return ::close(fd);
}

int Duplicate(int fd) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  // The copy is of the same file, and its sync counts as that file's; its closing, which writes
  // nothing, is no fault point.
  if (copy >= 0 && copy < testing_support::kMostDescriptors && fd >= 0 &&
      fd < testing_support::kMostDescriptors) {
    g_roles[static_cast<size_t>(copy)] = g_roles[static_cast<size_t>(fd)];
    testing_support::g_copies[static_cast<size_t>(copy)] = true;
  }
  return copy;
}

// Shares the sync call kind with SyncFile, so one nth counts across both.
int SyncFileSystem(int fd) {
  if (testing_support::StrikesOn(Call::kSync, fd)) {
    errno = g_fault->error != 0 ? g_fault->error : EIO;
    return -1;
  }
  return ::syncfs(fd);
}

int SyncFile(int fd) {
  if (testing_support::StrikesOn(Call::kSync, fd)) {
    errno = g_fault->error != 0 ? g_fault->error : EIO;
    return -1;
  }
  return ::fsync(fd);
}

int RenameNoReplace(const char* from, const char* to) {
  // Fails with EEXIST when the target exists, leaving it as it was.
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}
int Link(const char* from, const char* to) { return ::link(from, to); }
int Unlink(const char* path) { return ::unlink(path); }

DIR* OpenDir(const char* path) { return ::opendir(path); }
struct dirent* ReadDir(DIR* dir) {
  return ::readdir(dir);
}
int CloseDir(DIR* dir) { return ::closedir(dir); }

}  // namespace platform::sys
