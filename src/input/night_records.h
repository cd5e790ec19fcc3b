// SPDX-License-Identifier: MIT
// The records of a night of the nightly job, as the job writes them under the board's backups
// directory and as any reader of the board's nights reads them back: the names of a night's
// files, the form of a night's name, the key=value lines of its records and the board's files
// as its paths record names them. The job and the member file tool read nights alike from here.
#pragma once

#include <string>
#include <string_view>

namespace input::night {

// The files of a night's directory.
namespace files {
constexpr char kMarker[] = "night";  // made first: the directory is the job's own night
constexpr char kMarkerHead[] = "lapsekeeper-nightly night\n";  // the marker's first line
constexpr char kPaths[] = "paths";
constexpr char kBegan[] = "began";  // the copies are on disk and the run starts
constexpr char kRan[] = "ran";      // the run's ending, recorded as soon as it is known
constexpr char kEnded[] = "ended";  // the copies from after are on disk, with the run's status
constexpr char kScreen[] = "screen.txt";  // the run's standard error
constexpr char kUndone[] = "undone";
constexpr char kMembersBefore[] = "LKUSERS.DAT.before";
constexpr char kMembersAfter[] = "LKUSERS.DAT.after";
constexpr char kSettingsBefore[] = "LKEEP.CFG.before";
constexpr char kNoticesListed[] = "notices.listed";  // the notices there before the run
constexpr char kNoticesBefore[] = "notices.before";  // copies of those the night overwrites
constexpr char kNoticesWritten[] = "notices";        // the notices the run wrote, with sums
constexpr char kWhole[] = "whole";                   // where a cut night is run again
}  // namespace files

// The name of the board's directory of nights, in the board directory.
constexpr char kBackupsName[] = "backups";

// The board's files as the program itself finds them from the board's settings, relative to
// the board directory (lapsekeeper --dry-run --paths prints the same), as a night records them.
struct Paths {
  std::string member_file;
  std::string settings_file;
  std::string output_dir;
  std::string report;
  bool operator==(const Paths&) const = default;
};

// Reads the lines key=value of a paths record; false when one of the four is missing or given
// twice, or a line is no key=value. A `board=` line of an older night is passed over.
bool ReadPaths(std::string_view bytes, Paths* paths);

// True for a name the job gives a night: YYYY-MM-DD-HHMMSS, or that and .2 to .999.
bool IsNightName(std::string_view name);

// True when night `a` was made before night `b`, both IsNightName: by the time in their names,
// then by the count after it (none, then .2, .3, ... .10 ...).
bool NightBefore(std::string_view a, std::string_view b);

// The values of a record file: "date=2026-12-24" gives "2026-12-24" for "date"; "" when the
// key has no line.
std::string RecordValue(std::string_view record, std::string_view key);

// The exit status a record (`ran`, `ended`) gives in its status= line, 0 to 255; false when it
// holds none.
bool RecordStatus(std::string_view record, int* status);

// The newest of the nights in the backups directory of the board directory `board` (a host
// path; "." for the working directory), as backups/NAME, when it began and has no record of how
// its run ended: a night cut short, or one whose job died before it took its copies from after,
// which the job's next night or its --finish finishes; until then the member file may hold half
// of that night. "" when there is none, or when the nights cannot be read.
std::string NightWaiting(const std::string& board);

}  // namespace input::night
