// SPDX-License-Identifier: MIT
// A night's directory of the nightly job, under the board's backups directory: the files that make
// it one of the job's own, the records of how far its run came, the board's files as the program
// named them, and the file work every step of the job shares (copies, put-backs, records), each
// made within a directory held open and never through a link at the name it makes.
#pragma once

#include <string>
#include <string_view>

#include "platform/job_files.h"

namespace nightly {

// How a step of the job ended: 0 and no words, or its exit status and the line that says why.
struct Outcome {
  int status = 0;
  std::string words;
  bool ok() const { return status == 0; }
};

Outcome Done();
Outcome Failed(int status, std::string words);

// Exit statuses (sysexits).
constexpr int kExitUsage = 64;
constexpr int kExitRefused = 65;
constexpr int kExitNoInput = 66;
constexpr int kExitCannotCreate = 73;
constexpr int kExitIoError = 74;
constexpr int kExitTryLater = 75;

// The files of a night's directory.
namespace files {
constexpr char kMarker[] = "night";  // made first: the directory is the job's own night
constexpr char kPaths[] = "paths";
constexpr char kBegan[] = "began";  // the copies are on disk and the run starts
constexpr char kEnded[] = "ended";  // the run ended, with its status
constexpr char kUndone[] = "undone";
constexpr char kMembersBefore[] = "LKUSERS.DAT.before";
constexpr char kMembersAfter[] = "LKUSERS.DAT.after";
constexpr char kSettingsBefore[] = "LKEEP.CFG.before";
constexpr char kNoticesListed[] = "notices.listed";  // the notices there before the run
constexpr char kNoticesBefore[] = "notices.before";  // copies of those the night overwrites
constexpr char kNoticesWritten[] = "notices";        // the notices the run wrote, with sums
constexpr char kWhole[] = "whole";                   // where a cut night is run again
}  // namespace files

// The board's files as `lapsekeeper --dry-run --paths` names them, relative to the board
// directory, and the board directory itself.
struct Paths {
  std::string member_file;
  std::string settings_file;
  std::string output_dir;
  std::string report;
  std::string board;
};

// The lines key=value of a paths file; false when one of the files is missing.
bool ReadPaths(std::string_view bytes, Paths* paths);

// The last part of a host name: "SUBSLOG.CLR" of "news/SUBSLOG.CLR".
std::string LastPart(std::string_view name);

struct Night {
  std::string path;  // as given, for the lines
  platform::job::Handle board;
  platform::job::Handle dir;
  Paths paths;
  std::string report_name;  // the report's name in the output directory
};

// Opens the night `path`, one of the job's own, and enters its board directory. Fails with 66
// when there is no such directory or it is no night of the job's.
Outcome OpenNight(const std::string& path, Night* night);

// The values of a record file: "date=2026-12-24" gives "2026-12-24" for "date".
std::string RecordValue(std::string_view record, std::string_view key);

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

// Writes a record of the night (`began`, `ended`, `undone`) and syncs it and the directory.
int WriteRecord(const platform::job::Handle& dir, const std::string& name, std::string_view text);

// Removes the directory `name` of `at` and what it holds, never following a link. Errno on
// failure.
int RemoveTree(const platform::job::Handle& at, const std::string& name);

// "2026-12-24" and "2026-12-24 03:00:01" of the clock now.
std::string DateNow();
std::string TimeNow();

}  // namespace nightly
