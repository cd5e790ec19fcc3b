// SPDX-License-Identifier: MIT
#include "run/status_screen.h"

#include <charconv>
#include <string>
#include <string_view>

#include "bulletins/ansi.h"
#include "platform/console.h"

namespace run {
namespace {

namespace console = platform::console;

constexpr uint8_t kBannerColour = 8;    // dark grey
constexpr uint8_t kLabelColour = 7;     // light grey
constexpr uint8_t kCounterColour = 11;  // light cyan
constexpr uint8_t kLapseColour = 4;     // red

using platform::FileRole;

constexpr base::Step kSteps[] = {
    {kClearScreen, "clearing the console", FileRole::kNone, "console"},
    {kMemberFileStop, "showing on the console that {file} cannot be opened", FileRole::kMemberFile,
     "console"},
    {kSettingsFileStop, "showing on the console that {file} cannot be opened",
     FileRole::kSettingsFile, "console"},
    {kBanner, "showing the banner on the console", FileRole::kNone, "console"},
    {kLabels, "showing the counter labels on the console", FileRole::kNone, "console"},
    {kUsersToGo, "showing the records to go on the console", FileRole::kNone, "console"},
    // Where the closings at the end of the run are tested.
    {kElapsed, "showing the elapsed time on the console", FileRole::kNone, "console",
     base::RoleBit(FileRole::kMemberFile) | base::RoleBit(FileRole::kReport)},
    {kFreeGiven, "showing the free grants on the console", FileRole::kNone, "console"},
    {kExpiredCount, "showing the lapses on the console", FileRole::kNone, "console"},
};

std::string Line(const std::string& text) { return text + "\r\n"; }

// A counter's digits: at most "-32768". Made in place, two digits a step from the last ones
// back, as the countdown is made for every record.
struct CounterDigits {
  explicit CounterDigits(int16_t value) {
    static constexpr char kPairs[] =
        "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243"
        "4445464748495051525354555657585960616263646566676869707172737475767778798081828384858687"
        "888990919293949596979899";
    const bool negative = value < 0;
    auto left = static_cast<uint32_t>(negative ? -int32_t{value} : int32_t{value});
    char* at = chars + sizeof chars;
    while (left >= 100) {
      const uint32_t pair = left % 100;
      left /= 100;
      at -= 2;
      at[0] = kPairs[2 * pair];
      at[1] = kPairs[2 * pair + 1];
    }
    if (left >= 10) {
      at -= 2;
      at[0] = kPairs[2 * left];
      at[1] = kPairs[2 * left + 1];
    } else {
      *--at = static_cast<char>('0' + left);
    }
    if (negative) *--at = '-';
    first = static_cast<size_t>(at - chars);
  }
  std::string_view view() const { return {chars + first, sizeof chars - first}; }

  char chars[6];
  size_t first;
};

// A console line, skipped while a closing failure is pending: DOS skips every text write then.
void Put(StatusScreen& screen, std::string_view text) {
  if (!platform::ClosingFailurePending(screen.disk)) console::Put(screen.console, text);
}

// Where a counter sits on the screen: the blanks that wipe its old digits, from blank_column,
// and the column its value starts at, on one row.
struct CounterCells {
  int blank_column;
  int blank_cells;
  int column;
  int row;
};

// Blanks a counter's cells and shows its new value, each with a line end; sent at the
// terminal's frame rate. While a closing failure is pending, only the cursor moves. True when
// the update went well with nothing pending; otherwise `failed` holds its Status.
bool ShowCounter(StatusScreen& screen, const CounterCells& cells, int16_t value, base::Where where,
                 base::Status* failed) {
  if (platform::ClosingFailurePending(screen.disk)) {
    console::MoveTo(screen.console, cells.column, cells.row);
  } else {
    console::PutField(screen.console, cells.blank_column, cells.blank_cells, cells.column,
                      cells.row, CounterDigits(value).view());
  }
  return base::ErrorTest(screen.disk, console::FlushWhenDue(screen.console), where, failed);
}

base::Status ShowCounter(StatusScreen& screen, const CounterCells& cells, int16_t value,
                         base::Where where) {
  base::Status failed;
  ShowCounter(screen, cells, value, where, &failed);
  return failed;
}

}  // namespace

std::span<const base::Step> ScreenSteps() { return kSteps; }

base::Status ClearScreen(StatusScreen& screen) {
  console::Clear(screen.console);
  return base::ErrorTest(screen.disk, console::Flush(screen.console), kClearScreen);
}

base::Status ShowBanner(StatusScreen& screen) {
  console::SetColour(screen.console, kBannerColour);
  Put(screen, Line(std::string(16, ' ') + std::string(bulletins::kTitle)));
  Put(screen, "\r\n");
  Put(screen, "\r\n");
  return base::ErrorTest(screen.disk, console::Flush(screen.console), kBanner);
}

base::Status ShowLabels(StatusScreen& screen) {
  console::SetColour(screen.console, kLabelColour);
  Put(screen, Line("Users To Go:  "));
  Put(screen, Line("Free Subscriptions Given:  "));
  Put(screen, Line("Expired Subscriptions:  "));
  return base::ErrorTest(screen.disk, console::Flush(screen.console), kLabels);
}

bool ShowUsersToGo(StatusScreen& screen, int16_t users_to_go, base::Status* failed) {
  console::SetColour(screen.console, kCounterColour);
  // Six blanks, not four, and from column 14: the countdown falls, and a shorter number must not
  // leave the digits of a longer one behind (999 after 1000).
  return ShowCounter(screen, {14, 6, 15, 4}, users_to_go, kUsersToGo, failed);
}

base::Status ShowUsersToGo(StatusScreen& screen, int16_t users_to_go) {
  base::Status failed;
  ShowUsersToGo(screen, users_to_go, &failed);
  return failed;
}

base::Status ShowFreeGiven(StatusScreen& screen, int16_t free_given) {
  // No colour of its own: the record's countdown has just set light cyan.
  return ShowCounter(screen, {28, 3, 28, 5}, free_given, kFreeGiven);
}

base::Status ShowExpiredCount(StatusScreen& screen, int16_t expired_count) {
  console::SetColour(screen.console, kLapseColour);
  return ShowCounter(screen, {25, 3, 25, 6}, expired_count, kExpiredCount);
}

base::Status ShowElapsed(StatusScreen& screen, int32_t seconds) {
  // No colour of its own either: the line takes whatever the last record left in effect.
  console::MoveTo(screen.console, 1, 7);
  Put(screen, "Took " + std::to_string(seconds) + " secs.");
  console::MoveTo(screen.console, 1, 10);
  return base::ErrorTest(screen.disk, console::Flush(screen.console), kElapsed);
}

base::Status ShowInputMissing(StatusScreen& screen, std::span<const std::string> lines,
                              const platform::File& file, base::Where where) {
  // The bell rings after the last line, and takes no cell.
  for (size_t i = 0; i < lines.size(); ++i) {
    Put(screen, Line(lines[i] + (i + 1 == lines.size() ? "\a" : "")));
  }
  return base::FullErrorTest(screen.disk, console::Flush(screen.console), where, &file);
}

}  // namespace run
