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

}  // namespace

base::Status ClearScreen() {
  console::Clear();
  return base::Guard(console::Flush(), base::Where::kClearScreen);
}

base::Status ShowBanner() {
  console::SetColour(kBannerColour);
  console::Put(Line(std::string(16, ' ') + std::string(bulletins::kTitle)));
  console::Put("\r\n");
  console::Put("\r\n");
  return base::Guard(console::Flush(), base::Where::kBanner);
}

base::Status ShowLabels() {
  console::SetColour(kLabelColour);
  console::Put(Line("Users To Go:  "));
  console::Put(Line("Free Subscriptions Given:  "));
  console::Put(Line("Expired Subscriptions:  "));
  return base::Guard(console::Flush(), base::Where::kLabels);
}

base::Status ShowUsersToGo(int16_t users_to_go) {
  console::SetColour(kCounterColour);
  // Six blanks, not four: the countdown falls, and a shorter number must not leave the digits of
  // a longer one behind (999 after 1000).
  console::MoveTo(14, 4);
  console::Put("      \r\n");
  console::MoveTo(15, 4);
  console::Put(CounterLine(users_to_go));
  return base::Guard(console::FlushWhenDue(), base::Where::kUsersToGo);
}

base::Status ShowFreeGiven(int16_t free_given) {
  // No colour of its own: the record's countdown has just set light cyan.
  console::MoveTo(28, 5);
  console::Put("   \r\n");
  console::MoveTo(28, 5);
  console::Put(CounterLine(free_given));
  return base::Guard(console::FlushWhenDue(), base::Where::kFreeGiven);
}

base::Status ShowExpiredCount(int16_t expired_count) {
  console::SetColour(kLapseColour);
  console::MoveTo(25, 6);
  console::Put("   \r\n");
  console::MoveTo(25, 6);
  console::Put(CounterLine(expired_count));
  return base::Guard(console::FlushWhenDue(), base::Where::kExpiredCount);
}

base::Status ShowElapsed(int32_t seconds) {
  // No colour of its own either: the line takes whatever the last record left in effect.
  console::MoveTo(1, 7);
  console::Put("Took " + std::to_string(seconds) + " secs.");
  console::MoveTo(1, 10);
  return base::Guard(console::Flush(), base::Where::kElapsed);
}

base::Status ShowInputMissing(const char* file_name, base::Where where) {
  console::Put(Line(std::string(file_name) + " not found!"));
  console::Put(Line("Halting!!!\a"));
  return base::Guard(console::Flush(), where);
}

}  // namespace run
