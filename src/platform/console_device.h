// Inside the platform layer: the device under the console's grid (console.cc), one file per
// system. It says whether the grid is drawn live, notices Ctrl-Break and takes the bytes.
#pragma once

#include <cstdint>
#include <string>

namespace platform::console::device {

// Sets the device up at program start: true when standard error is a terminal (a console that
// takes ANSI sequences and can place the cursor) the grid is drawn on live. Ctrl-Break is noticed
// from here on.
bool Open();

// True when Ctrl-Break was pressed since the last call.
bool TakeBreak();

// Writes `bytes` to standard error; returns 0 or the DOS error number of the failed write.
uint16_t Write(const std::string& bytes);

// Puts back whatever Open changed on a live terminal. Called once, at program end.
void Close();

}  // namespace platform::console::device
