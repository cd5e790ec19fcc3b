#include <fcntl.h>
#include <signal.h>

#include <cerrno>

#include "platform/dos_error.h"
#include "platform/process.h"
#include "platform/syscalls.h"
#include "platform/write_all.h"

namespace platform {

void PrepareProcess() {
  signal(SIGPIPE, SIG_IGN);
  // A standard stream closed at start would hand its descriptor to the first file the run opens,
  // and the console or the error report would then write into the member file. /dev/null, opened
  // for reading only, takes each closed one (the lowest free descriptor is that one), so that
  // writes to the stream still fail as they would on a closed descriptor.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) open("/dev/null", O_RDONLY);
  }
}

void WriteStandardOutput(std::string_view text) { WriteAll(1, text.data(), text.size()); }
void WriteStandardError(std::string_view text) { WriteAll(2, text.data(), text.size()); }

uint16_t ReadStandardInput(void* data, uint32_t size, uint32_t* got) {
  ssize_t read;
  do {
    read = sys::Read(0, data, size);
  } while (read < 0 && errno == EINTR);
  if (read < 0) return DosErrorFromErrno(errno, Op::kRead);
  *got = static_cast<uint32_t>(read);
  return 0;
}

}  // namespace platform
