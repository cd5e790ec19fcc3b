// SPDX-License-Identifier: MIT
#include "lkusers/board_nights.h"

#include <algorithm>

#include "input/member_file.h"
#include "input/member_record.h"
#include "input/night_records.h"
#include "platform/board_dir.h"
#include "platform/directory_reading.h"
#include "platform/process.h"

namespace lkusers {
namespace {

namespace files = input::night::files;
using platform::Reading;

// Bounds on what is read of a night: a member file a run takes, and a small record.
constexpr uint64_t kMostCopy = static_cast<uint64_t>(input::kMaxRecords + 1) * input::kRecordSize;
// The marker, the paths, the endings and the other small records of a night share this limit of
// 65,536 bytes.
constexpr uint64_t kMostRecord = 64 * 1024;

// The words for a file of the night that could not be read.
std::string Unreadable(const std::string& file, Reading reading, const std::string& why) {
  // A missing file needs no further reason, so why is left out here; a reading that is neither
  // missing nor refused falls through to the last line.
  if (reading == Reading::kMissing) return "not a whole night of the job's (no " + file + ")";
  if (reading == Reading::kRefused) return file + " is not a file of the job's (" + why + ")";
  return "cannot read " + file + ": " + why;
}

// Record `number` (from 1) of a copy of the member file; nullopt when the copy is shorter.
std::optional<input::MemberRecord> RecordOfCopy(std::string_view copy, uint64_t number) {
  // Zero is tested first because number - 1 would wrap round in unsigned arithmetic. In a copy of
  // 3 records, number 3 starts at 2 * kRecordSize and number 4 gives nullopt.
  if (number == 0 || copy.size() / input::kRecordSize < number) return std::nullopt;
  input::MemberRecord record;
  const std::string_view bytes = copy.substr((number - 1) * input::kRecordSize, input::kRecordSize);
  // The bytes are copied out because the view points into a string that is local to ReadCopy.
  std::copy(bytes.begin(), bytes.end(), record.bytes.begin());
  return record;
}

// Record `number` of a copy of the member file, which must be whole records; "" or why it cannot
// be taken.
std::string ReadCopy(const platform::ReadDirectory& dir, const std::string& file, uint64_t number,
                     std::optional<input::MemberRecord>* record) {
  std::string why;
  std::string copy;
  const Reading reading = platform::ReadFileIn(dir, file, kMostCopy, &copy, &why);
  if (reading != Reading::kDone) return Unreadable(file, reading, why);
  // An empty copy passes this test, as 0 is a whole number of records, and then gives nullopt for
  // every number.
  if (copy.size() % input::kRecordSize != 0) {
    return file + " is not a whole number of " + std::to_string(input::kRecordSize) +
           "-byte records";
  }
  *record = RecordOfCopy(copy, number);
  // A copy too short to hold the record is no error: the night is still taken, with nullopt on
  // that side.
  return "";
}

// The night `name` of `backups`, made on the member file `member_name` of the board; "" when it
// is taken, or why it is passed over.
std::string TakeNight(const platform::ReadDirectory& backups, const platform::DirectoryEntry& entry,
                      const std::string& member_name, uint64_t number, BoardNight* night) {
  // The checks run in order and the first that fails gives the reason. A link is refused before
  // anything is opened through it. The night is filled in only towards the end and may be half
  // filled when a reason is returned, so the caller must then drop it.
  if (entry.link) return "a link, not a night's directory of the job's";
  platform::ReadDirectory dir;
  std::string why;
  if (Reading reading = platform::OpenDirectoryIn(backups, entry.name, &dir, &why);
      reading != Reading::kDone) {
    return reading == Reading::kRefused ? "not a night's directory of the job's (" + why + ")"
                                        : "cannot open: " + why;
  }
  std::string record;
  // Searching with rfind from position 0 tests whether the record starts with the marker's head; a
  // head further on does not count.
  if (Reading reading = platform::ReadFileIn(dir, files::kMarker, kMostRecord, &record, &why);
      reading != Reading::kDone || record.rfind(files::kMarkerHead, 0) != 0) {
    return std::string("not a night of the job's (no ") + files::kMarker + " file of the job's)";
  }
  input::night::Paths paths;
  // ReadPaths runs only when the file was read, so it does not parse what the marker left in
  // record.
  if (platform::ReadFileIn(dir, files::kPaths, kMostRecord, &record, &why) != Reading::kDone ||
      !input::night::ReadPaths(record, &paths)) {
    return std::string("its ") + files::kPaths + " record is not the list of the board's files " +
           "the job writes";
  }
  // A record number means the same member only within one member file, so a night made on another
  // file is passed over.
  if (!platform::SameName(paths.member_file, member_name)) {
    return "made on the member file " + paths.member_file + ", not " + member_name;
  }
  // The run's ending: `ended` once the copies from after are on disk, `ran` as soon as it exited.
  int status = -1;
  // The flag tells a run without any ending file from one whose ending cannot be parsed, since
  // status is -1 in both cases.
  bool ended = false;
  // The first of the two files that can be read decides, even when its status cannot be parsed;
  // the second is then not consulted.
  for (const char* file : {files::kEnded, files::kRan}) {
    if (platform::ReadFileIn(dir, file, kMostRecord, &record, &why) == Reading::kDone) {
      ended = true;
      if (!input::night::RecordStatus(record, &status)) status = -1;
      break;
    }
  }
  if (!ended) {
    return std::string("its run never ended (no ") + files::kRan + " or " + files::kEnded + ")";
  }
  // Only status 0 lets the night through. A status of 3 is reported as "its run ended with status
  // 3", while a negative one is reported as an ending not recorded properly.
  if (status != 0) {
    return status < 0 ? std::string("its run's ending is not recorded as the job records it")
                      : "its run ended with status " + std::to_string(status);
  }
  if (std::string copy = ReadCopy(dir, files::kMembersBefore, number, &night->before);
      !copy.empty()) {
    return copy;
  }
  // When this copy fails, night->before is already set, though the night is not taken.
  if (std::string copy = ReadCopy(dir, files::kMembersAfter, number, &night->after);
      !copy.empty()) {
    return copy;
  }
  night->name = entry.name;
  // The first ten characters of the name serve as the date until the record of the beginning gives
  // one; if that file cannot be read or has no date, they stand.
  night->date = entry.name.substr(0, 10);
  if (platform::ReadFileIn(dir, files::kBegan, kMostRecord, &record, &why) == Reading::kDone) {
    if (std::string date = input::night::RecordValue(record, "date"); !date.empty()) {
      night->date = date;
    }
  }
  // An undone night is still taken and only marked. The file being readable is enough for the
  // mark, whatever it holds.
  if (platform::ReadFileIn(dir, files::kUndone, kMostRecord, &record, &why) == Reading::kDone) {
    night->undone = true;
    night->undone_at = input::night::RecordValue(record, "at");
  }
  return "";
}

}  // namespace

// Opens the board's directory, then the backups within it, and passes each night's name through
// TakeNight. Each such name ends up in either nights or passed_over, both in the order of
// NightBefore. A failure to open or list the directories goes into trouble, and the lists then
// stay empty.
BoardNights ReadBoardNights(std::string_view member_file, uint64_t number) {
  BoardNights board;
  std::string host;
  // When the name cannot be turned into a host path it is used as given, so a failure shows up in
  // the opening below.
  if (platform::HostPath(member_file, false, &host) != 0) host = std::string(member_file);
  // The board directory is the one that holds the member file, whose name the nights record
  // relative to it.
  const size_t slash = host.find_last_of("/\\");
  // The separator stays on the directory, so names can be appended directly: "board/USERS" splits
  // into "board/" and "USERS". A bare "USERS" gives ".", which is left out of the path shown in
  // messages.
  const std::string board_dir = slash == std::string::npos ? "." : host.substr(0, slash + 1);
  const std::string member_name = slash == std::string::npos ? host : host.substr(slash + 1);
  board.backups = (slash == std::string::npos ? "" : board_dir) + input::night::kBackupsName;

  platform::ReadDirectory dir;
  platform::ReadDirectory backups;
  std::string why;
  Reading reading = platform::OpenHostDirectory(board_dir, &dir, &why);
  if (reading == Reading::kDone) {
    reading = platform::OpenDirectoryIn(dir, input::night::kBackupsName, &backups, &why);
  }
  // A missing board directory or a missing backups directory simply means no nights, so trouble
  // stays empty.
  if (reading == Reading::kMissing) return board;
  std::vector<platform::DirectoryEntry> names;
  if (reading == Reading::kDone) reading = platform::ListNames(backups, &names, &why);
  if (reading != Reading::kDone) {
    board.trouble =
        board.backups + ": cannot read the board's nights: " +
        (reading == Reading::kRefused ? "not a directory of the job's (" + why + ")" : why);
    return board;
  }
  // Other names in the directory are dropped without a word; passed_over holds only entries named
  // like a night.
  std::erase_if(names, [](const platform::DirectoryEntry& entry) {
    return !input::night::IsNightName(entry.name);
  });
  // Both result lists take their order from this sort, so it must come before the loop.
  std::sort(names.begin(), names.end(),
            [](const auto& a, const auto& b) { return input::night::NightBefore(a.name, b.name); });
  for (const platform::DirectoryEntry& entry : names) {
    BoardNight night;
    if (std::string passed = TakeNight(backups, entry, member_name, number, &night);
        !passed.empty()) {
      board.passed_over.push_back({entry.name, passed});
    } else {
      board.nights.push_back(std::move(night));
    }
  }
  return board;
}

void WarnNightWaiting(std::string_view member_file) {
  std::string host;
  if (platform::HostPath(member_file, false, &host) != 0) host = std::string(member_file);
  const size_t slash = host.find_last_of("/\\");
  const std::string board_dir = slash == std::string::npos ? "." : host.substr(0, slash + 1);
  const std::string night = input::night::NightWaiting(board_dir);
  // An empty name means that no night is waiting, and nothing is printed.
  if (night.empty()) return;
  // The directory is put in front as the member file's path gives it, since the same text is shown
  // as the argument of the suggested command.
  const std::string shown = (slash == std::string::npos ? "" : board_dir) + night;
  platform::WriteStandardError("lkusers: warning: the nightly job's night " + shown +
                               " did not end: until the next lapsekeeper-nightly finishes it (or "
                               "lapsekeeper-nightly --finish " +
                               shown + "), the member file may hold half of that night\n");
}

}  // namespace lkusers
