// SPDX-License-Identifier: MIT
#include "base/steps.h"

#include <algorithm>
#include <array>

namespace base {
namespace {

using platform::FileRole;

// Keeps one constant table that ties failure locations to the words, file role and kind of call
// that describe them. Steps hands out the whole table and StepAt picks one row by location; both
// refer to the same static storage, so the results stay valid for the whole run. RoleWords does
// not read the table: it turns a role into a phrase such as "the run report". The set below joins
// the bits of both kinds of notice, for the row whose error test may follow the closing of either.
constexpr Roles kNoticeRoles =
    RoleBit(FileRole::kExpiredNotice) | RoleBit(FileRole::kWarningNotice);

constexpr std::array kSteps = {
    Step{Where::kClearScreen, "clearing the console", FileRole::kNone, "console"},
    Step{Where::kMemberFileStop, "showing on the console that {file} cannot be opened",
         FileRole::kMemberFile, "console"},
    Step{Where::kSettingsFileStop, "showing on the console that {file} cannot be opened",
         FileRole::kSettingsFile, "console"},
    Step{Where::kBanner, "showing the banner on the console", FileRole::kNone, "console"},
    Step{Where::kLabels, "showing the counter labels on the console", FileRole::kNone, "console"},
    Step{Where::kUsersToGo, "showing the records to go on the console", FileRole::kNone, "console"},
    // Where the closings at the end of the run are tested.
    Step{Where::kElapsed, "showing the elapsed time on the console", FileRole::kNone, "console",
         RoleBit(FileRole::kMemberFile) | RoleBit(FileRole::kReport)},
    // One sync for each file system written on, made on the first file written there: the
    // report's, unless the member file or a notice is on a file system of its own.
    Step{Where::kSync, "syncing to disk what the run wrote on the file system of {file}",
         FileRole::kReport, "sync"},
    Step{static_cast<Where>(0x0002'0001), "reading line 1 of {file}", FileRole::kSettingsFile,
         "read"},
    Step{static_cast<Where>(0x0002'0002), "reading line 2 of {file}", FileRole::kSettingsFile,
         "read"},
    Step{static_cast<Where>(0x0002'0003), "reading line 3 of {file}", FileRole::kSettingsFile,
         "read"},
    Step{static_cast<Where>(0x0002'0004), "reading line 4 of {file}", FileRole::kSettingsFile,
         "read"},
    Step{static_cast<Where>(0x0002'0005), "reading line 5 of {file}", FileRole::kSettingsFile,
         "read"},
    Step{static_cast<Where>(0x0002'0006), "reading line 6 of {file}", FileRole::kSettingsFile,
         "read"},
    Step{static_cast<Where>(0x0002'0007), "reading line 7 of {file}", FileRole::kSettingsFile,
         "read"},
    Step{static_cast<Where>(0x0002'0008), "reading line 8 of {file}", FileRole::kSettingsFile,
         "read"},
    Step{static_cast<Where>(0x0002'0009), "reading line 9 of {file}", FileRole::kSettingsFile,
         "read"},
    Step{static_cast<Where>(0x0002'000A), "reading line 10 of {file}", FileRole::kSettingsFile,
         "read"},
    Step{Where::kSettingsClose, "closing {file}", FileRole::kSettingsFile, "close"},
    Step{Where::kMemberCount, "taking the length of {file}", FileRole::kMemberFile, "size"},
    Step{Where::kMemberTooMany, "counting the records of {file}", FileRole::kMemberFile, ""},
    Step{Where::kMemberReadSeek, "positioning at {record}", FileRole::kMemberFile, "seek"},
    Step{Where::kMemberRead, "reading {record}", FileRole::kMemberFile, "read"},
    // The record's position is the file's own count, asked of no system call; this is the first
    // error test after the record's notices are closed.
    Step{Where::kMemberWriteTell, "finding the position of {record}", FileRole::kMemberFile, "",
         kNoticeRoles},
    Step{Where::kMemberWriteSeek, "positioning to write back {record}", FileRole::kMemberFile,
         "seek"},
    Step{Where::kMemberWrite, "writing back {record}", FileRole::kMemberFile, "write"},
    // The records read many to a call by --max-lapses before the run reads each one.
    Step{Where::kMemberPieceSeek, "positioning in {file} to read its records in pieces",
         FileRole::kMemberFile, "seek"},
    Step{Where::kMemberPieceRead, "reading the records of {file} in pieces", FileRole::kMemberFile,
         "read"},
    Step{Where::kFreeGiven, "showing the free grants on the console", FileRole::kNone, "console"},
    Step{Where::kExpiredCount, "showing the lapses on the console", FileRole::kNone, "console"},
    Step{Where::kReportCreate, "creating {file}", FileRole::kReport, "create"},
    Step{Where::kReportFreeGrant, "writing a free grant line of {file}", FileRole::kReport,
         "write"},
    Step{Where::kReportLapse, "writing a lapse line of {file}", FileRole::kReport, "write"},
    Step{Where::kReportFooter, "writing the totals of {file}", FileRole::kReport, "write"},
    Step{Where::kExpiredClrCreate, "creating {file}", FileRole::kExpiredNotice, "create", 0,
         "N.CLR"},
    // The .BBS file is created after the .CLR file is closed: the first error test after it.
    Step{Where::kExpiredBbsCreate, "creating {file}", FileRole::kExpiredNotice, "create",
         RoleBit(FileRole::kExpiredNotice), "N.BBS"},
    Step{Where::kWarningClrCreate, "creating {file}", FileRole::kWarningNotice, "create", 0,
         "N.CLR"},
    Step{Where::kWarningBbsCreate, "creating {file}", FileRole::kWarningNotice, "create",
         RoleBit(FileRole::kWarningNotice), "N.BBS"},
};

// Checked while compiling: a row put out of order stops the build instead of reaching the readers
// of the span. Only the location is compared, and two neighbours with equal locations pass, as
// neither is less than the other.
static_assert(std::is_sorted(kSteps.begin(), kSteps.end(),
                             [](const Step& a, const Step& b) { return a.where < b.where; }));

}  // namespace

std::span<const Step> Steps() { return kSteps; }

const Step* StepAt(Where where) {
  // A plain search from the front that does not depend on the order of the rows; of two rows with
  // the same location it would give the first.
  const auto* found = std::find_if(kSteps.begin(), kSteps.end(),
                                   [where](const Step& step) { return step.where == where; });
  // A location without a row gives null, so a caller has to test the result before reading the
  // row.
  return found == kSteps.end() ? nullptr : found;
}

std::string_view RoleWords(platform::FileRole role) {
  // kNone is answered as the console because the rows that show something without a file carry
  // that role. With no default case, a compiler that warns about unhandled enumerators points here
  // when a role is added; until it has a case, such a role gets the general words after the
  // switch.
  switch (role) {
    case FileRole::kNone:
      return "the console";
    case FileRole::kMemberFile:
      return "the member file";
    case FileRole::kSettingsFile:
      return "the settings file";
    case FileRole::kReport:
      return "the run report";
    case FileRole::kExpiredNotice:
      return "the expired notice";
    case FileRole::kWarningNotice:
      return "the warning notice";
  }
  return "a file";
}

}  // namespace base
