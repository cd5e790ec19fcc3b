#include "support/faulty_syscalls.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "platform/syscalls.h"

namespace testing_support {
namespace {

std::optional<Fault> g_fault;
int g_seen = 0;

// True when this call is the armed one; then `*err` or `*short_by` say how it fails. The call
// that an interruption strikes goes ahead as it would have.
bool Strikes(Call call, int fd, int* err, size_t* short_by) {
  if (!g_fault || g_fault->call != call) return false;
  if (g_fault->fd >= 0 ? fd != g_fault->fd : fd < 3) return false;
  if (++g_seen != g_fault->nth) return false;
  if (g_fault->interrupt) {
    raise(SIGINT);
    return false;
  }
  *err = g_fault->error;
  *short_by = g_fault->short_by;
  return true;
}

}  // namespace

void ArmFault(const Fault& fault) {
  g_fault = fault;
  g_seen = 0;
}

void DisarmFaults() { g_fault.reset(); }

bool ParseFault(const std::string& text, Fault* fault) {
  struct Named {
    const char* name;
    int value;
  };
  static const Named kCalls[] = {{"open", static_cast<int>(Call::kOpen)},
                                 {"read", static_cast<int>(Call::kRead)},
                                 {"write", static_cast<int>(Call::kWrite)},
                                 {"seek", static_cast<int>(Call::kSeek)},
                                 {"fstat", static_cast<int>(Call::kFstat)},
                                 {"close", static_cast<int>(Call::kClose)}};
  static const Named kErrors[] = {{"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EROFS", EROFS},
                                  {"EACCES", EACCES}, {"EMFILE", EMFILE}, {"EDQUOT", EDQUOT},
                                  {"EFBIG", EFBIG},   {"EBADF", EBADF},   {"EINVAL", EINVAL}};
  // An optional ":fd=N" at the end makes only the calls on descriptor N count, the console's 2
  // among them.
  Fault parsed;
  std::string rest = text;
  if (size_t fd_at = rest.rfind(":fd="); fd_at != std::string::npos) {
    std::string fd = rest.substr(fd_at + 4);
    if (fd.empty() || fd.find_first_not_of("0123456789") != std::string::npos) return false;
    parsed.fd = std::atoi(fd.c_str());
    rest.erase(fd_at);
  }
  size_t first = rest.find(':');
  size_t second = first == std::string::npos ? first : rest.find(':', first + 1);
  if (second == std::string::npos) return false;
  std::string call = rest.substr(0, first);
  std::string nth = rest.substr(first + 1, second - first - 1);
  std::string how = rest.substr(second + 1);
  bool call_found = false;
  for (const Named& c : kCalls) {
    if (call == c.name) {
      parsed.call = static_cast<Call>(c.value);
      call_found = true;
    }
  }
  if (!call_found || nth.empty()) return false;
  parsed.nth = std::atoi(nth.c_str());
  if (how == "SIGINT") {
    parsed.interrupt = true;
  } else if (how.rfind("short:", 0) == 0) {
    parsed.short_by = static_cast<size_t>(std::atoi(how.c_str() + 6));
  } else {
    for (const Named& e : kErrors) {
      if (how == e.name) parsed.error = e.value;
    }
    if (parsed.error == 0) return false;
  }
  *fault = parsed;
  return true;
}

}  // namespace testing_support

namespace platform::sys {

using testing_support::Call;
using testing_support::Strikes;

int Open(const char* path, int flags, mode_t mode) {
  int err = 0;
  size_t short_by = 0;
  // An open has no descriptor yet: it always counts.
  if (Strikes(Call::kOpen, 1 << 30, &err, &short_by)) {
    errno = err;
    return -1;
  }
  return ::open(path, flags, mode);
}

ssize_t Read(int fd, void* data, size_t size) {
  int err = 0;
  size_t short_by = 0;
  if (Strikes(Call::kRead, fd, &err, &short_by)) {
    if (err != 0) {
      errno = err;
      return -1;
    }
    return ::read(fd, data, size > short_by ? size - short_by : 0);
  }
  return ::read(fd, data, size);
}

ssize_t Write(int fd, const void* data, size_t size) {
  int err = 0;
  size_t short_by = 0;
  if (Strikes(Call::kWrite, fd, &err, &short_by)) {
    if (err != 0) {
      errno = err;
      return -1;
    }
    return ::write(fd, data, size > short_by ? size - short_by : 0);
  }
  return ::write(fd, data, size);
}

off_t Seek(int fd, off_t offset, int whence) {
  int err = 0;
  size_t short_by = 0;
  if (Strikes(Call::kSeek, fd, &err, &short_by)) {
    errno = err;
    return -1;
  }
  return ::lseek(fd, offset, whence);
}

int Fstat(int fd, struct stat* info) {
  int err = 0;
  size_t short_by = 0;
  if (Strikes(Call::kFstat, fd, &err, &short_by)) {
    errno = err;
    return -1;
  }
  return ::fstat(fd, info);
}

int Stat(const char* path, struct stat* info) { return ::stat(path, info); }

int Close(int fd) {
  int err = 0;
  size_t short_by = 0;
  if (Strikes(Call::kClose, fd, &err, &short_by)) {
    ::close(fd);
    errno = err;
    return -1;
  }
  return ::close(fd);
}

DIR* OpenDir(const char* path) { return ::opendir(path); }
struct dirent* ReadDir(DIR* dir) { return ::readdir(dir); }
int CloseDir(DIR* dir) { return ::closedir(dir); }

}  // namespace platform::sys
