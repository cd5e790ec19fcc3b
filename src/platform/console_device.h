// SPDX-License-Identifier: MIT
// Inside the platform layer: the device under the console's grid (console.cc), one file per
// system. It says whether the grid is drawn live, notices Ctrl-Break and the signals that ask the
// run to end, and takes the bytes.
#pragma once

#include <cstdint>
#include <string>

namespace platform::console::device {

// Sets the device up at program start: true when standard error is a terminal (a console that
// takes ANSI sequences and can place the cursor) the grid is drawn on live. Ctrl-Break, and on
// POSIX SIGTERM and SIGHUP, are noticed from here on; SIGQUIT puts the terminal back before it ends
// the process. On POSIX SIGALRM is the console's from here on too: its alarm cuts short a write
// held past the ending's time.
bool Open();

// What arrived since the last call: 0 for nothing, kInterrupted for Ctrl-Break, or EndRequest of
// the signal that asked the run to end (platform/dos_error.h).
uint16_t TakeBreak();

// Writes `bytes` to standard error; returns 0 or the DOS error number of the failed write. A
// write held up (a stopped terminal, a pipe nobody reads), cut short or failed (a terminal hung
// up) when a signal has asked the run to end returns what TakeBreak would. Once a request to end
// was taken, the writes from then on together wait no more than half a second for the console:
// one it does not take by then returns kWriteFault, whatever it did not write given up.
uint16_t Write(const std::string& bytes);

// Puts back whatever Open changed on a live terminal. Called once, at program end.
void Close();

}  // namespace platform::console::device
