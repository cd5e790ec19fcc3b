// SPDX-License-Identifier: MIT
#include <windows.h>

#include "platform/console_device.h"
#include "platform/dos_error.h"
#include "platform/write_all.h"

namespace platform::console::device {
namespace {

HANDLE g_console = nullptr;
// Set by the control handler, which Windows runs on a thread of its own.
volatile LONG g_break = 0;
DWORD g_mode_before = 0;  // the console's own output mode, put back by Close
bool g_mode_changed = false;
bool g_handler_added = false;

// Ctrl-C and Ctrl-Break are the run's to notice at its next console write, not the end of the
// process. A run started with Ctrl-C ignored (as a new process group is) never hears Ctrl-C, as
// a run on POSIX started with SIGINT ignored. Closing the console or logging off ends the process
// as it would without the handler.
BOOL WINAPI NoteBreak(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  InterlockedExchange(&g_break, 1);
  return TRUE;
}

}  // namespace

bool Open() {
  g_console = GetStdHandle(STD_ERROR_HANDLE);
  InterlockedExchange(&g_break, 0);
  if (!g_handler_added) g_handler_added = SetConsoleCtrlHandler(NoteBreak, TRUE) != 0;
  g_mode_changed = false;
  // Only a console is drawn on live, and only one that takes ANSI sequences (virtual-terminal
  // processing); anything else, a file, a pipe or an older console, gets the plain log.
  DWORD mode = 0;
  if (!GetConsoleMode(g_console, &mode)) return false;
  const DWORD live = mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
  if (live != mode) {
    if (!SetConsoleMode(g_console, live)) return false;
    g_mode_before = mode;
    g_mode_changed = true;
  }
  return true;
}

uint16_t TakeBreak() { return InterlockedExchange(&g_break, 0) != 0 ? kInterrupted : 0; }

uint16_t Write(const std::string& bytes) {
  return WriteAll(HandleToLong(g_console), bytes.data(), bytes.size());
}

void Close() {
  if (!g_mode_changed) return;
  g_mode_changed = false;
  SetConsoleMode(g_console, g_mode_before);
}

}  // namespace platform::console::device
