// SPDX-License-Identifier: MIT
#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/dos_error.h"
#include "platform/process.h"
#include "platform/write_all.h"

namespace platform {
namespace {

uint16_t WriteHandle(DWORD stream, std::string_view text) {
  return WriteAll(HandleToLong(GetStdHandle(stream)), text.data(), text.size());
}

}  // namespace

// Windows has no SIGPIPE: a write to a closed pipe fails by itself. Nor does it hand a closed
// standard stream's number to the next file opened, so nothing need hold those places. What it
// has is the critical-error box (abort, retry, fail) for a device failure: turned off, the call
// fails at once and the run reports it, as on DOS with the run's own handler.
bool PrepareProcess() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  return true;
}

uint16_t WriteStandardOutput(std::string_view text, bool* no_reader) {
  const uint16_t err = WriteHandle(STD_OUTPUT_HANDLE, text);
  // A pipe whose reader has closed it, the system's error as the write left it: Windows says the
  // pipe is broken or being closed, wine that it is not connected.
  const DWORD code = GetLastError();
  const bool closed_pipe =
      code == ERROR_BROKEN_PIPE || code == ERROR_NO_DATA || code == ERROR_PIPE_NOT_CONNECTED;
  if (err != 0 && closed_pipe && no_reader != nullptr) *no_reader = true;
  return err;
}
void WriteStandardError(std::string_view text) { WriteHandle(STD_ERROR_HANDLE, text); }

uint16_t ReadStandardInput(void* data, uint32_t size, uint32_t* got) {
  DWORD read = 0;
  if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), data, size, &read, nullptr)) {
    // A pipe whose writer has closed it is at its end.
    if (GetLastError() != ERROR_BROKEN_PIPE) return DosErrorFromWindows(GetLastError(), Op::kRead);
    read = 0;
  }
  *got = read;
  return 0;
}

// Windows ends a run with console events, not signals; only Ctrl-Break reaches the run.
const char* SignalName(int) { return "a signal"; }

const char* EnvironmentValue(const char* name) { return std::getenv(name); }

bool TextShownAsUtf8() { return GetConsoleOutputCP() == CP_UTF8; }

// In code page 437, as the run's own names are: a letter that page lacks shows as "?".
std::string WorkingDirectory() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return "";
  std::wstring wide(size, L'\0');
  const DWORD got = GetCurrentDirectoryW(size, wide.data());
  if (got == 0 || got >= size) return "";
  constexpr UINT kCodePage437 = 437;
  const int length = static_cast<int>(got);
  const int bytes =
      WideCharToMultiByte(kCodePage437, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return "";
  std::string path(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(kCodePage437, 0, wide.data(), length, path.data(), bytes, nullptr, nullptr);
  return path;
}

}  // namespace platform
