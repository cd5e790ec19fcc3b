// SPDX-License-Identifier: MIT
#include "nightly/night_state.h"

#include <string>

#include "input/digits.h"
#include "input/night_records.h"

namespace nightly {

using platform::job::Follow;

namespace {

bool StartsWith(std::string_view text, std::string_view head) {
  // substr stops at the end of `text`, so a text shorter than `head` simply compares unequal.
  return text.substr(0, head.size()) == head;
}

// The number that starts `text`, up to the first byte that is no digit.
bool LeadingNumber(std::string_view text, int* value) {
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  uint64_t n = 0;
  // `*value` is written only when the number is taken; on false the caller's status keeps what it
  // had.
  if (!input::ReadDigits(text.substr(0, digits), 10, 255, &n)) return false;
  *value = static_cast<int>(n);
  return true;
}

// The exit status of one line of the run's ending (after "lapsekeeper: "), as the program
// ends with it; false for any other line.
bool EndingOfLine(std::string_view line, int* status) {
  if (IsCompletedLine(line)) {
    *status = 0;
    return true;
  }
  if (StartsWith(line, "refused")) {
    *status = kExitRefused;
    return true;
  }
  if (StartsWith(line, "interrupted by Ctrl-Break, ")) {
    *status = 255;
    return true;
  }
  if (StartsWith(line, "failed: ")) {
    *status = kExitIoError;
    return true;
  }
  // A run ended by a signal has 128 plus the signal's number, as shells report it: SIGTERM is 15,
  // so 143.
  const struct {
    std::string_view head;
    int status;
  } signals[] = {{"ended by SIGHUP, ", 129},
                 {"ended by SIGINT, ", 130},
                 {"ended by SIGQUIT, ", 131},
                 {"ended by SIGTERM, ", 143}};
  for (const auto& signal : signals) {
    if (StartsWith(line, signal.head)) {
      *status = signal.status;
      return true;
    }
  }
  // These endings carry their own status: "stopped: error 5" gives 5. With no usable number after
  // the head, the line does not count as an ending.
  for (std::string_view head : {"stopped: error ", "runtime error "}) {
    if (StartsWith(line, head)) return LeadingNumber(line.substr(head.size()), status);
  }
  return false;
}

}  // namespace

// "2026-12-22 03:00:01 completed: ", as the run's completed line begins after its prefix.
bool IsCompletedLine(std::string_view line) {
  // In this pattern a 'd' stands for any digit and every other byte for itself. Only the form is
  // checked, so "9999-99-99 99:99:99" passes too.
  constexpr std::string_view kWhen = "dddd-dd-dd dd:dd:dd";
  if (line.size() < kWhen.size()) return false;
  for (size_t i = 0; i < kWhen.size(); ++i) {
    const bool digit = line[i] >= '0' && line[i] <= '9';
    if (kWhen[i] == 'd' ? !digit : line[i] != kWhen[i]) return false;
  }
  return StartsWith(line.substr(kWhen.size()), " completed: ");
}

// Reads every line and lets a later ending overwrite an earlier one, so `*status` is that of the
// last. Lines without the prefix are passed over.
bool EndingOnScreen(std::string_view screen, int* status) {
  constexpr std::string_view kPrefix = "lapsekeeper: ";
  bool found = false;
  while (!screen.empty()) {
    const size_t end = screen.find('\n');
    const std::string_view line = screen.substr(0, end);
    // A last line without a newline takes all that is left, which ends the loop.
    screen.remove_prefix(end == std::string_view::npos ? screen.size() : end + 1);
    if (StartsWith(line, kPrefix) && EndingOfLine(line.substr(kPrefix.size()), status)) {
      found = true;
    }
  }
  return found;
}

// Looks at the records from the latest step back to the earliest, so the furthest one reached
// decides.
NightState StateOf(const Night& night, int* status) {
  std::string record;
  if (ReadFile(night.dir, files::kEnded, Follow::kNo, &record) == 0) {
    // The file's presence settles the state; when no status can be read from it, 0 is reported.
    if (!input::night::RecordStatus(record, status)) *status = 0;
    return NightState::kEnded;
  }
  if (!Exists(night.dir, files::kBegan)) return NightState::kNotBegun;
  // A `ran` without a readable status does not settle it: the screen is asked next.
  if (ReadFile(night.dir, files::kRan, Follow::kNo, &record) == 0 &&
      input::night::RecordStatus(record, status)) {
    return NightState::kRan;
  }
  // The job was killed after the run had ended, and before it recorded so.
  if (ReadFile(night.dir, files::kScreen, Follow::kNo, &record) == 0 &&
      EndingOnScreen(record, status)) {
    return NightState::kRan;
  }
  // FinishCutNights looks for this state, and `*status` tells nothing here.
  return NightState::kCutShort;
}

base::Status RecordRunEnding(const Night& night, int status) {
  // StateOf reads this line back. From then on the night is kRan, even when its screen holds no
  // ending line.
  if (int error = WriteRecord(night.dir, files::kRan, "status=" + std::to_string(status) + "\n");
      error != 0) {
    return Failed(kExitCannotCreate,
                  "cannot record in " + night.path + " that its run ended: " + Words(error));
  }
  return Done();
}

}  // namespace nightly
