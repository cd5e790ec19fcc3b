// SPDX-License-Identifier: MIT
#include "nightly/night_copies.h"

#include <algorithm>
#include <cerrno>
#include <set>
#include <unordered_map>
#include <vector>

#include "input/member_file.h"
#include "input/member_record.h"
#include "input/settings.h"
#include "nightly/file_moves.h"
#include "nightly/notice_list.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "rules/calendar.h"
#include "rules/civil_date.h"
#include "rules/member_decisions.h"

namespace nightly {

using platform::job::Follow;
using platform::job::Handle;

namespace {

base::Status CannotCopy(const Night& night, const std::string& what, int error, bool before) {
  return Failed(kExitCannotCreate, "cannot copy " + what + " into " + night.path + ": " +
                                       Words(error) + (before ? "; nothing was run" : ""));
}

// The day after `date`, by the real calendar.
platform::DateReading NextDay(const platform::DateReading& date) {
  const rules::CivilDate next = rules::AddDays({date.year, date.month, date.day}, 1);
  return {static_cast<uint16_t>(next.year), static_cast<uint16_t>(next.month),
          static_cast<uint16_t>(next.day)};
}

// "2026-12-24-030001" of the clock now: the names of nights sort as they began.
std::string Stamp() {
  std::string stamp;
  for (char c : TimeNow()) {
    if (c == ' ') {
      stamp += '-';
    } else if (c != ':') {
      stamp += c;
    }
  }
  return stamp;
}

// The capital names of the notices tonight's run will write, as its decisions over `members`
// and the board's settings say on each of `dates`: the run takes its date from the clock when it
// starts, which may be past midnight.
base::Status NoticesTonight(std::string_view members,
                            const std::vector<platform::DateReading>& dates,
                            std::set<std::string>* names) {
  platform::RealDisk disk;
  platform::File config;
  if (uint16_t err = input::OpenSettingsFile(disk, &config); err != 0) {
    return Failed(kExitNoInput, "cannot read the settings " + config.name);
  }
  input::RunSettings settings;
  if (base::Status status = input::LoadSettings(config, &settings); !status.ok()) {
    return Failed(kExitNoInput, "cannot read the settings " + config.name);
  }
  const size_t records = std::min<size_t>(members.size() / input::kRecordSize, input::kMaxRecords);
  for (const platform::DateReading& date : dates) {
    const rules::Calendar calendar = rules::TakeToday(date);
    for (size_t i = 0; i < records; ++i) {
      input::MemberRecord record;
      std::copy_n(members.begin() + static_cast<std::ptrdiff_t>(i * input::kRecordSize),
                  input::kRecordSize, record.bytes.begin());
      const rules::MemberDecision decision = rules::DecideMember(record, settings, calendar);
      if (!decision.lapse && !decision.warn) continue;
      names->insert(NoticeName(static_cast<int32_t>(i + 1), true));
      names->insert(NoticeName(static_cast<int32_t>(i + 1), false));
    }
  }
  return Done();
}

}  // namespace

base::Status PrepareBackups(Handle board, const std::string& backups, Board* held) {
  // A night belongs to the board that holds its backups directory: that is how --undo and
  // --finish find the board, and no other board's job ever finds its nights.
  if (backups.empty() || backups == "." || backups == ".." ||
      backups.find('/') != std::string::npos) {
    return Failed(kExitCannotCreate, "the directory for the copies, " + backups +
                                         ", must be a directory in the board directory, named "
                                         "without a /; nothing was run");
  }
  int error = platform::job::MakeDirectory(board, backups);
  Handle dir;
  if (error == 0 || error == EEXIST) {
    error = platform::job::OpenDirectory(board, backups, Follow::kNo, &dir);
  }
  if (error == ELOOP || error == ENOTDIR) {
    return Failed(kExitCannotCreate, "the directory for the copies, " + backups +
                                         ", is not a directory of the board's but a link or "
                                         "a file; nothing was run");
  }
  if (error == 0) error = platform::job::CheckWritable(dir);
  if (error != 0) {
    // A night run as root by an older job leaves the copies root's, and every night after fails
    // here: the line says whose they are and the one command that gives them back.
    return Failed(kExitCannotCreate, BackupsWords("use", backups, error) +
                                         OwnerWords(board, board, backups, backups, error, true) +
                                         "; nothing was run");
  }
  held->dir = std::move(board);
  held->backups = std::move(dir);
  held->backups_name = backups;
  return Done();
}

base::Status BeginNight(const Board& board, const Paths& now, std::string* night) {
  const Handle& dir = board.backups;
  const std::string& backups = board.backups_name;
  const std::string stamp = Stamp();
  std::string name = stamp;
  int error = platform::job::MakeDirectory(dir, name);
  for (int count = 2; error == EEXIST && count < 1000; ++count) {
    name = stamp + "." + std::to_string(count);
    error = platform::job::MakeDirectory(dir, name);
  }
  Handle made;
  if (error == 0) error = platform::job::OpenDirectory(dir, name, Follow::kNo, &made);
  if (error == 0) {
    error = MakeFile(made, files::kMarker,
                     std::string(files::kMarkerHead) + "started=" + TimeNow() + "\n");
  }
  // The board's files as its settings name them now: the night is worked on only while the
  // board names the same.
  if (error == 0) error = MakeFile(made, files::kPaths, PathsText(now));
  // The marker, the paths, the night's directory and its entry in the backups directory, at once.
  if (error == 0) error = platform::job::SyncFileSystem(made);
  if (error != 0) {
    return Failed(kExitCannotCreate, "cannot make the directory " + backups + "/" + name +
                                         " for the copies: " + Words(error) + "; nothing was run");
  }
  *night = name;
  return Done();
}

base::Status CopyBefore(Night& night, const std::string& max_lapses) {
  if (base::Status same = CheckNightPaths(night, "nothing was run"); !same.ok()) return same;
  const Paths& paths = night.paths;
  // The run takes its date from its own clock: it may start on the day after the job's.
  const platform::DateReading today = platform::ReadDate();
  const platform::DateReading tomorrow = NextDay(today);
  // The member file, read whole under the locks that keep a run and the member file tool out:
  // the board directory's and the file's own. They go before the run, which takes them itself.
  std::string members;
  {
    Handle board;
    if (base::Status locked = LockBoard(night, "nothing was run", &board); !locked.ok())
      return locked;
    Handle file;
    int error = platform::job::OpenFile(night.board, paths.member_file, Follow::kYes, true, &file);
    if (error != 0) {
      // Opened to write, as a run opens it, for the lock a run takes: readable is not enough.
      return Failed(kExitCannotCreate, "cannot open the member file " + paths.member_file +
                                           " to lock it as a run does: " + Words(error) +
                                           OwnerWords(night.board, night.board, paths.member_file,
                                                      paths.member_file, error) +
                                           "; nothing was run");
    }
    int64_t holder = 0;
    if (platform::job::LockExclusive(file, &holder) != 0) {
      return Failed(kExitTryLater,
                    "the member file " + paths.member_file + " is in use by another program" +
                        (holder != 0 ? " (process " + std::to_string(holder) + ")" : "") +
                        "; nothing was run, try again later");
    }
    error = platform::job::ReadAll(file, &members);
    if (error == 0) error = MakeFile(night.dir, files::kMembersBefore, members);
    if (error != 0) return CannotCopy(night, "the member file " + paths.member_file, error, true);
  }
  std::string bytes;
  int error = ReadFile(night.board, paths.settings_file, Follow::kYes, &bytes);
  if (error == 0) error = MakeFile(night.dir, files::kSettingsBefore, bytes);
  if (error != 0) return CannotCopy(night, "the settings " + paths.settings_file, error, true);
  error = ReadFile(night.board, paths.report, Follow::kNo, &bytes);
  if (error == 0) {
    error = MakeFile(night.dir, night.report_name + ".before", bytes);
    if (error != 0) return CannotCopy(night, "the run report " + paths.report, error, true);
  } else if (error != ENOENT) {
    return CannotCopy(night, "the run report " + paths.report, error, true);
  }

  // The notices there now, and a copy of each that tonight's run will write over.
  Handle output;
  std::vector<ListedNotice> listed;
  error = platform::job::OpenDirectory(night.board, paths.output_dir, Follow::kYes, &output);
  if (error == 0) error = ListNotices(output, night.report_name, &listed);
  if (error != 0 && error != ENOENT) {
    return CannotCopy(night, "the list of the notices in " + paths.output_dir, error, true);
  }
  std::set<std::string> tonight;
  if (!listed.empty()) {
    if (base::Status decided = NoticesTonight(members, {today, tomorrow}, &tonight);
        !decided.ok()) {
      return decided;
    }
  }
  Handle copies;
  for (const ListedNotice& notice : listed) {
    if (tonight.count(Capitals(notice.name)) == 0) continue;
    if (!copies.open()) {
      error = platform::job::MakeDirectory(night.dir, files::kNoticesBefore);
      if (error == 0) {
        error =
            platform::job::OpenDirectory(night.dir, files::kNoticesBefore, Follow::kNo, &copies);
      }
      if (error != 0) return CannotCopy(night, "the notices of " + paths.output_dir, error, true);
    }
    error = ReadFile(output, notice.name, Follow::kNo, &bytes);
    if (error == 0) error = MakeFile(copies, notice.name, bytes);
    if (error != 0) {
      return CannotCopy(night, "the notice " + paths.output_dir + "/" + notice.name, error, true);
    }
  }
  error = MakeFile(night.dir, files::kNoticesListed, EncodeListing(listed));
  if (error != 0) return CannotCopy(night, "the list of the notices", error, true);
  // One sync for every copy and directory entry made, the job's screen and paths among them.
  error = platform::job::SyncFileSystem(night.dir);
  if (error == 0) {
    error = WriteRecord(night.dir, files::kBegan,
                        "date=" + DateWords(today) + "\ndate_after=" + DateWords(tomorrow) +
                            "\nmax_lapses=" + max_lapses + "\n");
  }
  if (error != 0) return CannotCopy(night, "the copies (syncing them)", error, true);
  return Done();
}

base::Status CopyAfter(Night& night, int status) {
  if (base::Status same = CheckNightPaths(night, "its copies from after were not taken");
      !same.ok()) {
    return same;
  }
  const Paths& paths = night.paths;
  std::string bytes;
  int error = ReadFile(night.board, paths.member_file, Follow::kYes, &bytes);
  if (error == 0) error = ReplaceFile(night.dir, files::kMembersAfter, bytes, 0600);
  if (error != 0) {
    return CannotCopy(night, "the member file " + paths.member_file + " after the run", error,
                      false);
  }
  error = ReadFile(night.board, paths.report, Follow::kNo, &bytes);
  if (error == 0) error = ReplaceFile(night.dir, night.report_name + ".after", bytes, 0600);
  if (error != 0 && error != ENOENT) {
    return CannotCopy(night, "the run report " + paths.report + " after the run", error, false);
  }

  // The notices the run wrote: those not there before, and those changed since.
  std::string listing;
  std::vector<ListedNotice> before;
  if (int read = ReadFile(night.dir, files::kNoticesListed, Follow::kNo, &listing);
      read != 0 && read != ENOENT) {
    return CannotCopy(night, "the list of the notices from before", read, false);
  } else if (read == 0 && !DecodeListing(listing, &before)) {
    return ListRefused(night, files::kNoticesListed, "its copies from after were not taken");
  }
  std::unordered_map<std::string, const ListedNotice*> was;
  for (const ListedNotice& notice : before) was.emplace(notice.name, &notice);
  Handle output;
  std::vector<ListedNotice> now;
  error = platform::job::OpenDirectory(night.board, paths.output_dir, Follow::kYes, &output);
  if (error == 0) error = ListNotices(output, night.report_name, &now);
  if (error != 0 && error != ENOENT) {
    return CannotCopy(night, "the list of the notices the run wrote", error, false);
  }
  std::vector<ListedNotice> written;
  for (ListedNotice& notice : now) {
    const auto found = was.find(notice.name);
    if (found != was.end() && Unchanged(*found->second, notice.identity)) continue;
    written.push_back(std::move(notice));
  }
  error = ReplaceFile(night.dir, files::kNoticesWritten, EncodeListing(written), 0600);
  if (error == 0) error = platform::job::SyncFileSystem(night.dir);
  if (error == 0)
    error = WriteRecord(night.dir, files::kEnded, "status=" + std::to_string(status) + "\n");
  if (error != 0) return CannotCopy(night, "the copies after the run (syncing them)", error, false);
  return Done();
}

}  // namespace nightly
