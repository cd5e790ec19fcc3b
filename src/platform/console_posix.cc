// SPDX-License-Identifier: MIT
#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/console_device.h"
#include "platform/dos_error.h"
#include "platform/process.h"
#include "platform/syscalls.h"

namespace platform::console::device {
namespace {

constexpr int kConsoleFd = 2;

// Once the run has been asked to end, its console writes, all of them together, get this long
// from then on: a terminal stopped with Ctrl-S, or a pipe nobody reads, must not hold the ending
// past the second an operator is promised. What they did not write by then is given up.
constexpr int64_t kEndingMicroseconds = 500000;
// SIGQUIT ends the process at once: its colour reset gets no more than this.
constexpr int kQuitWriteMilliseconds = 100;
// A held write is cut short by SIGALRM, again at this interval for as long as it lasts, so that a
// write started just after one alarm is cut short by the next.
constexpr int kAlarmRepeatMicroseconds = 10000;

// The signal that asked the run to end (SIGINT for Ctrl-Break), 0 for none; set by the handler.
volatile sig_atomic_t g_end_signal = 0;
// A request to end was taken: the run is on its way out, and its console writes end by
// g_ending_deadline (CLOCK_MONOTONIC microseconds).
bool g_ending = false;
int64_t g_ending_deadline = 0;
termios g_terminal_modes{};  // the terminal's own modes, put back by Close
// Read by the SIGQUIT handler, so set only once g_terminal_modes holds the modes.
volatile sig_atomic_t g_modes_changed = 0;
volatile sig_atomic_t g_live = 0;

void NoteEnd(int signal) {
  if (g_end_signal == 0) g_end_signal = signal;
}

// SIGALRM only cuts a held write short (see WriteWithin).
void TimeUp(int) {}

// Starts the alarm that cuts a held write short after `microseconds`, repeated; 0 stops it.
void AlarmAfter(int64_t microseconds) {
  itimerval alarm{};
  if (microseconds > 0) {
    alarm.it_value.tv_sec = static_cast<time_t>(microseconds / 1000000);
    alarm.it_value.tv_usec = static_cast<suseconds_t>(microseconds % 1000000);
    alarm.it_interval.tv_usec = kAlarmRepeatMicroseconds;
  }
  setitimer(ITIMER_REAL, &alarm, nullptr);
}

int64_t NowMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Writes what the console takes of `size` bytes at `data` within `microseconds`, and never waits
// longer: a terminal stopped before the write, or during it, holds it only until the alarm. The
// poll comes first, so that a console that takes nothing is not written to at all. Returns what
// write returned, or -1 with errno ETIMEDOUT when the console took nothing in time. Writes with
// `write_call`; with the C library's own, only async-signal-safe calls, for SIGQUIT's handler.
ssize_t WriteWithin(ssize_t (*write_call)(int, const void*, size_t), const char* data, size_t size,
                    int64_t microseconds) {
  const int64_t start = NowMicroseconds();
  pollfd console{kConsoleFd, POLLOUT, 0};
  const int ready = poll(&console, 1, static_cast<int>((microseconds + 999) / 1000));
  if (ready < 0) return -1;
  const int64_t left = microseconds - (NowMicroseconds() - start);
  if (ready == 0 || (console.revents & POLLOUT) == 0 || left <= 0) {
    errno = ETIMEDOUT;
    return -1;
  }
  AlarmAfter(left);
  const ssize_t put = write_call(kConsoleFd, data, size);
  const int err = errno;
  AlarmAfter(0);
  errno = err;
  return put;
}

// SIGQUIT asks for the process to end at once, with its default action (a core dump): the
// terminal gets its modes and colours back first, the colours only if it takes them at once.
// CAN ends an escape sequence the run may have been in the middle of sending. Only
// async-signal-safe calls here.
void PutBackAndQuit(int) {
  const int saved_errno = errno;
  if (g_live != 0) {
    static const char kReset[] = "\x18\x1b[0m";
    WriteWithin(write, kReset, sizeof kReset - 1, int64_t{kQuitWriteMilliseconds} * 1000);
  }
  if (g_modes_changed != 0) tcsetattr(kConsoleFd, TCSANOW, &g_terminal_modes);
  errno = saved_errno;
  // SA_RESETHAND has made the default action the signal's again; raised now, it is delivered
  // as soon as this handler returns.
  raise(SIGQUIT);
}

// Installs `handler` for `signal`, unless the run was started with it ignored: a run in the
// background or under nohup keeps SIGINT, or SIGHUP, ignored, as programs do on POSIX. Without
// SA_RESTART, a call the signal interrupts returns, so that nothing the run is waiting on keeps
// it from ending.
void Catch(int signal, void (*handler)(int), int flags) {
  struct sigaction before {};
  sigaction(signal, nullptr, &before);
  if (before.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int other : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&action.sa_mask, other);
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
}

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

// True when a write to the live terminal failed because the terminal has gone: it was hung up
// (its window closed, the line dropped). SIGHUP is then on its way, from the system or from the
// shell passing it on, and may come after the write fails: the failure is taken as its arrival.
// A run started with SIGHUP ignored gets a failed write.
bool HungUp(int write_error) {
  if (g_live == 0 || write_error != EIO) return false;
  struct sigaction hup {};
  sigaction(SIGHUP, nullptr, &hup);
  if (hup.sa_handler != NoteEnd) return false;
  pollfd console{kConsoleFd, POLLOUT, 0};
  return poll(&console, 1, 0) > 0 && (console.revents & POLLHUP) != 0;
}

// The run was asked to end: from now on its console writes have until the deadline.
void BeginEnding() {
  if (g_ending) return;
  g_ending = true;
  g_ending_deadline = NowMicroseconds() + kEndingMicroseconds;
}

// Writes to the console: at once before the run is asked to end, else within what is left of
// the ending's time, -1 with errno ETIMEDOUT when that is gone.
ssize_t WriteConsole(const char* data, size_t size) {
  if (!g_ending) return sys::Write(kConsoleFd, data, size);
  const int64_t left = g_ending_deadline - NowMicroseconds();
  if (left <= 0) {
    errno = ETIMEDOUT;
    return -1;
  }
  return WriteWithin(sys::Write, data, size, left);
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
  g_end_signal = 0;
  g_ending = false;
  g_ending_deadline = 0;
  g_live = live;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) Catch(signal, NoteEnd, 0);
  Catch(SIGQUIT, PutBackAndQuit, static_cast<int>(SA_RESETHAND));
  // Without SA_RESTART: the alarm is there to make a held write return.
  struct sigaction alarm {};
  alarm.sa_handler = TimeUp;
  sigemptyset(&alarm.sa_mask);
  sigaction(SIGALRM, &alarm, nullptr);
  g_modes_changed = 0;
  if (live) QuietenTerminalBreak();
  return live;
}

uint16_t TakeBreak() {
  const int signal = g_end_signal;
  if (signal == 0) return 0;
  g_end_signal = 0;
  BeginEnding();
  return signal == SIGINT ? kInterrupted : EndRequest(signal);
}

uint16_t Write(const std::string& bytes) {
  const char* data = bytes.data();
  size_t size = bytes.size();
  while (size > 0) {
    const ssize_t put = WriteConsole(data, size);
    if (put < 0) {
      const int err = errno;
      // Interrupted by a signal that asks the run to end, or failed because the terminal hung
      // up: the run ends as the signal asks, not as at a failed write.
      if (g_end_signal != 0 && (err == EINTR || g_end_signal != SIGINT)) return TakeBreak();
      // Interrupted otherwise (the ending's alarm among them): tried again, with what is left of
      // the ending's time, if any.
      if (err == EINTR) continue;
      if (err == ETIMEDOUT) return kWriteFault;
      if (HungUp(err)) {
        BeginEnding();
        return EndRequest(SIGHUP);
      }
      return DosErrorFromErrno(err, Op::kWrite);
    }
    // A write that stores nothing more is a short write.
    if (put == 0) return kDiskWriteError;
    data += put;
    size -= static_cast<size_t>(put);
    // A signal that cut the write short ends the run here, as one that interrupted it would: the
    // rest could wait on a terminal stopped meanwhile.
    if (size > 0 && g_end_signal != 0) return TakeBreak();
  }
  return 0;
}

void Close() {
  if (g_modes_changed == 0) return;
  g_modes_changed = 0;
  // Blocked, SIGTTOU cannot stop a run that was sent to the background meanwhile.
  sigset_t ttou, before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &before);
  // Waiting for the drawing to drain, so that it is all shown in the run's modes; but not once the
  // run was asked to end, as a terminal stopped with Ctrl-S would hold the ending for ever, and
  // not past a signal that interrupts the wait.
  if (g_ending || (tcsetattr(kConsoleFd, TCSADRAIN, &g_terminal_modes) != 0 && errno == EINTR)) {
    tcsetattr(kConsoleFd, TCSANOW, &g_terminal_modes);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace platform::console::device
