// SPDX-License-Identifier: MIT
#include "lkusers/add_member.h"

#include <vector>

#include "input/cp437.h"
#include "input/member_file.h"
#include "input/member_record.h"
#include "lkusers/exit_status.h"
#include "lkusers/member_import.h"
#include "lkusers/member_match.h"
#include "lkusers/member_target.h"
#include "lkusers/messages.h"
#include "lkusers/name_holders.h"
#include "lkusers/root_warning.h"
#include "lkusers/shown_text.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/process.h"
#include "rules/calendar.h"

namespace lkusers {
namespace {

// Adds one member record to the end of a member file, or with a dry run only shows what it would
// add. AddMember lays the record out before it opens the file, so a member that cannot be made
// into a record is refused with the file untouched. It then measures the file, scans it for
// holders of the same name and hands the measured length to Append, which compares it again just
// before writing. Because number and length come from the same unchanged file, the number reported
// matches the place written.
constexpr char kNothingAdded[] = "nothing was added";

// "record 49: Spacey Sam, level 20, end 2027-02-04".
std::string RecordText(uint64_t number, const input::MemberRecord& record) {
  // An expiry of 0 stands for no end date and is shown as "none", so DateText is given real dates
  // alone.
  const uint32_t end = input::Expiry(record);
  return "record " + std::to_string(number) + ": " +
         Shown(input::NameForTerminal(input::Name(record))) + ", level " +
         std::to_string(input::SecurityLevel(record)) + ", end " +
         (end == 0 ? std::string("none") : rules::DateText(end));
}

// Refuses a file whose length is not a whole number of records: a record appended after a
// part-record would start within it, and every record after would be read shifted.
int RefusePartRecord(const std::string& shown_file, uint64_t length) {
  // The caller has found this remainder to be other than 0. The division further down drops it,
  // which gives the count of whole records that a cut would keep.
  const uint64_t part = length % input::kRecordSize;
  Complain(shown_file + ": " + std::to_string(length) + " bytes, which is not a whole number of " +
           std::to_string(input::kRecordSize) + "-byte records: the last " + std::to_string(part) +
           " are a part-record, as a cut during a write may leave; " + kNothingAdded +
           ", since a record after it would be read shifted. Put back the night's copy of the "
           "file, or cut it to its whole records (" +
           std::to_string(length / input::kRecordSize) + "), then add");
  return kExitFailure;
}

// Appends `record` at `length`, the end of the file, and syncs it. Returns the exit status.
int Append(platform::RealDisk& disk, platform::File& file, const std::string& shown_file,
           uint64_t length, uint64_t number, const input::MemberRecord& record) {
  // The board, which takes no lock, may have added a member meanwhile: the record would then go
  // after one that was not checked, or within it.
  uint64_t now = 0;
  if (uint16_t err = platform::Length(file, &now); err != 0) {
    return FileError(shown_file, "cannot read its length", err);
  }
  // A shorter file is refused as well as a longer one, since length would no longer be its end.
  // The status is kExitInUse and not kExitFailure because a second try can succeed.
  if (now != length) {
    Complain(shown_file + ": changed while it was read (" + std::to_string(length) +
             " bytes, now " + std::to_string(now) + "); " + kNothingAdded + "; try again");
    return kExitInUse;
  }
  const std::string doing = "cannot add record " + std::to_string(number);
  // AddMember has turned away a file with kMaxRecords records or more, which bounds the length
  // narrowed to 32 bits here.
  uint16_t err = platform::Seek(file, static_cast<uint32_t>(length));
  if (err == 0) err = platform::WriteBytes(file, record.bytes.data(), input::kRecordSize);
  platform::ClosingFailure failed;
  // Each step runs only while err is still 0, so a failed seek writes nothing and err keeps the
  // first failure.
  if (err == 0) err = platform::Sync(disk, &failed);
  // The file is closed even after a failed write, but the error of the close counts only when
  // nothing failed before it. A failed close alone still makes the add a failure.
  const uint16_t close_err = platform::Close(file);
  if (err == 0) err = close_err;
  if (err != 0) {
    FileError(shown_file, doing, err);
    Complain(shown_file +
             ": the file may end in a part of the record now; lkusers lists what it "
             "holds");
    return kExitFailure;
  }
  return kExitSuccess;
}

}  // namespace

int AddMember(std::string_view file_name, const NewMember& member, bool dry_run) {
  const std::string shown_file = Shown(file_name);
  std::vector<std::string> notes;
  input::MemberRecord record;
  bool spellable = false;
  if (std::string error =
          MakeMemberRecord({member.name, member.level, member.end}, platform::ReadDate(),
                           member.transliterate, &notes, &record, &spellable);
      !error.empty()) {
    // The notes are told only for a record that could be made; a refusal returns here without
    // them.
    return RefuseName(error + "; " + kNothingAdded, spellable);
  }
  TellNotes(notes);

  platform::RealDisk disk;
  platform::File file;
  platform::BoardLock board;
  // The board object lives until this function returns, so it outlasts the write, the sync and the
  // close in Append.
  if (int status = OpenLocked(disk, file_name, shown_file, dry_run, &file, &board);
      status != kExitSuccess) {
    return status;
  }
  uint64_t length = 0;
  if (uint16_t err = platform::Length(file, &length); err != 0) {
    return FileError(shown_file, "cannot read its length", err);
  }
  // This must come before the number is worked out: only in a file of whole records does the end
  // of the file coincide with the start of the next record.
  if (length % input::kRecordSize != 0) return RefusePartRecord(shown_file, length);
  // The name is taken back from the finished record and not from member.name, so the search
  // compares the bytes that would be stored, after any transliteration.
  const std::string cp437(input::Name(record));
  FileScan scan;
  if (uint16_t err = FindNameHolders(file, FoldName(cp437), &scan); err != 0) {
    return FileError(shown_file, "cannot read", err);
  }
  // A full file is refused too, since the new record would be one too many: with 32,766 records
  // the add goes on as record 32,767, with 32,767 it stops here.
  if (scan.records >= static_cast<uint64_t>(input::kMaxRecords)) {
    Complain(shown_file + ": " + std::to_string(scan.records) +
             " records, as many as a run takes (32,767); " + kNothingAdded);
    return kExitFailure;
  }
  if (!scan.holders.empty()) return RefuseHeldName(shown_file, cp437, scan.holders, kNothingAdded);
  const uint64_t number = scan.records + 1;
  // A dry run has passed the same checks of length, count and name as a real add, and leaves
  // before the warning and the write.
  if (dry_run) {
    platform::WriteStandardOutput("would add " + RecordText(number, record) + "\n");
    Complain(shown_file + ": a dry run; nothing was written");
    return kExitSuccess;
  }
  WarnRootChanging(file_name);
  if (int status = Append(disk, file, shown_file, length, number, record); status != kExitSuccess) {
    return status;
  }
  // The record is already on disk here, so a failure to print gives a failing status although the
  // member was added. The message says so, because a second try would be refused for the name now
  // held.
  if (uint16_t err = platform::WriteStandardOutput("added " + RecordText(number, record) + "\n");
      err != 0) {
    return FileError("standard output",
                     "cannot write that record " + std::to_string(number) + " was added", err);
  }
  return kExitSuccess;
}

}  // namespace lkusers
