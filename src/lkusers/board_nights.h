// SPDX-License-Identifier: MIT
// The nights the nightly job kept of the board whose member file lkusers works on, read as the
// job reads them and taken only when the job itself would trust them: each a night of the job's
// by its name and its marker, no link, made on this member file, whose run ended and left both
// copies of the member file whole. Every other is passed over, with why.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lkusers {

struct BoardNight {
  std::string name;       // "2027-01-03-030000", in the backups directory
  std::string date;       // the run's date, as its `began` record gives it, or its name
  std::string undone_at;  // when --undo put it back ("2027-01-04 10:00:00"); empty when not
  bool undone = false;
  std::string before;  // the member file before and after the night, whole records
  std::string after;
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
// every lkusers file is): its `backups` directory, beside the file. A board without one has no
// nights.
BoardNights ReadBoardNights(std::string_view member_file);

}  // namespace lkusers
