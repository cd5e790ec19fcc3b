// SPDX-License-Identifier: MIT
#include "nightly/night_list.h"

#include <algorithm>
#include <cstdio>

#include "input/digits.h"
#include "nightly/night_state.h"

namespace nightly {

using platform::job::Follow;
using platform::job::Handle;

namespace {

// The bytes of every file below `dir`, never through a link.
uint64_t BytesBelow(const Handle& dir) {
  std::vector<platform::job::Entry> entries;
  // A directory that cannot be listed adds 0 and the sum goes on, so the total can be lower than
  // what is on disk, with no error told.
  if (platform::job::ListDirectory(dir, &entries) != 0) return 0;
  uint64_t bytes = 0;
  for (const platform::job::Entry& entry : entries) {
    // A link adds neither its own size nor its target's: the target may lie outside the night, or
    // lead back above it.
    if (entry.link) continue;
    if (entry.directory) {
      Handle inner;
      if (platform::job::OpenDirectory(dir, entry.name, Follow::kNo, &inner) == 0) {
        bytes += BytesBelow(inner);
      }
      continue;
    }
    platform::job::Identity identity;
    if (platform::job::DescribeIn(dir, entry.name, &identity) == 0) bytes += identity.size;
  }
  return bytes;
}

// The number after `label` in `line` ("9 records" for " records"), read back to its start.
std::optional<int64_t> CountBefore(std::string_view line, std::string_view label) {
  // The first match counts. The label " record" fits both "1 record" and "9 records".
  const size_t at = line.find(label);
  if (at == std::string_view::npos) return std::nullopt;
  size_t start = at;
  // Walks back over digits and grouping commas. In "9 records, 2 granted" the walk from " granted"
  // takes "2" and stops at the space, so the comma after "records" is not reached.
  while (start > 0 &&
         ((line[start - 1] >= '0' && line[start - 1] <= '9') || line[start - 1] == ','))
    --start;
  std::string digits;
  // Grouping commas go before the number is read: "1,234" becomes "1234".
  for (char c : line.substr(start, at - start)) {
    if (c != ',') digits += c;
  }
  uint64_t n = 0;
  if (!input::ReadDigits(digits, 10, 1000000, &n)) return std::nullopt;
  return static_cast<int64_t>(n);
}

// The counts of the run's completed line on its screen: "... completed: 9 records, 2 granted,
// 3 lapsed, 1 warned, 0 s".
void ReadTotals(std::string_view screen, NightSummary* night) {
  constexpr std::string_view kCompleted = " completed: ";
  // Searched from the end, so the last completed line on the screen gives the counts.
  const size_t at = screen.rfind(kCompleted);
  if (at == std::string_view::npos ||
      screen.substr(0, at).rfind("lapsekeeper: ") == std::string_view::npos) {
    // Without such a line the four counts stay empty, which the table shows as "-" and the JSON as
    // null.
    return;
  }
  std::string_view line = screen.substr(at + kCompleted.size());
  // With no newline left, find gives npos and the whole rest is taken, so a last line without its
  // line end is still read.
  line = line.substr(0, line.find('\n'));
  // Each count is looked up by its own label, so one that is missing stays empty without shifting
  // the others.
  night->records = CountBefore(line, " record");
  night->granted = CountBefore(line, " granted");
  night->lapsed = CountBefore(line, " lapsed");
  night->warned = CountBefore(line, " warned");
}

// Builds one row from the night's own records. It has no way to fail: what cannot be read leaves
// its field at the default, so one damaged night does not end the list.
NightSummary Summarize(const Board& board, const std::string& name) {
  NightSummary night;
  night.name = name;
  night.date = name.substr(0, 10);
  Night opened;
  // Empty paths will do here, as everything below is read through the night's own directory.
  if (!OpenNight(board, Paths(), name, &opened).ok()) {
    night.ending = "not a night";
    return night;
  }
  std::string record;
  if (ReadFile(opened.dir, files::kBegan, Follow::kNo, &record) == 0) {
    // The date recorded when the run began replaces the one cut from the directory's name, which
    // stays when the record has none.
    if (const std::string date = RecordValue(record, "date"); !date.empty()) night.date = date;
  }
  int status = 0;
  const NightState state = StateOf(opened, &status);
  std::string ended;
  // StateOf hands back only a state and a status, so `ended` is read again here for its `finished`
  // value, which tells a finished night from one that ended by itself.
  const bool finished = ReadFile(opened.dir, files::kEnded, Follow::kNo, &ended) == 0 &&
                        !RecordValue(ended, "finished").empty();
  switch (state) {
    case NightState::kNotBegun:
      night.ending = "not begun";
      break;
    case NightState::kCutShort:
      night.ending = "cut";
      break;
    case NightState::kRan:
    case NightState::kEnded:
      night.status = status;
      // `finished` is tested before the status, so a finished night shows as such whatever its
      // run's exit status; the status itself still goes to the JSON.
      night.ending = finished                 ? "finished"
                     : status == 0            ? "completed"
                     : status == kExitRefused ? "refused"
                                              : "failed";
      break;
  }
  std::string screen;
  if (ReadFile(opened.dir, files::kScreen, Follow::kNo, &screen) == 0) ReadTotals(screen, &night);
  if (ReadFile(opened.dir, files::kUndone, Follow::kNo, &record) == 0) {
    night.undone = RecordValue(record, "at");
    // The record alone means undone. Without its time the field must not stay empty, since an
    // empty one is printed as not undone.
    if (night.undone.empty()) night.undone = "yes";
  }
  // Counts the whole directory, so the records and the screen text are in the total beside the
  // copies.
  night.copy_bytes = BytesBelow(opened.dir);
  return night;
}

std::string Number(const std::optional<int64_t>& n) { return n ? std::to_string(*n) : "-"; }
std::string JsonNumber(const std::optional<int64_t>& n) { return n ? std::to_string(*n) : "null"; }

// 41 KiB, 13 MiB: what the copies take, as ls -h rounds it up.
std::string Size(uint64_t bytes) {
  const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  size_t unit = 0;
  uint64_t value = bytes;
  uint64_t scale = 1;
  // Each round divides the full byte count by the next scale, rounding up: 1536 bytes give 2 KiB.
  // 1048575 bytes give 1024 KiB, which goes round once more and becomes 1 MiB. TiB is the last
  // unit, so its number may pass 1023.
  while (value >= 1024 && unit + 1 < std::size(units)) {
    scale *= 1024;
    value = (bytes + scale - 1) / scale;
    ++unit;
  }
  return std::to_string(value) + " " + units[unit];
}

// A text wider than its column is kept whole: the rest of that row moves right, but nothing is cut
// off.
std::string Padded(std::string text, size_t width, bool right) {
  if (text.size() >= width) return text;
  const std::string pad(width - text.size(), ' ');
  return right ? pad + text : text + pad;
}

}  // namespace

base::Status ListNights(const Board& board, std::vector<NightSummary>* nights) {
  std::vector<platform::job::Entry> entries;
  if (int error = platform::job::ListDirectory(board.backups, &entries); error != 0) {
    return Failed(kExitIoError, BackupsWords("list", board.backups_name, error));
  }
  std::vector<std::string> names;
  for (const platform::job::Entry& entry : entries) {
    // Chosen by name only; a directory with a night's name that does not open as a night still
    // gets a row, "not a night".
    if (entry.directory && !entry.link && IsNightName(entry.name)) names.push_back(entry.name);
  }
  // The names are the nights' times: newest first.
  std::sort(names.begin(), names.end(), std::greater<>());
  // Cleared only after the listing succeeded, so on an error the caller's vector is as it was.
  nights->clear();
  for (const std::string& name : names) nights->push_back(Summarize(board, name));
  return Done();
}

std::string NightsTable(const std::vector<NightSummary>& nights) {
  // One layout for the header and the rows: name, date and ending left, the numbers right.
  const auto row = [](const std::string& name, const std::string& date, const std::string& ending,
                      const std::string& records, const std::string& granted,
                      const std::string& lapsed, const std::string& warned,
                      const std::string& copies, const std::string& undone) {
    std::string line = Padded(name, 21, false) + " " + Padded(date, 10, false) + "  " +
                       Padded(ending, 9, false) + Padded(records, 9, true) +
                       Padded(granted, 9, true) + Padded(lapsed, 8, true) +
                       Padded(warned, 8, true) + Padded(copies, 10, true);
    // The last column is added unpadded and only when set, so other rows do not end in blanks.
    if (!undone.empty()) line += "  " + undone;
    return line + "\n";
  };
  std::string out =
      row("night", "date", "ending", "records", "granted", "lapsed", "warned", "copies", "undone");
  for (const NightSummary& n : nights) {
    out += row(n.name, n.date, n.ending, Number(n.records), Number(n.granted), Number(n.lapsed),
               Number(n.warned), Size(n.copy_bytes), n.undone);
  }
  return out;
}

std::string NightsJson(const std::vector<NightSummary>& nights) {
  std::string out = "[";
  // The separator goes before each object, a comma from the second one on, so none is left after
  // the last.
  for (size_t i = 0; i < nights.size(); ++i) {
    const NightSummary& n = nights[i];
    // The names and dates are the job's own forms, digits and dashes: nothing to escape.
    out += std::string(i == 0 ? "\n" : ",\n") + "  {\"night\": \"" + n.name + "\", \"date\": \"" +
           n.date + "\", \"ending\": \"" + n.ending +
           "\", \"status\": " + (n.status ? std::to_string(*n.status) : "null") +
           ", \"records\": " + JsonNumber(n.records) + ", \"granted\": " + JsonNumber(n.granted) +
           ", \"lapsed\": " + JsonNumber(n.lapsed) + ", \"warned\": " + JsonNumber(n.warned) +
           ", \"undone\": " + (n.undone.empty() ? "null" : "\"" + n.undone + "\"") +
           ", \"copy_bytes\": " + std::to_string(n.copy_bytes) + "}";
  }
  // With no nights the result is "[]" and a line end, still a valid array.
  return out + (nights.empty() ? "]\n" : "\n]\n");
}

}  // namespace nightly
