// SPDX-License-Identifier: MIT
// The steps every change of a member file takes, --set, --renew, --add and --rename alike: the
// file opened and locked as a run locks it, and the one member a change names found.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "input/member_record.h"
#include "platform/board_lock.h"
#include "platform/file.h"
#include "rules/calendar.h"

namespace lkusers {

struct Found {
  uint64_t number = 0;  // the record number, from 1
  input::MemberRecord record;
};

// "record 7 ("Spacey Sam")".
std::string MemberLabel(const Found& found);

// Opens the member file `file_name` on `disk` and takes the run's own locks, the file's and its
// board directory's (held in `*board`), so that a change never meets a run, nor another change,
// half way, also once the member file was replaced under the run: for reading and shared for a
// dry run, as a preview takes them. Returns kExitSuccess or the status to end with, having said
// why.
int OpenLocked(platform::Disk& disk, std::string_view file_name, const std::string& shown_file,
               bool dry_run, platform::File* file, platform::BoardLock* board);

// Finds the one record `member` names in the open `file`: a record number, or a name whose
// FoldName is `folded_name`. Refuses a file of more records than a run takes, and a name two
// members share. Returns kExitSuccess or the status to end with, having said why.
int FindTarget(platform::File& file, const std::string& shown_file, std::string_view member,
               const std::string& folded_name, const rules::Calendar& calendar, Found* target);

// The member file open and locked, and the member a command names found in it: what every command
// on one member starts from. Made in place, as the file holds its disk.
struct OpenMember {
  platform::RealDisk disk;
  platform::File file;
  platform::BoardLock board;
  rules::Calendar calendar;
  Found target;
};

// `member` (a record number, or a name as the operator typed it, UTF-8) folded for the search;
// refuses a name no member file can hold. Returns kExitSuccess or the status to end with.
int FoldMember(std::string_view member, std::string* folded_name);

// OpenLocked, then FindTarget of `member` (folded as FoldMember folds it) on today's calendar.
int OpenTheMember(std::string_view file_name, const std::string& shown_file,
                  std::string_view member, const std::string& folded_name, bool dry_run,
                  OpenMember* opened);

}  // namespace lkusers
