// SPDX-License-Identifier: MIT
// The operator's settings, read once from the configuration file "LKEEP.CFG" at the start of a
// run and fixed from then on.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "base/status.h"
#include "base/steps.h"
#include "platform/file.h"

namespace input {

constexpr char kSettingsFileName[] = "LKEEP.CFG";

// The line that names the directory of the report and the notices.
constexpr int kOutputDirLine = 6;

// Capacities of the three kinds of text setting; longer lines are cut.
constexpr size_t kOutputDirCapacity = 40;
constexpr size_t kReportNameCapacity = 12;
constexpr size_t kLineCapacity = 79;

// Numbers are signed 16-bit and texts are CP437 bytes as they stand in the file; no value is
// tested against a range.
struct RunSettings {
  int16_t expired_level = 0;
  int16_t free_level = 0;
  int16_t free_days = 0;
  int16_t warn_days = 0;
  int16_t highlight_colour = 0;
  int16_t message_colour = 0;
  int16_t text_colour = 0;
  std::array<int16_t, 5> exempt_levels{};
  // Both without the blanks at the end of their parts once loaded (platform/dos_name.h).
  std::string output_dir;  // ends with "\" once loaded, unless cut at its capacity
  std::string report_name;
  std::string clear_on_expiry;
  std::string warning_message;
  std::string expired_message;
};

// Where reading the settings fails: line L at 0002:00LL, and the closing past every line, so that
// a line added is never taken for it.
constexpr uint16_t kSettingsUnit = 0x0002;
constexpr base::Where SettingsLineWhere(int line) {
  return base::At(kSettingsUnit, static_cast<uint16_t>(line));
}
constexpr base::Where kSettingsClose = base::At(kSettingsUnit, 0x0100);

// The line whose reading fails at `where`, or 0 for a location that is no line's.
int SettingsLineAt(base::Where where);

// The steps of reading the settings: a row for each of their lines, then the closing.
std::span<const base::Step> SettingsSteps();

// Opens the configuration file for reading; returns 0 or the DOS error of the open, 5 for
// anything but a regular file (a FIFO, a device: reached through a link or not).
uint16_t OpenSettingsFile(platform::Disk& disk, platform::File* file);

// Reads lines 1 to 10 of the open configuration file into `settings`, closes the file, takes the
// padding off `output_dir` and `report_name` and makes `output_dir` end with a backslash. A line
// ends at CR LF, CR or LF. A malformed number fails with 106, at the location of its line; a file
// whose data ends before a value of lines 1 to 7 with 100 at that line (lines 8 to 10 may be
// missing); a failing read or close with the system's error.
base::Status LoadSettings(platform::File& file, RunSettings* settings);

}  // namespace input
