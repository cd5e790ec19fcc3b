// SPDX-License-Identifier: MIT
#include "lkusers/rename_member.h"

#include <algorithm>
#include <string>
#include <vector>

#include "input/cp437.h"
#include "input/member_record.h"
#include "lkusers/exit_status.h"
#include "lkusers/member_match.h"
#include "lkusers/member_target.h"
#include "lkusers/messages.h"
#include "lkusers/name_field.h"
#include "lkusers/name_holders.h"
#include "lkusers/root_warning.h"
#include "lkusers/shown_text.h"
#include "lkusers/whole_number.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/process.h"
#include "rules/calendar.h"

namespace lkusers {
namespace {

// Changes one member's name in place. The arguments are checked first, then OpenTheMember opens
// and locks the file and finds the target, FindNameHolders reads the file through for another
// holder of the new name, and only then does WriteName write. WriteName also syncs and closes the
// file, so nothing may use it afterwards. The target's record is held in memory and keeps the old
// name for the messages.
constexpr char kNothingRenamed[] = "nothing was renamed";

std::string ShownName(std::string_view cp437) { return Shown(input::NameForTerminal(cp437)); }

// Writes the name `cp437` over the target's: the length byte, the new characters, and zeros over
// what the old name held past them, in one write. Returns the exit status.
int WriteName(platform::RealDisk& disk, platform::File& file, const std::string& shown_file,
              const Found& target, const std::string& cp437) {
  // A length byte beyond the name area takes its characters from the fields after it
  // (input::Name); those are not the name's to clear.
  const size_t old_size = std::min<size_t>(input::Name(target.record).size(), kLongestName);
  // Long enough for the longer of the two names: an old name of 10 and a new one of 4 give 11
  // bytes, which are the length 4, four characters and six zeros.
  std::string bytes(1 + std::max(old_size, cp437.size()), '\0');
  bytes[0] = static_cast<char>(cp437.size());
  std::copy(cp437.begin(), cp437.end(), bytes.begin() + 1);
  // The length byte is the first of the record, so record 1 is written at offset 0 and record 7 at
  // six record sizes.
  const auto at = static_cast<uint32_t>((target.number - 1) * input::kRecordSize);
  uint16_t err = platform::Seek(file, at);
  if (err == 0) err = platform::WriteBytes(file, bytes.data(), static_cast<uint32_t>(bytes.size()));
  platform::ClosingFailure failed;
  if (err == 0) err = platform::Sync(disk, &failed);
  // Closes after a failure too, but the first error is the one reported. A close that fails after
  // a good sync still fails the rename.
  const uint16_t close_err = platform::Close(file);
  if (err == 0) err = close_err;
  if (err != 0)
    return FileError(shown_file, "cannot write the name of " + MemberLabel(target), err);
  return kExitSuccess;
}

}  // namespace

int RenameMember(std::string_view file_name, std::string_view member, std::string_view name,
                 bool transliterate, bool dry_run) {
  const std::string shown_file = Shown(file_name);
  std::string folded_member;
  // The member and the new name are both checked before the file is opened, so a bad argument
  // never takes the lock.
  if (int status = FoldMember(member, &folded_member); status != kExitSuccess) return status;
  NameOutcome taken = TakeName(name, transliterate);
  if (!taken.error.empty()) {
    return RefuseName(taken.error + "; " + kNothingRenamed, taken.spellable);
  }
  TellNotes(taken.notes);

  OpenMember opened;
  if (int status = OpenTheMember(file_name, shown_file, member, folded_member, dry_run, &opened);
      status != kExitSuccess) {
    return status;
  }
  platform::RealDisk& disk = opened.disk;
  platform::File& file = opened.file;
  const Found& target = opened.target;
  FileScan scan;
  if (uint16_t err = FindNameHolders(file, FoldName(taken.cp437), &scan); err != 0) {
    return FileError(shown_file, "cannot read", err);
  }
  // The member may take its own name in another letter case.
  std::erase_if(scan.holders, [&](const Found& one) { return one.number == target.number; });
  if (!scan.holders.empty()) {
    return RefuseHeldName(shown_file, taken.cp437, scan.holders, kNothingRenamed);
  }
  const std::string line = "record " + std::to_string(target.number) + ": " +
                           ShownName(input::Name(target.record)) + " -> " + ShownName(taken.cp437) +
                           "\n";
  // Compares the bytes, not the folded names: "SAM" to "Sam" is still a change and gets written.
  if (input::Name(target.record) == taken.cp437) {
    Complain(shown_file + ": " + MemberLabel(target) +
             " holds this name already; nothing was "
             "written");
    return kExitSuccess;
  }
  // A dry run comes this far so that it meets the same refusals as a real rename, and prints the
  // same line.
  if (dry_run) {
    platform::WriteStandardOutput(line);
    Complain(shown_file + ": a dry run; nothing was written");
    return kExitSuccess;
  }
  WarnRootChanging(file_name);
  if (int status = WriteName(disk, file, shown_file, target, taken.cp437); status != kExitSuccess) {
    return status;
  }
  // The new name is already synced here. A failure to print it still gives a failed status, but
  // the message says that the member was renamed.
  if (uint16_t err = platform::WriteStandardOutput(line); err != 0) {
    return FileError("standard output", "cannot write that " + MemberLabel(target) + " was renamed",
                     err);
  }
  return kExitSuccess;
}

}  // namespace lkusers
