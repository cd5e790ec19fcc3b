// SPDX-License-Identifier: MIT
#include "nightly/night_undo.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>
#include <vector>

#include "input/cp437.h"
#include "input/member_record.h"
#include "nightly/file_moves.h"
#include "nightly/notice_list.h"
#include "nightly/run_fields.h"
#include "platform/process.h"

namespace nightly {

using platform::job::Follow;
using platform::job::Handle;

namespace {

void Say(const std::string& line) { platform::WriteStandardOutput(line + "\n"); }
void Warn(const std::string& line) {
  platform::WriteStandardError("lapsekeeper-nightly: " + line + "\n");
}

base::Status CannotPutBack(const std::string& what, int error) {
  return Failed(kExitIoError, "cannot put back " + what + ": " + platform::job::ErrorWords(error));
}

// A file of the output directory that the night wrote, given back what it held before the night
// (`*was`, when it had a copy), or removed when it had none; kept when it has changed since, as
// `as_written()` tells of what it is now. `*changed` tells whether it was put back or removed.
template <typename Check>
base::Status PutBackOne(const Handle& output, const std::string& shown_dir, const std::string& name,
                        Check as_written, const std::string* was, bool dry_run, bool* changed) {
  *changed = false;
  platform::job::Identity now;
  const int error = platform::job::DescribeIn(output, name, &now);
  if (error == ENOENT) return Done();
  if (error != 0 || !now.regular || !as_written()) {
    Warn(std::string(dry_run ? "would keep " : "kept ") + shown_dir + "/" + Shown(name) +
         ": it has changed since that night's run");
    return Done();
  }
  *changed = true;
  if (dry_run) return Done();
  const int put =
      was != nullptr ? PutFile(output, name, *was, 0644) : platform::job::Remove(output, name);
  if (put != 0) return CannotPutBack(shown_dir + "/" + Shown(name), put);
  return Done();
}

}  // namespace

base::Status UndoNight(Night& night, bool dry_run) {
  std::string record;
  if (ReadFile(night.dir, files::kUndone, Follow::kNo, &record) == 0) {
    return Failed(kExitRefused, "the night of " + night.path + " was put back already, on " +
                                    RecordValue(record, "at") + "; nothing was put back");
  }
  std::string before;
  std::string after;
  if (ReadFile(night.dir, files::kMembersBefore, Follow::kNo, &before) != 0 ||
      ReadFile(night.dir, files::kMembersAfter, Follow::kNo, &after) != 0 ||
      !Exists(night.dir, files::kEnded)) {
    return Failed(kExitNoInput, night.path +
                                    " holds no copies of the member file from before and after "
                                    "a run: that night did not run; nothing was put back");
  }
  if (base::Status same = CheckNightPaths(night, "nothing was put back"); !same.ok()) return same;
  // The lists come first: a night whose lists are not the job's is not put back at all.
  std::string manifest;
  std::vector<ListedNotice> written;
  if (ReadFile(night.dir, files::kNoticesWritten, Follow::kNo, &manifest) != 0 ||
      !DecodeListing(manifest, &written)) {
    return ListRefused(night, files::kNoticesWritten, "nothing was put back");
  }
  std::string listing;
  std::vector<ListedNotice> listed;
  if (int read = ReadFile(night.dir, files::kNoticesListed, Follow::kNo, &listing);
      (read != 0 && read != ENOENT) || (read == 0 && !DecodeListing(listing, &listed))) {
    return ListRefused(night, files::kNoticesListed, "nothing was put back");
  }
  std::set<std::string> there_before;
  for (const ListedNotice& notice : listed) there_before.insert(notice.name);

  const Paths& paths = night.paths;
  Handle board;
  Handle members;
  if (base::Status locked = LockMemberFile(night, "nothing was put back", &board, &members);
      !locked.ok()) {
    return locked;
  }
  std::string current;
  if (int error = platform::job::ReadAll(members, &current); error != 0) {
    return Failed(kExitIoError, "cannot read the member file " + paths.member_file + ": " +
                                    platform::job::ErrorWords(error) + "; nothing was put back");
  }
  const FieldPlan plan = PlanUndo(before, after, current);
  const std::string would = dry_run ? "would put back " : "put back ";
  if (!dry_run) {
    if (int error = WriteFields(members, plan); error != 0) {
      return CannotPutBack("the member file " + paths.member_file, error);
    }
  }
  if (dry_run) {
    for (const FieldWrite& write : plan.writes) {
      const size_t at = static_cast<size_t>(write.record - 1) * input::kRecordSize;
      input::MemberRecord member;
      std::copy_n(current.begin() + static_cast<std::ptrdiff_t>(at), input::kRecordSize,
                  member.bytes.begin());
      Say("would put back " + WriteWords(write, input::NameForTerminal(input::Name(member))));
    }
  }
  Say(would + std::to_string(plan.writes.size()) + " field" + (plan.writes.size() == 1 ? "" : "s") +
      " of " + paths.member_file + " from " + night.path + "/" + files::kMembersBefore);
  for (const KeptField& kept : plan.kept) {
    Warn(std::string(dry_run ? "would keep " : "kept ") + KeptWords(kept) +
         ", changed since that night's run");
  }

  // The report and the notices the night wrote: back as they were, or gone when it made them.
  Handle output;
  int error = platform::job::OpenDirectory(night.board, paths.output_dir, Follow::kYes, &output);
  if (error != 0) {
    return CannotPutBack("the notices: cannot open " + paths.output_dir, error);
  }
  // The temporaries of an earlier undo that a power cut left before their renames.
  if (!dry_run) {
    if (error = ClearTemporaries(output); error != 0) {
      return CannotPutBack("the notices: cannot clear " + paths.output_dir, error);
    }
  }
  std::string report_after;
  if (ReadFile(night.dir, night.report_name + ".after", Follow::kNo, &report_after) == 0) {
    bool changed = false;
    std::string report_before;
    const bool had_copy =
        ReadFile(night.dir, night.report_name + ".before", Follow::kNo, &report_before) == 0;
    // The report as the night's copy from after has it, byte for byte.
    const auto as_written = [&] {
      std::string now;
      return ReadFile(output, night.report_name, Follow::kNo, &now) == 0 && now == report_after;
    };
    if (base::Status put = PutBackOne(output, paths.output_dir, night.report_name, as_written,
                                      had_copy ? &report_before : nullptr, dry_run, &changed);
        !put.ok()) {
      return put;
    }
    if (changed) {
      Say(Exists(night.dir, night.report_name + ".before")
              ? would + paths.report + " from " + night.path + "/" + night.report_name + ".before"
              : (dry_run ? "would remove " : "removed ") + paths.report +
                    ", which that night's run made");
    }
  }
  Handle copies;
  platform::job::OpenDirectory(night.dir, files::kNoticesBefore, Follow::kNo, &copies);
  int restored = 0;
  int removed = 0;
  for (const ListedNotice& notice : written) {
    bool changed = false;
    std::string was;
    const bool had_copy = copies.open() && ReadFile(copies, notice.name, Follow::kNo, &was) == 0;
    // A notice there before the night that has no copy: the night did not foresee that its run
    // would write it (the run's date was the day after the job's); it is a member's earlier
    // notice, never one the night made.
    if (!had_copy && there_before.count(notice.name) != 0) {
      if (Exists(output, notice.name)) {
        Warn(std::string(dry_run ? "would keep " : "kept ") + paths.output_dir + "/" +
             Shown(notice.name) +
             ": it was there before that night's run, which wrote over it without a copy");
      }
      continue;
    }
    // A notice as the night's list has it: the same file, size and times.
    const auto as_written = [&] {
      platform::job::Identity now;
      return platform::job::DescribeIn(output, notice.name, &now) == 0 && Unchanged(notice, now);
    };
    if (base::Status put = PutBackOne(output, paths.output_dir, notice.name, as_written,
                                      had_copy ? &was : nullptr, dry_run, &changed);
        !put.ok()) {
      return put;
    }
    if (changed) ++(had_copy ? restored : removed);
  }
  const auto notices = [](int count) {
    return std::to_string(count) + (count == 1 ? " notice" : " notices");
  };
  Say(would + notices(restored) + " that night's run overwrote, and " +
      (dry_run ? "would remove " : "removed ") + notices(removed) + " it made");
  if (dry_run) return Done();
  error = platform::job::SyncFileSystem(output);
  if (error == 0) error = WriteRecord(night.dir, files::kUndone, "at=" + TimeNow() + "\n");
  if (error != 0) return CannotPutBack("the notices (syncing them)", error);
  return Done();
}

}  // namespace nightly
