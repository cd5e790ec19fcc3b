// SPDX-License-Identifier: MIT
#include "input/night_records.h"

#include <vector>

#include "input/digits.h"
#include "platform/directory_reading.h"

namespace input::night {

// Parses into a local Paths and moves it out only at the end, so a refused record leaves `*paths`
// as it was.
bool ReadPaths(std::string_view bytes, Paths* paths) {
  Paths read;
  const struct {
    std::string_view key;
    std::string* value;
  } keys[] = {{"member_file", &read.member_file},
              {"settings_file", &read.settings_file},
              {"output_dir", &read.output_dir},
              {"report", &read.report}};
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    // Without a final newline `end` is npos, and substr then takes all that is left as the last
    // line.
    const std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    const size_t equals = line.find('=');
    // An empty line has no equals sign either, so a blank line refuses the whole record.
    if (equals == std::string_view::npos) return false;
    // The split is at the first equals sign, so a value may hold further ones: "report=a=b" gives
    // "a=b".
    const std::string_view key = line.substr(0, equals);
    if (key == "board") continue;
    bool known = false;
    for (const auto& k : keys) {
      if (k.key != key) continue;
      if (!k.value->empty()) return false;
      *k.value = std::string(line.substr(equals + 1));
      known = true;
    }
    if (!known) return false;
  }
  // A key with nothing after its equals sign is refused here just like a missing one.
  for (const auto& k : keys) {
    if (k.value->empty()) return false;
  }
  *paths = std::move(read);
  return true;
}

namespace {

// 2026-12-24-030001
constexpr std::string_view kNameForm = "dddd-dd-dd-dddddd";

// The count after the time of a night's name: 1 for none.
uint64_t NightCount(std::string_view name) {
  uint64_t n = 1;
  if (name.size() > kNameForm.size()) {
    // The + 1 steps over the dot: "2026-12-24-030001.10" gives 10. ReadDigits leaves `n` alone
    // when it fails, so the count then stays 1.
    input::ReadDigits(name.substr(kNameForm.size() + 1), 10, 999, &n);
  }
  return n;
}

}  // namespace

bool IsNightName(std::string_view name) {
  if (name.size() < kNameForm.size()) return false;
  for (size_t i = 0; i < kNameForm.size(); ++i) {
    const bool digit = name[i] >= '0' && name[i] <= '9';
    if (kNameForm[i] == 'd' ? !digit : name[i] != kNameForm[i]) return false;
  }
  const std::string_view count = name.substr(kNameForm.size());
  // A bare time stands for count 1, which is why a written count has to start at 2.
  if (count.empty()) return true;
  uint64_t n = 0;
  return count[0] == '.' && count.size() <= 4 && count[1] != '0' &&
         input::ReadDigits(count.substr(1), 10, 999, &n) && n >= 2;
}

bool NightBefore(std::string_view a, std::string_view b) {
  const std::string_view time_a = a.substr(0, kNameForm.size());
  const std::string_view time_b = b.substr(0, kNameForm.size());
  // The fields are zero-padded and run from year to second, so comparing them as text orders them
  // by time.
  if (time_a != time_b) return time_a < time_b;
  // Compared as numbers, since as text ".10" would sort before ".2".
  return NightCount(a) < NightCount(b);
}

std::string RecordValue(std::string_view record, std::string_view key) {
  while (!record.empty()) {
    const size_t end = record.find('\n');
    const std::string_view line = record.substr(0, end);
    record.remove_prefix(end == std::string_view::npos ? record.size() : end + 1);
    // The size test comes first so that the byte after the key exists; requiring it to be an
    // equals sign keeps "status" from matching a line "status2=1". The first matching line wins.
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=') {
      return std::string(line.substr(key.size() + 1));
    }
  }
  return "";
}

bool RecordStatus(std::string_view record, int* status) {
  uint64_t n = 0;
  // A missing key arrives as an empty text, which ReadDigits refuses, as it does 256 or a sign;
  // `*status` is then left unchanged.
  if (!input::ReadDigits(RecordValue(record, "status"), 10, 255, &n)) return false;
  *status = static_cast<int>(n);
  return true;
}

std::string NightWaiting(const std::string& board) {
  using platform::Reading;
  std::string why;
  platform::ReadDirectory top;
  platform::ReadDirectory backups;
  std::vector<platform::DirectoryEntry> names;
  if (platform::OpenHostDirectory(board, &top, &why) != Reading::kDone ||
      platform::OpenDirectoryIn(top, kBackupsName, &backups, &why) != Reading::kDone ||
      platform::ListNames(backups, &names, &why) != Reading::kDone) {
    return "";
  }
  std::string newest;
  for (const platform::DirectoryEntry& entry : names) {
    // Links are passed over even when they bear a night's name, so only real directories compete
    // for newest.
    if (!entry.directory || entry.link || !IsNightName(entry.name)) continue;
    if (newest.empty() || NightBefore(newest, entry.name)) newest = entry.name;
  }
  if (newest.empty()) return "";
  // A night's records are a few lines: none is read whole beyond that.
  constexpr uint64_t kMost = 4096;
  platform::ReadDirectory night;
  std::string bytes;
  // Only the newest night is examined: an older one without an ending is not reported. The bytes
  // of the marker are compared, while for the began record being readable is enough.
  if (platform::OpenDirectoryIn(backups, newest, &night, &why) != Reading::kDone ||
      platform::ReadFileIn(night, files::kMarker, kMost, &bytes, &why) != Reading::kDone ||
      bytes.rfind(files::kMarkerHead, 0) != 0 ||
      platform::ReadFileIn(night, files::kBegan, kMost, &bytes, &why) != Reading::kDone) {
    return "";
  }
  for (const char* ending : {files::kRan, files::kEnded}) {
    // Only a definite kMissing counts as no ending; a record that is there, or that fails to be
    // read, means no night is reported as waiting.
    if (platform::ReadFileIn(night, ending, kMost, &bytes, &why) != Reading::kMissing) return "";
  }
  return std::string(kBackupsName) + "/" + newest;
}

}  // namespace input::night
