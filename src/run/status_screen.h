// SPDX-License-Identifier: MIT
// The console status screen: the banner, the three live counters and the elapsed time, each
// operation guarded like a file operation. Its lines are text writes: skipped while a closing
// failure is pending on the run's disk. Each Put is one write of the operation's steps:
// Ctrl-Break ends the operation at the first one that notices it. Every operation but a counter
// update sends the terminal its frame at once; the counters, which change with every record, go
// out at the terminal's frame rate, and the next frame shows them as they stand.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/status.h"
#include "base/steps.h"
#include "platform/console.h"
#include "platform/file.h"

namespace run {

// Where the screen's operations fail: the run's own unit, and the unit of the counters the member
// decisions move.
constexpr uint16_t kScreenUnit = 0x0001;
constexpr uint16_t kCountersUnit = 0x0004;
constexpr base::Where kClearScreen = base::At(kScreenUnit, 0x0002);
constexpr base::Where kMemberFileStop = base::At(kScreenUnit, 0x0003);
constexpr base::Where kSettingsFileStop = base::At(kScreenUnit, 0x0004);
constexpr base::Where kBanner = base::At(kScreenUnit, 0x0007);
constexpr base::Where kLabels = base::At(kScreenUnit, 0x000A);
constexpr base::Where kUsersToGo = base::At(kScreenUnit, 0x000C);
constexpr base::Where kElapsed = base::At(kScreenUnit, 0x0010);
constexpr base::Where kFreeGiven = base::At(kCountersUnit, 0x0001);
constexpr base::Where kExpiredCount = base::At(kCountersUnit, 0x0002);

// What the operations above do, one row each.
std::span<const base::Step> ScreenSteps();

// What the screen's operations work on: the run's console, and the run's disk, a closing failure
// pending on which skips their lines.
struct StatusScreen {
  platform::console::Console& console;
  platform::Disk& disk;
};

// Blanks the screen in the colour in effect at start and homes the cursor.
base::Status ClearScreen(StatusScreen& screen);

base::Status ShowBanner(StatusScreen& screen);
base::Status ShowLabels(StatusScreen& screen);

// The counter updates: each blanks its counter's cells and shows the new value.
base::Status ShowUsersToGo(StatusScreen& screen, int16_t users_to_go);
// The countdown as every record shows it: true when it went well with nothing pending, else
// `failed` holds the Status; a record that goes well makes none.
bool ShowUsersToGo(StatusScreen& screen, int16_t users_to_go, base::Status* failed);
base::Status ShowFreeGiven(StatusScreen& screen, int16_t free_given);
base::Status ShowExpiredCount(StatusScreen& screen, int16_t expired_count);

// "Took N secs." on row 7; leaves the cursor at column 1, row 10.
base::Status ShowElapsed(StatusScreen& screen, int32_t seconds);

// Shows `lines`, the stop for the input `file` that cannot be opened (run/input_stop.h), from the
// cursor down, one write a line, and the bell after the last; a failure names `file`.
base::Status ShowInputMissing(StatusScreen& screen, std::span<const std::string> lines,
                              const platform::File& file, base::Where where);

}  // namespace run
