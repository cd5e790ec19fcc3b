// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console_device.h"
#include "platform/dos_error.h"
#include "platform/process.h"
#include "platform/syscalls.h"
#include "platform/write_all.h"

namespace platform {

bool PrepareProcess() {
  signal(SIGPIPE, SIG_IGN);
  // A standard stream closed at start would hand its descriptor to the first file the run opens,
  // and the console or the error report would then write into the member file. /dev/null, opened
  // for reading only, takes each closed one (the lowest free descriptor is that one), so that
  // writes to the stream still fail as they would on a closed descriptor.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int filled = sys::Open("/dev/null", O_RDONLY, 0);
    if (filled != fd) {
      if (filled >= 0) sys::Close(filled);
      return false;
    }
  }
  return true;
}

uint16_t WriteStandardOutput(std::string_view text, bool* no_reader) {
  const uint16_t err = WriteAll(1, text.data(), text.size());
  // SIGPIPE is ignored, so a closed pipe is a write failing with EPIPE, errno as the write left it.
  if (err != 0 && errno == EPIPE && no_reader != nullptr) *no_reader = true;
  return err;
}

void WriteStandardError(std::string_view text) { console::device::Write(std::string(text)); }

const char* SignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGQUIT:
      return "SIGQUIT";
    default:
      return "a signal";
  }
}

const char* EnvironmentValue(const char* name) { return std::getenv(name); }

bool TextShownAsUtf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    // The character set follows the dot, before any "@modifier": "UTF-8" or "utf8", any case.
    std::string charset;
    if (const char* dot = std::strchr(value, '.')) {
      for (const char* c = dot + 1; *c != '\0' && *c != '@'; ++c) {
        if (*c != '-') charset += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
      }
    }
    return charset == "utf8";
  }
  return false;
}

std::string WorkingDirectory() {
  std::string path(256, '\0');
  while (getcwd(path.data(), path.size()) == nullptr) {
    if (errno != ERANGE) return "";
    path.resize(path.size() * 2);
  }
  path.resize(path.find('\0'));
  return path;
}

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
