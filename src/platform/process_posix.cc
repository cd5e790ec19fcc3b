#include <signal.h>

#include <cerrno>

#include "platform/process.h"
#include "platform/syscalls.h"

namespace platform {
namespace {

void WriteAllTo(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t put = sys::Write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    text.remove_prefix(static_cast<size_t>(put));
  }
}

}  // namespace

void PrepareProcess() { signal(SIGPIPE, SIG_IGN); }

void WriteStandardOutput(std::string_view text) { WriteAllTo(1, text); }
void WriteStandardError(std::string_view text) { WriteAllTo(2, text); }

}  // namespace platform
