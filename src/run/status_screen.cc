#include "run/status_screen.h"

#include <array>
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

std::string Line(const std::string& text) { return text + "\r\n"; }

// A counter's digits and the line end, made in place: a record's countdown allocates nothing.
struct CounterLine {
  explicit CounterLine(int16_t value) {
    char* end = std::to_chars(chars.data(), chars.data() + chars.size() - 2, value).ptr;
    *end++ = '\r';
    *end++ = '\n';
    size = static_cast<size_t>(end - chars.data());
  }
  operator std::string_view() const { return {chars.data(), size}; }

  std::array<char, 8> chars{};  // "-32768" and CR LF
  size_t size = 0;
};

// A console line, skipped while a closing failure is pending: DOS skips every text write then.
void Put(const platform::Disk& disk, std::string_view text) {
  if (!platform::ClosingFailurePending(disk)) console::Put(text);
}

}  // namespace

base::Status ClearScreen(platform::Disk& disk) {
  console::Clear();
  return base::ErrorTest(disk, console::Flush(), base::Where::kClearScreen);
}

base::Status ShowBanner(platform::Disk& disk) {
  console::SetColour(kBannerColour);
  Put(disk, Line(std::string(16, ' ') + std::string(bulletins::kTitle)));
  Put(disk, "\r\n");
  Put(disk, "\r\n");
  return base::ErrorTest(disk, console::Flush(), base::Where::kBanner);
}

base::Status ShowLabels(platform::Disk& disk) {
  console::SetColour(kLabelColour);
  Put(disk, Line("Users To Go:  "));
  Put(disk, Line("Free Subscriptions Given:  "));
  Put(disk, Line("Expired Subscriptions:  "));
  return base::ErrorTest(disk, console::Flush(), base::Where::kLabels);
}

base::Status ShowUsersToGo(platform::Disk& disk, int16_t users_to_go) {
  console::SetColour(kCounterColour);
  // Six blanks, not four: the countdown falls, and a shorter number must not leave the digits of
  // a longer one behind (999 after 1000).
  console::MoveTo(14, 4);
  Put(disk, "      \r\n");
  console::MoveTo(15, 4);
  Put(disk, CounterLine(users_to_go));
  return base::ErrorTest(disk, console::FlushWhenDue(), base::Where::kUsersToGo);
}

base::Status ShowFreeGiven(platform::Disk& disk, int16_t free_given) {
  // No colour of its own: the record's countdown has just set light cyan.
  console::MoveTo(28, 5);
  Put(disk, "   \r\n");
  console::MoveTo(28, 5);
  Put(disk, CounterLine(free_given));
  return base::ErrorTest(disk, console::FlushWhenDue(), base::Where::kFreeGiven);
}

base::Status ShowExpiredCount(platform::Disk& disk, int16_t expired_count) {
  console::SetColour(kLapseColour);
  console::MoveTo(25, 6);
  Put(disk, "   \r\n");
  console::MoveTo(25, 6);
  Put(disk, CounterLine(expired_count));
  return base::ErrorTest(disk, console::FlushWhenDue(), base::Where::kExpiredCount);
}

base::Status ShowElapsed(platform::Disk& disk, int32_t seconds) {
  // No colour of its own either: the line takes whatever the last record left in effect.
  console::MoveTo(1, 7);
  Put(disk, "Took " + std::to_string(seconds) + " secs.");
  console::MoveTo(1, 10);
  return base::ErrorTest(disk, console::Flush(), base::Where::kElapsed);
}

base::Status ShowInputMissing(platform::Disk& disk, const char* file_name, base::Where where) {
  Put(disk, Line(std::string(file_name) + " not found!"));
  Put(disk, Line("Halting!!!\a"));
  return base::ErrorTest(disk, console::Flush(), where);
}

}  // namespace run
