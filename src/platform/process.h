// SPDX-License-Identifier: MIT
// The process around the run: its start, its environment, its working directory and the two
// standard streams beside the console.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Readies the process so that every failure reaches the run as a failed call. On POSIX: ignores
// SIGPIPE, so that a write to a closed pipe fails and is reported like any other write, and keeps
// descriptors 0 to 2 from any file of the run: a standard stream closed at start is taken by a
// descriptor on which every write fails, as it would on the closed one. On Windows: turns off
// the system's abort, retry or fail box, so that a device failure fails its call at once.
// Returns false when a closed standard stream could not be filled: the program must then open
// nothing, or a file of the run would take the stream's place.
bool PrepareProcess();

// Writes `text` to standard output; returns 0 or the DOS error number of the failed write. When
// the write failed because nothing reads standard output any more (a pipe whose reader has
// closed it, as `head` does once it has its lines), sets `*no_reader`, if given.
uint16_t WriteStandardOutput(std::string_view text, bool* no_reader = nullptr);

// Writes `text` to standard error as it stands; a failure cannot be reported anywhere, so it is
// not. After a signal asked the run to end, the writes to standard error together wait half a
// second at most (a stopped terminal, a pipe nobody reads): what it has not taken by then is
// given up.
void WriteStandardError(std::string_view text);

// Reads up to `size` bytes of standard input into `data`, setting `*got`; 0 bytes at its end.
// Returns 0 or the DOS error of the read.
uint16_t ReadStandardInput(void* data, uint32_t size, uint32_t* got);

// The name of signal `signal` as the system calls it ("SIGTERM"), for the closing line.
const char* SignalName(int signal);

// The value of the environment variable `name`, or nullptr when it is not set.
const char* EnvironmentValue(const char* name);

// True when text the program writes for the operator is shown as UTF-8: on POSIX when the
// locale's character set is UTF-8 (the first of LC_ALL, LC_CTYPE and LANG that is set and not
// empty names it, as "C.UTF-8" or "de_DE.utf8"); on Windows when the console's output code page
// is UTF-8.
bool TextShownAsUtf8();

// The directory the program runs in, as the system names it; "" when the system cannot tell.
std::string WorkingDirectory();

}  // namespace platform
