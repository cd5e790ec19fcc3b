// SPDX-License-Identifier: MIT
#include "nightly/night.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "input/digits.h"
#include "platform/access_refusal.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/user_switch.h"
#include "run/board_paths.h"
#include "run/exit_status.h"
#include "run/input_stop.h"

namespace nightly {

using platform::job::Follow;
using platform::job::Handle;

// Opens a night's directory together with its board, checks that the job made it, and supplies the
// file steps and message words used around that. OpenNight and OpenNightByHand both go through
// TakeNight, which fills the Night and enters the board directory, and then set the paths of
// today; CheckNightPaths needs both, as it compares them with the recorded ones. The working
// directory is shared state: OpenNightByHand looks up the board's paths only after TakeNight has
// changed it. ReplaceFile swaps in whole files, and WriteRecord adds durability of the name.
base::Status BoardPathsNow(Paths* paths, std::string* program_lines) {
  run::BoardPaths found;
  const base::Status status = run::FindBoardPaths(&found);
  if (!status.ok()) {
    std::string lines;
    if (status.ending == base::Ending::kInputMissing) {
      const auto stop = run::StopLines(status.file);
      lines = stop[0] + "\n" + stop[1] + "\n";
    }
    lines += run::ReadingPassLog(status, true);
    // The failure's text speaks of "the lines above", so whoever passes `program_lines` has to
    // show them before that text. They are appended, and what the string held before stays.
    if (program_lines != nullptr) {
      *program_lines += lines;
    } else {
      platform::WriteStandardError(lines);
    }
    const int exit_status = run::ExitStatus(status);
    return Failed(exit_status,
                  "the board's files cannot be found from its settings as a run finds them: a "
                  "run would end with status " +
                      std::to_string(exit_status) + " (the lines above say why); nothing was run");
  }
  *paths = {found.member_file, found.settings_file, found.output_dir, found.report};
  return Done();
}

std::string PathsText(const Paths& paths) {
  return run::BoardPathsText(
      {paths.member_file, paths.settings_file, paths.output_dir, paths.report});
}

// The part after the last slash: "out/report.html" gives "report.html", a name without a slash
// comes back whole, and one that ends in a slash gives an empty string.
std::string LastPart(std::string_view name) {
  const size_t slash = name.rfind('/');
  return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

namespace {

// The night open in `dir` on `board`, checked to be one of the job's own.
base::Status TakeNight(Handle board, Handle dir, const std::string& path, Night* night) {
  // Both handles move into `night` before any check, so after a failure it is partly filled and
  // the caller's handles are gone.
  night->path = path;
  night->board = std::move(board);
  night->dir = std::move(dir);
  std::string marker;
  if (int error = ReadFile(night->dir, files::kMarker, Follow::kNo, &marker);
      error != 0 || marker.rfind(files::kMarkerHead, 0) != 0) {
    // The marker has to begin with kMarkerHead; what follows the head is not looked at. The
    // system's words are added only when the read itself failed, not when the head is wrong.
    return Failed(kExitNoInput, path + " is not a night's copies of lapsekeeper-nightly (no " +
                                    files::kMarker + " file of the job's" +
                                    (error != 0 ? ": " + Words(error) : "") + ")");
  }
  std::string recorded;
  // A list that is missing or cannot be parsed is no failure yet: it only leaves `has_recorded`
  // false, and CheckNightPaths refuses on that.
  night->has_recorded = ReadFile(night->dir, files::kPaths, Follow::kNo, &recorded) == 0 &&
                        ReadPaths(recorded, &night->recorded);
  // The paths are relative to the board directory: the rest of the night works from there.
  if (int error = platform::job::Enter(night->board); error != 0) {
    return Failed(kExitNoInput,
                  "cannot enter the board directory of " + path + ": " + Words(error));
  }
  return Done();
}

// The line of a night's directory that cannot be opened, naming it as given.
base::Status NoNight(const std::string& path, int error) {
  // ENOTDIR means that something in the path is not a directory, so it is told in the same way as
  // a missing one.
  if (error == ENOENT || error == ENOTDIR) {
    return Failed(kExitNoInput, "no such directory: " + path + " (" + Words(error) + ")");
  }
  return Failed(kExitNoInput, "cannot open the night's directory " + path + ": " + Words(error));
}

void SetPaths(const Paths& now, Night* night) {
  night->paths = now;
  night->report_name = LastPart(now.report);
}

}  // namespace

base::Status OpenNight(const Board& board, const Paths& now, const std::string& name,
                       Night* night) {
  const std::string path = board.backups_name + "/" + name;
  Handle dir;
  if (int error = platform::job::OpenDirectory(board.backups, name, Follow::kNo, &dir);
      error != 0) {
    return NoNight(path, error);
  }
  Handle held;
  // A second handle on the same directory: TakeNight takes its handle by move and the night keeps
  // it, while `board` stays the caller's.
  if (int error = platform::job::OpenDirectory(board.dir, ".", Follow::kYes, &held); error != 0) {
    return Failed(kExitNoInput, "cannot open the board directory of " + path + ": " + Words(error));
  }
  if (base::Status taken = TakeNight(std::move(held), std::move(dir), path, night); !taken.ok()) {
    return taken;
  }
  SetPaths(now, night);
  return Done();
}

base::Status OpenNightByHand(const Handle& here, const std::string& path, Night* night) {
  Handle dir;
  if (int error = platform::job::OpenDirectory(here, path, Follow::kNo, &dir); error != 0) {
    return NoNight(path, error);
  }
  // The board is the directory that holds the night's backups directory, wherever it was made.
  Handle board;
  // The climb starts from the opened directory and not from the text of `path`: for
  // /srv/board/backups/2024-03-05 the first step gives backups and the second gives board.
  if (int error = platform::job::OpenDirectory(dir, "../..", Follow::kYes, &board); error != 0) {
    return Failed(kExitNoInput, "cannot open the board directory of " + path + ": " + Words(error));
  }
  if (base::Status taken = TakeNight(std::move(board), std::move(dir), path, night); !taken.ok()) {
    return taken;
  }
  Paths now;
  // This has to come after TakeNight: the lookup is given no directory, and the paths are relative
  // to the board that TakeNight has just entered.
  if (base::Status found = BoardPathsNow(&now); !found.ok()) return found;
  SetPaths(now, night);
  return Done();
}

// Refuses unless the four recorded paths equal those of the settings now, so that copies are not
// matched with files they were not taken from. `doing` is the caller's wording of the consequence
// and goes into either refusal.
base::Status CheckNightPaths(const Night& night, const std::string& doing) {
  if (!night.has_recorded) {
    return Failed(kExitRefused, night.path + "/" + files::kPaths +
                                    " is not the list of the board's files the job writes; " +
                                    doing + " (remove the night if it is not wanted)");
  }
  const Paths& was = night.recorded;
  const Paths& now = night.paths;
  std::string differs;
  // The comparison is of plain text, so "out" and "./out" count as different. All differences are
  // gathered before refusing: a report moved from a.html to b.html adds "the report a.html, now
  // b.html", after a comma if another came first.
  const auto compare = [&](const char* what, const std::string& a, const std::string& b) {
    if (a == b) return;
    differs += std::string(differs.empty() ? "" : ", ") + what + " " + a + ", now " + b;
  };
  compare("the member file", was.member_file, now.member_file);
  compare("the settings", was.settings_file, now.settings_file);
  compare("the output directory", was.output_dir, now.output_dir);
  compare("the report", was.report, now.report);
  if (differs.empty()) return Done();
  return Failed(kExitRefused,
                "the night of " + night.path + " names other files than the board's settings do (" +
                    differs + "); " + doing +
                    ": put the settings back as they were that night, or remove the night if "
                    "it is no longer wanted");
}

// Only builds the refusal; the caller has already judged the list.
base::Status ListRefused(const Night& night, const std::string& file, const std::string& doing) {
  return Failed(kExitRefused,
                night.path + "/" + file +
                    " is not a list of notices that the job wrote (a name in it is not a "
                    "notice's name in the output directory, or its bytes are damaged): it is "
                    "refused whole; " +
                    doing);
}

// False stands for any failed lookup, not for a missing name alone.
bool Exists(const Handle& dir, const std::string& name) {
  platform::job::Identity identity;
  return platform::job::DescribeIn(dir, name, &identity) == 0;
}

// Gives 0 or the error of the step that failed; `bytes` is untouched when the open fails.
int ReadFile(const Handle& dir, const std::string& name, Follow follow, std::string* bytes) {
  Handle file;
  if (int error = platform::job::OpenFile(dir, name, follow, false, &file); error != 0) {
    return error;
  }
  return platform::job::ReadAll(file, bytes);
}

// Writes straight under the final name, without a temporary or a sync, and a failure after the
// creation leaves the file behind. The result of Close is returned because a write error may show
// up only there.
int MakeFile(const Handle& dir, const std::string& name, std::string_view bytes) {
  Handle file;
  if (int error = platform::job::CreateFile(dir, name, &file); error != 0) return error;
  if (int error = platform::job::Append(file, bytes); error != 0) return error;
  return file.Close();
}

// Writes the new bytes to a temporary in the same directory and renames it over `name`, so a
// reader finds either the old file or the complete new one. The directory is not synced here;
// WriteRecord does that where the new name must survive a crash.
int ReplaceFile(const Handle& dir, const std::string& name, std::string_view bytes, uint32_t mode) {
  // The temporary's name cannot have been planted ahead: it is made exclusively, and another
  // is tried when a name is taken.
  std::string temporary;
  Handle file;
  // Starting from EEXIST lets the loop run its first turn; any other result, success included,
  // ends it. The suffixes run from 0 to 99, the range that IsTemporaryName accepts, so the two
  // must change together.
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    temporary = name + ".lknightly-" + std::to_string(attempt);
    error = platform::job::CreateFile(dir, temporary, &file);
  }
  if (error != 0) return error;
  // The mode is set before the first byte, so the contents are never in a file with the mode it
  // was created with.
  error = platform::job::SetMode(file, mode);
  if (error == 0) error = platform::job::Append(file, bytes);
  // The bytes are synced before the rename; otherwise a crash could leave `name` on a file whose
  // contents never reached the disk.
  if (error == 0) error = platform::job::Sync(file);
  if (error == 0) error = file.Close();
  if (error == 0) error = platform::job::Rename(dir, temporary, name);
  // The result of this removal is dropped, so the caller gets the error that stopped the work.
  if (error != 0) platform::job::Remove(dir, temporary);
  return error;
}

// Recognises what ReplaceFile may leave behind when it is cut short. "report.html.lknightly-7"
// matches; ".lknightly-7" does not, as no name stands before the mark, nor does "a.lknightly-100",
// whose count has three digits.
bool IsTemporaryName(std::string_view name) {
  constexpr std::string_view kMark = ".lknightly-";
  const size_t mark = name.rfind(kMark);
  if (mark == std::string_view::npos || mark == 0) return false;
  const std::string_view count = name.substr(mark + kMark.size());
  uint64_t n = 0;
  return count.size() <= 2 && input::ReadDigits(count, 10, 99, &n);
}

// When the directory cannot be synced, the name is removed altogether; an earlier record is then
// gone too, since the rename has already replaced it.
int WriteRecord(const Handle& dir, const std::string& name, std::string_view text) {
  if (int error = ReplaceFile(dir, name, text, 0600); error != 0) return error;
  // A record that cannot be made durable is not left to be counted on: the step failed.
  const int error = platform::job::Sync(dir);
  if (error != 0) platform::job::Remove(dir, name);
  return error;
}

// Removes depth first, as a directory must be empty before it can go. The first real error stops
// it, leaving what has not been reached yet.
int RemoveTree(const Handle& at, const std::string& name) {
  Handle dir;
  if (int error = platform::job::OpenDirectory(at, name, Follow::kNo, &dir); error != 0) {
    return error;
  }
  std::vector<platform::job::Entry> entries;
  if (int error = platform::job::ListDirectory(dir, &entries); error != 0) return error;
  for (const platform::job::Entry& entry : entries) {
    const int error =
        entry.directory ? RemoveTree(dir, entry.name) : platform::job::Remove(dir, entry.name);
    // An entry that vanished after the listing is already what is wanted, so ENOENT does not stop
    // the work.
    if (error != 0 && error != ENOENT) return error;
  }
  return platform::job::RemoveDirectory(at, name);
}

std::string DateNow() { return DateWords(platform::ReadDate()); }

// The zero padding makes the order of the text the order of the dates: 5 March 2024 gives
// 2024-03-05.
std::string DateWords(const platform::DateReading& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", date.year, date.month, date.day);
  return text;
}

std::string TimeNow() {
  const platform::TimeReading time = platform::ReadTime();
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", time.hours, time.minutes, time.seconds);
  return DateNow() + " " + text;
}

std::string Words(int error) { return platform::job::ErrorWords(error); }

// Explains a refused access and what to do about it. Any other error gives an empty string, so the
// result can be appended to a message without a test. `whole_tree` makes the advice cover what a
// directory holds.
std::string OwnerWords(const Handle& board, const Handle& at, const std::string& name,
                       const std::string& shown, int error, bool whole_tree) {
  if (error != EACCES && error != EPERM) return "";
  // What a link leads to, as the job's open followed it, where the job may read it; else the name
  // itself.
  platform::job::Identity it;
  platform::job::Identity home;
  Handle readable;
  const bool described = (platform::job::OpenFile(at, name, Follow::kYes, false, &readable) == 0 &&
                          platform::job::Describe(readable, &it) == 0) ||
                         platform::job::DescribeIn(at, name, &it) == 0;
  if (!described || platform::job::Describe(board, &home) != 0) return "";
  const std::string where = platform::WorkingDirectory();
  // A relative name is made absolute, so the advice works from any directory: "out" seen from
  // /srv/board becomes /srv/board/out. At the root the directory is left out, or the path would
  // begin with two slashes.
  const std::string path = platform::ShellWord(
      shown.empty() || shown[0] == '/' ? shown : (where == "/" ? "" : where) + "/" + shown);
  const uint32_t user = platform::job::UserId();
  std::string words = " (it belongs to user " + platform::user::UserName(it.owner) + " and group " +
                      platform::user::GroupName(it.group) + ", mode " +
                      platform::ModeLetters(it.mode) + ", and the job runs as " +
                      platform::user::UserName(user) + "; ";
  // The order matters: an owner can change the mode alone, so chmod comes first. When the job is
  // the board's user but the file is another's, its ownership has to change; in any other case the
  // job itself runs as the wrong user.
  if (it.owner == user) {
    words += std::string("give its owner the use of it: chmod ") + (whole_tree ? "-R " : "") +
             (it.directory ? "u+rwx " : "u+rw ") + path;
  } else if (user == home.owner) {
    words += std::string("give it") + (whole_tree ? " and what it holds" : "") +
             " to the board's user: chown " + (whole_tree ? "-R " : "") +
             platform::user::UserName(home.owner) + ":" + platform::user::GroupName(home.group) +
             " " + path;
  } else {
    words += "run the job as the board's user, " + platform::user::UserName(home.owner) +
             ", who owns the board directory";
  }
  return words + ")";
}

// `what` is a verb that fits after "cannot", such as "open".
std::string BackupsWords(const std::string& what, const std::string& backups, int error) {
  return "cannot " + what + " the directory for the copies, " + backups + ": " + Words(error);
}

}  // namespace nightly
