#include "run/status_screen.h"

#include <string>

#include "platform/console.h"

namespace run {
namespace {

namespace console = platform::console;

constexpr uint8_t kBannerColour = 8;    // dark grey
constexpr uint8_t kLabelColour = 7;     // light grey
constexpr uint8_t kCounterColour = 11;  // light cyan
constexpr uint8_t kLapseColour = 4;     // red

std::string Line(const std::string& text) { return text + "\r\n"; }

}  // namespace

Status ClearScreen() {
  console::Clear();
  return Guard(console::Flush(), Where::kClearScreen);
}

Status ShowBanner() {
  console::SetColour(kBannerColour);
  console::Put(Line(std::string(16, ' ') + "Lapsekeeper Version 1.2"));
  console::Put("\r\n");
  console::Put("\r\n");
  return Guard(console::Flush(), Where::kBanner);
}

Status ShowLabels() {
  console::SetColour(kLabelColour);
  console::Put(Line("Users To Go:  "));
  console::Put(Line("Free Subscriptions Given:  "));
  console::Put(Line("Expired Subscriptions:  "));
  return Guard(console::Flush(), Where::kLabels);
}

Status ShowUsersToGo(RunState& state) {
  console::SetColour(kCounterColour);
  // Six blanks, not four: the countdown falls, and a shorter number must not leave the digits of
  // a longer one behind (999 after 1000).
  console::MoveTo(14, 4);
  console::Put(Line("      "));
  console::MoveTo(15, 4);
  --state.users_to_go;
  console::Put(Line(std::to_string(state.users_to_go)));
  return Guard(console::Flush(), Where::kUsersToGo);
}

Status ShowFreeGiven(RunState& state) {
  // No colour of its own: the record's countdown has just set light cyan.
  console::MoveTo(28, 5);
  console::Put(Line("   "));
  console::MoveTo(28, 5);
  ++state.free_given;
  console::Put(Line(std::to_string(state.free_given)));
  return Guard(console::Flush(), Where::kFreeGiven);
}

Status ShowExpiredCount(RunState& state) {
  console::SetColour(kLapseColour);
  console::MoveTo(25, 6);
  console::Put(Line("   "));
  console::MoveTo(25, 6);
  ++state.expired_count;
  console::Put(Line(std::to_string(state.expired_count)));
  return Guard(console::Flush(), Where::kExpiredCount);
}

Status ShowElapsed(int32_t seconds) {
  // No colour of its own either: the line takes whatever the last record left in effect.
  console::MoveTo(1, 7);
  console::Put("Took " + std::to_string(seconds) + " secs.");
  console::MoveTo(1, 10);
  return Guard(console::Flush(), Where::kElapsed);
}

Status ShowInputMissing(const char* file_name, Where where) {
  console::Put(Line(std::string(file_name) + " not found!"));
  console::Put(Line("Halting!!!\a"));
  return Guard(console::Flush(), where);
}

}  // namespace run
