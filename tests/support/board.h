// SPDX-License-Identifier: MIT
// Test fixtures: a temporary board directory the test runs in, member record builders, the
// standard settings and file helpers. Running a program as a process is support/process.h.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "input/member_record.h"
#include "input/settings.h"

namespace testing_support {

// True when the programs under test run under an emulator (a build for another machine). The
// emulator holds descriptors of its own, so a test of a descriptor limit cannot hold there.
#ifdef LAPSEKEEPER_EMULATED
inline constexpr bool kUnderEmulator = true;
#else
inline constexpr bool kUnderEmulator = false;
#endif

// True when the programs under test are a Windows build's, run under wine. Faults that only the
// POSIX fault switch (support/faulty_syscalls.h) can make are not there to make; nor is a terminal
// that the tests can read back.
#ifdef LAPSEKEEPER_UNDER_WINE
inline constexpr bool kUnderWine = true;
#else
inline constexpr bool kUnderWine = false;
#endif

using Bytes = std::string;

// A fresh directory that is the working directory for the object's lifetime; removed afterwards.
struct TempBoard {
  TempBoard();
  ~TempBoard();
  TempBoard(const TempBoard&) = delete;
  TempBoard& operator=(const TempBoard&) = delete;

  std::string path;
  std::string previous_dir;
};

Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);
bool FileExists(const std::string& path);

// The names in directory `dir`, sorted.
std::vector<std::string> ListDir(const std::string& dir = ".");

// Every file under `dir` with its bytes, by its path from there ("SUBSLOG.CLR", "news/12.BBS"); a
// FIFO, a device or a link to one as "(special)".
std::map<std::string, Bytes> FilesUnder(const std::string& dir = ".");

// A golden file of the every-rule board (tests/e2e/golden/every_rule): the report and a notice
// pair of each kind, as a run on 22 December 2026 over that board writes them under the standard
// settings. They were checked line by line against the layouts when they were made, apart from
// the program's code, so they serve every test that needs those bytes whole.
Bytes GoldenFile(const std::string& name);

// Builders for expected bytes, kept apart from the program's own: ESC "[" `params` "m", and
// `count` times `byte`.
inline std::string Esc(const std::string& params) { return "\x1b[" + params + "m"; }
inline std::string Rep(char byte, size_t count) { return std::string(count, byte); }

// True when `part` is where `whole` begins: what a file cut short by a failure must be.
inline bool IsPrefix(const Bytes& part, const Bytes& whole) {
  return part.size() <= whole.size() && whole.compare(0, part.size(), part) == 0;
}

// A member record: `name` with its length byte, the level and the expiry set, every other byte a
// filler that depends on its offset, so a byte moved or lost shows.
input::MemberRecord MakeMember(const std::string& name, int16_t level, uint32_t expiry);

// Under the standard configuration: member `n` who lapses, one who is granted a trial, one left
// alone. The number goes into the name, so each record's notices are told apart.
input::MemberRecord LapsingMember(int n);
input::MemberRecord GrantedMember(int n);
input::MemberRecord PlainMember(int n);

// A DOS packed date-time made by hand, apart from the calendar code: the date word
// (year - 1980) * 512 + month * 32 + day in the high half, `time_word` in the low half.
constexpr uint32_t PackedDate(unsigned year, unsigned month, unsigned day, unsigned time_word = 0) {
  return ((((year - 1980) << 9) | (month << 5) | day) << 16) | time_word;
}

// The records' bytes one after another.
Bytes MemberFileBytes(const std::vector<input::MemberRecord>& records);

// A configuration file's text from its ten lines, each ended with CR LF.
Bytes ConfigText(const std::vector<std::string>& lines);

// The settings most tests use: levels 10 (lapsed), 20 (free, 30 days), warn 7, colours 33 36 37,
// exempt 255 250 100 99 90, output ".\", report SUBSLOG, clear TRUE, and the two messages. As the
// configuration file's text, and as the settings that loading it gives.
std::vector<std::string> StandardConfigLines();
Bytes StandardConfig();
input::RunSettings StandardSettings();

// The standard configuration with its line `line` (1 to 10) replaced by `text`.
Bytes StandardConfigWith(size_t line, const std::string& text);

}  // namespace testing_support
