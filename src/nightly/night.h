// SPDX-License-Identifier: MIT
// A night's directory of the nightly job, under the board's backups directory: the files that make
// it one of the job's own, the records of how far its run came, the board's files as the program
// named them, and the file work every step of the job shares (copies, put-backs, records), each
// made within a directory held open and never through a link at the name it makes.
#pragma once

#include <string>
#include <string_view>

#include "base/status.h"
#include "input/night_records.h"
#include "platform/clock.h"
#include "platform/job_files.h"

namespace nightly {

// How a step of the job ended is a base::Status: ok, or Ending::kJobFailed with the job's exit
// status in `error` and the line that says why in `cause`. These make the two.
inline base::Status Done() { return base::Ok(); }
inline base::Status Failed(int status, std::string line) {
  return base::Status::JobFailed(status, std::move(line));
}

// Exit statuses (sysexits).
constexpr int kExitUsage = 64;
constexpr int kExitRefused = 65;
constexpr int kExitNoInput = 66;
constexpr int kExitCannotCreate = 73;
constexpr int kExitIoError = 74;
constexpr int kExitTryLater = 75;

// The files of a night's directory, its paths record and its key=value records are the board's
// records of a night, read by the member file tool as well: input/night_records.h is their one
// description.
namespace files = input::night::files;
using input::night::IsNightName;
using input::night::ReadPaths;
using input::night::RecordValue;

// The board's files as the program itself finds them from the board's settings, relative to
// the board directory. They are never taken from a night's files: a night records them, and is
// worked on only while the board names the same.
using Paths = input::night::Paths;

// The board's paths now, found as a run finds them, in the working directory (the board's).
// Fails with the program's own status and line when a run could not find them either.
// The program's lines that say why go to standard error, or with `program_lines` there.
base::Status BoardPathsNow(Paths* paths, std::string* program_lines = nullptr);

// The lines key=value of a paths file (ReadPaths reads them back).
std::string PathsText(const Paths& paths);

// The last part of a host name: "SUBSLOG.CLR" of "news/SUBSLOG.CLR".
std::string LastPart(std::string_view name);

// A board as the job holds it from start to end: the board directory and its directory of the
// nights, each opened once, by handle, the latter never through a link. Every night of the job's
// is looked up in `backups` by its one name, never by a path.
struct Board {
  platform::job::Handle dir;
  platform::job::Handle backups;
  std::string backups_name;  // "backups", as the lines name it
};

struct Night {
  std::string path;  // as given, for the lines
  platform::job::Handle board;
  platform::job::Handle dir;
  Paths paths;     // the board's, now
  Paths recorded;  // as the night recorded them at its beginning
  bool has_recorded = false;
  std::string report_name;  // the report's name in the output directory
};

// Opens the night `name` in the board's backups directory, one of the job's own, on the board
// whose paths are `now`, and enters the board directory. Fails with 66, naming the night as
// backups/NAME, when there is no such directory or it is no night of the job's.
base::Status OpenNight(const Board& board, const Paths& now, const std::string& name, Night* night);

// Opens the night `path` given by hand, relative to `here` (the working directory): its board is
// the directory that holds its backups directory, whose paths are found as BoardPathsNow finds
// them.
base::Status OpenNightByHand(const platform::job::Handle& here, const std::string& path,
                             Night* night);

// Refuses with 65 a night whose recorded paths are not the board's now (its settings changed
// since, or the night's files were changed), with `doing` in the line ("nothing was put back").
base::Status CheckNightPaths(const Night& night, const std::string& doing);

// Refuses with 65 the list `file` of `night`, one the job did not write: a name in it is no
// notice's in the output directory, or its bytes are damaged. `doing` ends the line.
base::Status ListRefused(const Night& night, const std::string& file, const std::string& doing);

bool Exists(const platform::job::Handle& dir, const std::string& name);

// The whole file `name` in `dir`; errno on failure.
int ReadFile(const platform::job::Handle& dir, const std::string& name,
             platform::job::Follow follow, std::string* bytes);

// Makes `name` in `dir` new with `bytes`; errno on failure. It is not synced: a step that makes
// many syncs their file system once (platform::job::SyncFileSystem) before it counts on them.
int MakeFile(const platform::job::Handle& dir, const std::string& name, std::string_view bytes);

// Gives `name` in `dir` the bytes `bytes` in one step, whatever it held: written to a temporary
// made exclusively beside it, with `mode`, synced and renamed over it. A link at the name is
// replaced, never written through. Errno on failure.
int ReplaceFile(const platform::job::Handle& dir, const std::string& name, std::string_view bytes,
                uint32_t mode);

// True for the name of a temporary ReplaceFile makes beside `name` ("1.CLR.lknightly-0"): one a
// power cut left behind, before its rename, is the job's own to remove.
bool IsTemporaryName(std::string_view name);

// Writes a record of the night (`began`, `ran`, `ended`, `undone`) and syncs it and the
// directory; removes it again when the directory cannot be synced.
int WriteRecord(const platform::job::Handle& dir, const std::string& name, std::string_view text);

// Removes the directory `name` of `at` and what it holds, never following a link. Errno on
// failure.
int RemoveTree(const platform::job::Handle& at, const std::string& name);

// "2026-12-24" and "2026-12-24 03:00:01" of the clock now; "2026-12-24" of a date.
std::string DateNow();
std::string TimeNow();
std::string DateWords(const platform::DateReading& date);

// The system's words for `error` ("Permission denied").
std::string Words(int error);

// Why the job's user may not use `name` in `at`, and what mends it, for a line that gave EACCES
// or EPERM: " (it belongs to user root and group root, mode rw-r--r--, and the job runs as bbs;
// give it to the board's user: chown bbs:bbs /srv/bbs/lkusers.dat)". The board's user is the
// owner of `board`; `shown` is the name from the board directory; with `whole_tree` the chown
// takes what a directory holds too. "" for any other error, or a name that cannot be asked of.
std::string OwnerWords(const platform::job::Handle& board, const platform::job::Handle& at,
                       const std::string& name, const std::string& shown, int error,
                       bool whole_tree = false);

// "cannot open the directory for the copies, backups: why": `what` is the action.
std::string BackupsWords(const std::string& what, const std::string& backups, int error);

}  // namespace nightly
