// SPDX-License-Identifier: MIT
#include "lkusers/change_member.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "input/cp437.h"
#include "input/digits.h"
#include "input/member_file.h"
#include "input/member_record.h"
#include "lkusers/board_nights.h"
#include "lkusers/end_date.h"
#include "lkusers/exit_status.h"
#include "lkusers/lapsed_level.h"
#include "lkusers/member_history.h"
#include "lkusers/member_listing.h"
#include "lkusers/member_match.h"
#include "lkusers/member_target.h"
#include "lkusers/messages.h"
#include "lkusers/record_reader.h"
#include "lkusers/root_warning.h"
#include "lkusers/shown_text.h"
#include "lkusers/whole_number.h"
#include "platform/board_lock.h"
#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/process.h"
#include "rules/calendar.h"

namespace lkusers {
namespace {

// The record number the digits `text` give, or 0 (no record) for one beyond the records of any
// file a change takes.
uint64_t RecordNumber(std::string_view text) {
  uint64_t number = 0;
  return input::ReadDigits(text, 10, input::kMaxRecords, &number) ? number : 0;
}

// The records `member` names, read under the lock; `*records` is the count of whole records.
uint16_t FindMember(platform::File& file, std::string_view member, const std::string& folded_name,
                    std::vector<Found>* found, uint64_t* records) {
  const bool by_number = AllDigits(member);
  const uint64_t wanted = by_number ? RecordNumber(member) : 0;
  RecordReader reader(file);
  Found candidate;
  for (;;) {
    bool got = false;
    if (uint16_t err = NextRecord(reader, &candidate.record, &got); err != 0) return err;
    if (!got) break;
    candidate.number = reader.records;
    const bool match = by_number ? candidate.number == wanted
                                 : FoldName(input::Name(candidate.record)) == folded_name;
    if (match) found->push_back(candidate);
  }
  *records = reader.records;
  return 0;
}

}  // namespace

std::string MemberLabel(const Found& found) {
  return "record " + std::to_string(found.number) + " (" +
         Quoted(input::NameForTerminal(input::Name(found.record))) + ")";
}

namespace {

// Returns 0 or the DOS error of the write.
uint16_t ShowBeforeAndAfter(const ListedMember& before, const ListedMember& after) {
  TableWidths widths;
  Widen(&widths, before);
  Widen(&widths, after);
  return platform::WriteStandardOutput("        " + TableHeading(widths) + "before  " +
                                       TableLine(before, widths) + "after   " +
                                       TableLine(after, widths));
}

// Says that a run or another change holds the member file (`holder` its process, 0 when the
// system does not tell) and returns the status to end with.
int InUse(const std::string& shown_file, int64_t holder) {
  Complain(shown_file + ": in use by a run or another member file change" +
           (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string()) +
           "; nothing was written; try again when it has ended");
  return kExitInUse;
}

// Takes the run's own locks on the open member file (OpenLocked). Returns kExitSuccess or the
// status to end with.
int TakeLock(platform::File& file, std::string_view file_name, const std::string& shown_file,
             bool dry_run, platform::BoardLock* board) {
  int64_t holder = 0;
  const platform::Lock kind = dry_run ? platform::Lock::kShared : platform::Lock::kExclusive;
  uint16_t err = platform::LockWhole(file, kind, &holder);
  if (err == 0) {
    err = platform::LockDirectoryOf(file_name, kind, &holder, board);
    if (err != 0 && !board->held_elsewhere) {
      return FileError(shown_file, "cannot lock its directory", err);
    }
  }
  if (err == 0) return kExitSuccess;
  if (err != platform::kAccessDenied) return FileError(shown_file, "cannot lock", err);
  return InUse(shown_file, holder);
}

}  // namespace

int OpenLocked(platform::Disk& disk, std::string_view file_name, const std::string& shown_file,
               bool dry_run, platform::File* file, platform::BoardLock* board) {
  const platform::Access access = dry_run ? platform::Access::kRead : platform::Access::kReadWrite;
  if (uint16_t err = platform::OpenRegular(disk, file_name, access, file); err != 0) {
    // On Windows a run's sharing mode refuses the open before the lock can be asked for.
    if (err == platform::kAccessDenied && file->in_use_elsewhere) return InUse(shown_file, 0);
    return FileError(shown_file, "cannot open", err);
  }
  return TakeLock(*file, file_name, shown_file, dry_run, board);
}

int FoldMember(std::string_view member, std::string* folded_name) {
  folded_name->clear();
  if (AllDigits(member)) return kExitSuccess;
  std::string bad;
  std::optional<std::string> folded = FoldTerminalName(member, &bad);
  if (!folded) {
    Complain("the member's name " + Quoted(member) + " holds " + Quoted(bad) +
             ", which no member file name can hold (not UTF-8, or not in code page 437)");
    return kExitFailure;
  }
  *folded_name = *folded;
  return kExitSuccess;
}

int OpenTheMember(std::string_view file_name, const std::string& shown_file,
                  std::string_view member, const std::string& folded_name, bool dry_run,
                  OpenMember* opened) {
  if (int status =
          OpenLocked(opened->disk, file_name, shown_file, dry_run, &opened->file, &opened->board);
      status != kExitSuccess) {
    return status;
  }
  opened->calendar = rules::TakeToday(platform::ReadDate());
  return FindTarget(opened->file, shown_file, member, folded_name, opened->calendar,
                    &opened->target);
}

int FindTarget(platform::File& file, const std::string& shown_file, std::string_view member,
               const std::string& folded_name, const rules::Calendar& calendar, Found* target) {
  std::vector<Found> found;
  uint64_t records = 0;
  if (uint16_t err = FindMember(file, member, folded_name, &found, &records); err != 0) {
    return FileError(shown_file, "cannot read", err);
  }
  if (records > static_cast<uint64_t>(input::kMaxRecords)) {
    Complain(shown_file + ": " + std::to_string(records) +
             " records, more than the 32,767 a run takes; lkusers changes only a file that a run "
             "can take");
    return kExitFailure;
  }
  if (found.empty()) {
    Complain(shown_file + ": no member " +
             (AllDigits(member) ? "with the record number " + std::string(member) +
                                      " (the file holds " + std::to_string(records) + ")"
                                : "named " + Quoted(member)));
    return kExitFailure;
  }
  if (found.size() > 1) {
    std::vector<ListedMember> listed;
    for (const Found& one : found) listed.push_back(ListMember(one.record, one.number, calendar));
    Complain(shown_file + ": " + std::to_string(found.size()) + " members are named " +
             Quoted(member) + "; give the record number of the one to change:");
    platform::WriteStandardError(FormatTable(listed));
    return kExitFailure;
  }
  *target = found[0];
  return kExitSuccess;
}

namespace {

// `*after` is the target's record with `change` made. Returns kExitSuccess or the status to end
// with.
int MakeChange(const Found& target, const MemberChange& change, const std::string& shown_file,
               input::MemberRecord* after) {
  *after = target.record;
  if (change.level) input::SetSecurityLevel(*after, *change.level);
  if (change.end) input::SetExpiry(*after, *change.end);
  if (change.renew_days) {
    std::string why;
    std::optional<uint32_t> renewed = RenewedEndDate(
        input::Expiry(target.record), *change.renew_days, platform::ReadDate(), &why);
    if (!renewed) {
      Complain(shown_file + ": " + MemberLabel(target) + " " + why +
               "; give the end date with --set " + std::to_string(target.number) +
               " --end YYYY-MM-DD");
      return kExitFailure;
    }
    input::SetExpiry(*after, *renewed);
  }
  if (change.clear_block) input::ClearLapseBlock(*after);
  return kExitSuccess;
}

// A renewal without a level of a member at the level a run lapses members to: the level the
// member held before the lapse is given back to `*after` when the board's nights show it, and the
// line that says so is returned; otherwise the line saying that the member stays at the lapsed
// level, as the member who paid would keep the guest access of a lapsed one. Empty when the
// member is at another level.
std::string LevelForRenewal(std::string_view file_name, const std::string& shown_file,
                            const Found& target, const MemberChange& change,
                            input::MemberRecord* after) {
  if (!change.renew_days || change.level) return "";
  int16_t lapsed = 0;
  std::string why;
  switch (ReadLapsedLevel(file_name, &lapsed, &why)) {
    case LapsedLevel::kNoSettings:
      return "";
    case LapsedLevel::kUnreadable:
      return why + "; whether the member stays at the lapsed level is not known";
    case LapsedLevel::kKnown:
      break;
  }
  if (input::SecurityLevel(*after) != lapsed) return "";
  const BoardNights nights = ReadBoardNights(file_name, target.number);
  if (!nights.trouble.empty()) Complain(nights.trouble);
  if (std::optional<LevelBeforeLapse> held = FindLevelBeforeLapse(nights, lapsed)) {
    input::SetSecurityLevel(*after, held->level);
    return shown_file + ": " + MemberLabel(target) + ": level " + std::to_string(lapsed) + " -> " +
           std::to_string(held->level) + ", held before the lapse of " + held->date;
  }
  const std::string renew_with_level = "--renew " + std::to_string(target.number) + " " +
                                       std::to_string(*change.renew_days) + " --level N";
  return shown_file + ": " + MemberLabel(target) + " stays at the lapsed level " +
         std::to_string(lapsed) + ", with a lapsed member's access; to give it a member's " +
         "level, renew with --level: " + renew_with_level;
}

// Writes the fields of `after` that differ from the target's record with one write, of the span
// from the first changed field to the last: a kill then leaves the record either as it was or
// whole, never a new level with the old end date. Returns the exit status.
int WriteChange(platform::File& file, const std::string& shown_file, const Found& target,
                const input::MemberRecord& after) {
  struct Field {
    size_t offset;
    size_t size;
  };
  constexpr Field kFields[] = {
      {input::MemberRecord::kSecurityLevelOffset, 2},
      {input::MemberRecord::kLapseBlockOffset, input::MemberRecord::kLapseBlockSize},
      {input::MemberRecord::kExpiryOffset, 4},
  };
  const auto changed = [&](const Field& field) {
    const auto begin = static_cast<std::ptrdiff_t>(field.offset);
    const auto end = static_cast<std::ptrdiff_t>(field.offset + field.size);
    return !std::equal(target.record.bytes.begin() + begin, target.record.bytes.begin() + end,
                       after.bytes.begin() + begin);
  };
  size_t from = input::kRecordSize;
  size_t to = 0;
  for (const Field& field : kFields) {
    if (!changed(field)) continue;
    from = std::min(from, field.offset);
    to = std::max(to, field.offset + field.size);
  }
  if (from < to) {
    // The bytes between the changed fields are read again just before the write: the table
    // shown meanwhile may have waited on a pager or a stopped terminal, and the board, which
    // takes no lock, may have written them since.
    input::MemberRecord span = target.record;
    const auto at = static_cast<uint32_t>((target.number - 1) * input::kRecordSize + from);
    const auto size = static_cast<uint32_t>(to - from);
    uint16_t err = platform::Seek(file, at);
    if (err == 0) err = platform::ReadBytes(file, span.bytes.data() + from, size);
    if (err != 0) return FileError(shown_file, "cannot read " + MemberLabel(target), err);
    for (const Field& field : kFields) {
      if (!changed(field)) continue;
      const auto begin = static_cast<std::ptrdiff_t>(field.offset);
      std::copy(after.bytes.begin() + begin,
                after.bytes.begin() + begin + static_cast<std::ptrdiff_t>(field.size),
                span.bytes.begin() + begin);
    }
    err = platform::Seek(file, at);
    if (err == 0) err = platform::WriteBytes(file, span.bytes.data() + from, size);
    if (err != 0) {
      return FileError(shown_file, "cannot write the change of " + MemberLabel(target), err);
    }
  }
  if (uint16_t err = platform::Close(file); err != 0) {
    return FileError(shown_file, "cannot close after the change", err);
  }
  if (from >= to) {
    Complain(shown_file + ": " + MemberLabel(target) + " holds these already; nothing was written");
  }
  return kExitSuccess;
}

}  // namespace

int ChangeMember(std::string_view file_name, std::string_view member, const MemberChange& change,
                 bool dry_run) {
  const std::string shown_file = Shown(file_name);
  std::string folded_name;
  if (int status = FoldMember(member, &folded_name); status != kExitSuccess) return status;
  OpenMember opened;
  if (int status = OpenTheMember(file_name, shown_file, member, folded_name, dry_run, &opened);
      status != kExitSuccess) {
    return status;
  }
  platform::File& file = opened.file;
  const rules::Calendar& calendar = opened.calendar;
  const Found& target = opened.target;
  input::MemberRecord after;
  if (int status = MakeChange(target, change, shown_file, &after); status != kExitSuccess) {
    return status;
  }
  const std::string level_line = LevelForRenewal(file_name, shown_file, target, change, &after);
  // A change that cannot be shown is not made: the operator would not know what was written.
  if (uint16_t err = ShowBeforeAndAfter(ListMember(target.record, target.number, calendar),
                                        ListMember(after, target.number, calendar));
      err != 0) {
    FileError("standard output", "cannot write", err);
    Complain(shown_file + ": nothing was written");
    return kExitFailure;
  }
  if (!level_line.empty()) Complain(level_line);
  if (dry_run) {
    Complain(shown_file + ": a dry run; nothing was written");
    return kExitSuccess;
  }
  WarnRootChanging(file_name);
  return WriteChange(file, shown_file, target, after);
}

}  // namespace lkusers
