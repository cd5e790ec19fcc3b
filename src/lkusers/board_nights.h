// SPDX-License-Identifier: MIT
// The nights the nightly job kept of the board whose member file lkusers works on, read as the
// job reads them and taken only when the job itself would trust them: each a night of the job's
// by its name and its marker, no link, made on this member file, whose run ended and left both
// copies of the member file whole. Every other is passed over, with why.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/member_record.h"

namespace lkusers {

struct BoardNight {
  std::string name;       // "2027-01-03-030000", in the backups directory
  std::string date;       // the run's date, as its `began` record gives it, or its name
  std::string undone_at;  // when --undo put it back ("2027-01-04 10:00:00"); empty when not
  bool undone = false;
  // The member's record in the night's copies of the member file from before and after it;
  // none when the copies are shorter (the member was added since).
  std::optional<input::MemberRecord> before;
  std::optional<input::MemberRecord> after;
};

struct PassedOverNight {
  std::string name;
  std::string why;  // "not a whole night of the job's (no LKUSERS.DAT.after)"
};

struct BoardNights {
  std::string backups;  // the backups directory as the lines name it, beside the member file
  std::vector<BoardNight> nights;  // oldest first
  std::vector<PassedOverNight> passed_over;
  std::string trouble;  // why the backups directory could not be read; empty when it could
};

// Reads the nights of the board that holds the member file `member_file` (a DOS name, found as
// every lkusers file is), each with the record `number` (from 1) of its copies: its `backups`
// directory, beside the file. A board without one has no nights. Only the one record of each
// copy is kept, so that the memory used does not grow with the nights' files.
BoardNights ReadBoardNights(std::string_view member_file, uint64_t number);

// One line on standard error when the board of `member_file` has a night of the job's waiting to
// be finished (input::night::NightWaiting): what lkusers shows or changes may be half a night.
void WarnNightWaiting(std::string_view member_file);

}  // namespace lkusers
