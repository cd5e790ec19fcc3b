#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "platform/console_device.h"
#include "platform/process.h"
#include "platform/write_all.h"

namespace platform::console::device {
namespace {

constexpr int kConsoleFd = 2;

volatile sig_atomic_t g_break = 0;
termios g_terminal_modes{};  // the terminal's own modes, put back by Close
bool g_modes_changed = false;

void NoteBreak(int) { g_break = 1; }

// Ctrl-Break is the program's to show, at the next console write. Left to itself the terminal
// would echo a "^C" of its own wherever its cursor stands, and throw away drawing still on its
// way. A run in the background leaves the modes of its controlling terminal alone.
void QuietenTerminalBreak() {
  pid_t foreground = tcgetpgrp(kConsoleFd);
  if (foreground != -1 && foreground != getpgrp()) return;
  if (tcgetattr(kConsoleFd, &g_terminal_modes) != 0) return;
  termios quiet = g_terminal_modes;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
  quiet.c_lflag |= static_cast<tcflag_t>(NOFLSH);
  g_modes_changed = tcsetattr(kConsoleFd, TCSANOW, &quiet) == 0;
}

// A terminal that cannot place the cursor (TERM unset, or "dumb" as an editor's shell buffer has
// it) gets the plain log, as a file does.
bool CanPlaceTheCursor() {
  const char* term = EnvironmentValue("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

}  // namespace

bool Open() {
  const bool live = isatty(kConsoleFd) == 1 && CanPlaceTheCursor();
  g_break = 0;
  // A run started with SIGINT ignored (in the background, under nohup) keeps it ignored, as
  // programs do on POSIX: only an interactive Ctrl-C counts as Ctrl-Break.
  struct sigaction before {};
  sigaction(SIGINT, nullptr, &before);
  if (before.sa_handler != SIG_IGN) {
    struct sigaction action {};
    action.sa_handler = NoteBreak;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
  }
  g_modes_changed = false;
  if (live) QuietenTerminalBreak();
  return live;
}

bool TakeBreak() {
  if (g_break == 0) return false;
  g_break = 0;
  return true;
}

uint16_t Write(const std::string& bytes) {
  return WriteAll(kConsoleFd, bytes.data(), bytes.size());
}

void Close() {
  if (!g_modes_changed) return;
  g_modes_changed = false;
  // Blocked, SIGTTOU cannot stop a run that was sent to the background meanwhile.
  sigset_t ttou, before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &before);
  tcsetattr(kConsoleFd, TCSADRAIN, &g_terminal_modes);
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace platform::console::device
