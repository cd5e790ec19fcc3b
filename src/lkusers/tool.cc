// SPDX-License-Identifier: MIT
#include "lkusers/tool.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lkusers/add_member.h"
#include "lkusers/board_nights.h"
#include "lkusers/change_member.h"
#include "lkusers/command_line.h"
#include "lkusers/end_date.h"
#include "lkusers/exit_status.h"
#include "lkusers/import_file.h"
#include "lkusers/list_members.h"
#include "lkusers/member_history.h"
#include "lkusers/member_match.h"
#include "lkusers/messages.h"
#include "lkusers/rename_member.h"
#include "lkusers/shown_text.h"
#include "lkusers/whole_number.h"
#include "platform/arguments.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/transliterate.h"

namespace lkusers {
namespace {

// Turns the command line into one task and runs it. ToolMain prepares the process, parses the
// words into a Request, converts the file names and then hands the request to the function for its
// task. List, Change and Add first turn the request's fields into what the listing, changing and
// adding code takes; the other file tasks get the fields as they are. Arguments that do not parse
// end in UsageError with the usage status, while a well-formed option with an unusable value ends
// in RefusedValue with the failure status. Each task's result is the program's exit status.
constexpr char kUsage[] =
    "usage: lkusers [--csv] [--expiring DAYS] [--level N] [--name TEXT] [FILE]\n"
    "       lkusers --import CSV NEWFILE [--transliterate]\n"
    "       lkusers --set MEMBER [--level N] [--end DATE] [--clear-block]\n"
    "               [--dry-run] [FILE]\n"
    "       lkusers --renew MEMBER DAYS [--level N] [--dry-run] [FILE]\n"
    "       lkusers --add NAME [--level N] [--end DATE] [--transliterate]\n"
    "               [--dry-run] [FILE]\n"
    "       lkusers --rename MEMBER NAME [--transliterate] [--dry-run] [FILE]\n"
    "       lkusers --history MEMBER [FILE]\n"
    "       lkusers --help | --version\n";

// Printed after kUsage and a blank line, so the forms of the command are not repeated here. The
// ranges and exit statuses it promises are kept by the code below and by the tasks, and must
// change together with them.
constexpr char kHelp[] =
    "Shows a Lapsekeeper member file, makes a new one, adds a member to one, or\n"
    "changes one member in place. FILE defaults to LKUSERS.DAT, found as\n"
    "lapsekeeper finds it: \\ and / both separate directories, and letter case does\n"
    "not matter.\n"
    "\n"
    "Listing (no --import, --set, --renew, --add, --rename or --history):\n"
    "  (no option)      a table of every whole record: record number, name, level,\n"
    "                   end date and time as stored (\"none\" for no end date), and\n"
    "                   the days left as a run today counts them. Names are code\n"
    "                   page 437 shown as UTF-8, control characters as their glyphs.\n"
    "  --csv            the same as CSV (RFC 4180) with the header row\n"
    "                   record,name,level,end,time,days_left; end, time and\n"
    "                   days_left are empty for no end date.\n"
    "  --expiring DAYS  only members with an end date at most DAYS days left (0 to\n"
    "                   32767), past ones included, sorted by end date.\n"
    "  --level N        only members of level N.\n"
    "  --name TEXT      only members whose name contains TEXT, in any letter case.\n"
    "                   The filters combine.\n"
    "\n"
    "Making a member file:\n"
    "  --import CSV NEWFILE\n"
    "                   makes NEWFILE, which must not exist in any letter case,\n"
    "                   from rows of name, level and end date, read to the end of\n"
    "                   CSV (\"-\" for standard input). A first row starting with\n"
    "                   \"record\" or \"name\" is a header naming the columns, so\n"
    "                   --csv output imports as it is. Names are UTF-8, turned back\n"
    "                   into code page 437; every other byte is 0. Blanks (spaces\n"
    "                   and tabs) around a field are taken off, and each row so\n"
    "                   mended is named as CSV:LINE on standard error. Every row\n"
    "                   that cannot be taken is named as CSV:LINE, and then nothing\n"
    "                   is written. The file is written under a temporary name\n"
    "                   beside NEWFILE, synced, and takes its name only when whole;\n"
    "                   then it says how many members it wrote.\n"
    "    --transliterate\n"
    "                   a name that code page 437 cannot hold is written as its\n"
    "                   nearest spelling in it: Cyrillic, Greek and other scripts\n"
    "                   in Latin letters, a Z with caron as Z; the letters it\n"
    "                   holds, such as e acute, u umlaut or n tilde, stay. Each\n"
    "                   change is named as CSV:LINE; a name with no such spelling\n"
    "                   (an emoji) is still refused. Not in the Windows build.\n"
    "\n"
    "Changing one member (under the lock a run takes; nothing else is written):\n"
    "  --set MEMBER     sets what the options below give. MEMBER is a record\n"
    "                   number, or a whole name in any letter case.\n"
    "    --level N      the security level, -32768 to 32767.\n"
    "    --end DATE     the end date: YYYY-MM-DD, +N or -N calendar days from today,\n"
    "                   or none; its time 00:00:00.\n"
    "    --clear-block  the 8 bytes of the lapse block set to 0.\n"
    "  --renew MEMBER DAYS\n"
    "                   the end date DAYS calendar days (1 to 32767) after the later\n"
    "                   of today and the member's end date; refused for a member\n"
    "                   with none or with a date that is not on the calendar.\n"
    "    --level N      the security level too, in the same write. Without it, a\n"
    "                   member at the level that LKEEP.CFG beside FILE lapses\n"
    "                   members to is given back the level it held before the\n"
    "                   lapse when the board's nights show it (the newest night,\n"
    "                   not undone, that lapsed it), and the renewal says so;\n"
    "                   otherwise it says that the member stays lapsed.\n"
    "  --add NAME       appends a member named NAME to FILE, laid out as --import\n"
    "                   lays a record out, and says its record number.\n"
    "    --level N      its level; 0 when not given.\n"
    "    --end DATE     its end date, as for --set; none when not given.\n"
    "                   A name another member holds, in any letter case, is refused,\n"
    "                   and so is a FILE that ends in a part-record, as a cut may\n"
    "                   leave one: a record after it would be read shifted.\n"
    "  --rename MEMBER NAME\n"
    "                   gives the member the name NAME, refused when another member\n"
    "                   holds it in any letter case.\n"
    "  --history MEMBER\n"
    "                   prints, oldest first, each night the nightly job kept in\n"
    "                   backups beside FILE that changed the member: its date,\n"
    "                   what happened, the fields before and after, and whether\n"
    "                   it was undone. Only nights the job would trust are taken\n"
    "                   (its marker, no link, made on FILE, its run ended with\n"
    "                   status 0, both copies of FILE whole); each other is named\n"
    "                   on standard error. Writes nothing.\n"
    "  --transliterate  with --add or --rename, as with --import.\n"
    "  --dry-run        shows the change without making it.\n"
    "--set and --renew show the member's table line before and after the change;\n"
    "--add and --rename a line of what they did, once it is synced. Blanks around a\n"
    "NAME are taken off. Dates are 1980-01-01 to 2107-12-31, as a member record\n"
    "holds them.\n"
    "\n"
    "A partial record at the end of FILE is not shown; standard error gives its\n"
    "size. A file shorter than one record lists no members, as a run finds none.\n"
    "Exit status: 0 done; 1 a file could not be read or written, a row or a value\n"
    "was refused, or no such member; 64 wrong arguments (--transliterate in a\n"
    "build without it too); 75 the member file is in use by a run or another\n"
    "change.\n";

// LKUSERS_VERSION has to be a string literal, as it is joined to its neighbours at compile time.
constexpr char kVersionText[] = "lkusers " LKUSERS_VERSION "\n";

// The complaint comes first and the usage after it, both on standard error, so that the output of
// a script stays empty when its arguments are wrong.
int UsageError(const std::string& text) {
  Complain(text);
  platform::WriteStandardError(kUsage);
  return kExitUsage;
}

// `wanted` completes the sentence "OPTION "VALUE" is not ...", so it has to be a noun phrase. The
// value goes through Quoted because it is printed back to a terminal.
int RefusedValue(std::string_view option, std::string_view value, const std::string& wanted) {
  Complain(std::string(option) + " " + Quoted(value) + " is not " + wanted);
  return kExitFailure;
}

// Shared by List and Change, so that both refuse a level in the same words; it has to agree with
// the INT16_MIN and INT16_MAX they pass.
constexpr char kLevels[] = "a whole number from -32768 to 32767";

// Builds the filter from the options given; one not given leaves its field empty, and Selects then
// ignores it. Every value is checked before ListMembers is called, so a bad one yields no partial
// listing.
int List(const Request& request) {
  MemberFilter filter;
  int32_t number = 0;
  if (request.expiring) {
    // 0 is allowed: Selects then keeps the members with an end date and 0 or fewer days left.
    if (!ParseWholeNumber(*request.expiring, 0, INT16_MAX, &number)) {
      return RefusedValue("--expiring", *request.expiring,
                          "a whole number of days from 0 to 32767");
    }
    filter.expiring_within = number;
  }
  if (request.level) {
    if (!ParseWholeNumber(*request.level, INT16_MIN, INT16_MAX, &number)) {
      return RefusedValue("--level", *request.level, kLevels);
    }
    // The range check above makes this narrowing lossless.
    filter.level = static_cast<int16_t>(number);
  }
  if (request.name_part) {
    std::string bad;
    // Folded here once, because Selects looks for it as it stands within each member's folded
    // name. `bad` is needed by the call only; the refusal quotes the whole text.
    std::optional<std::string> part = FoldTerminalName(*request.name_part, &bad);
    if (!part) {
      return RefusedValue("--name", *request.name_part,
                          "text that a member's name can hold (UTF-8, in code page 437)");
    }
    filter.folded_name_part = *part;
  }
  return ListMembers(request.file, request.csv, filter);
}

// Serves both --set and --renew, which differ here only in the day count. Each option not given
// leaves its part of the change as MemberChange starts it, and ChangeMember is reached only when
// all the given values were accepted.
int Change(const Request& request) {
  MemberChange change;
  int32_t number = 0;
  if (request.level) {
    if (!ParseWholeNumber(*request.level, INT16_MIN, INT16_MAX, &number)) {
      return RefusedValue("--level", *request.level, kLevels);
    }
    change.level = static_cast<int16_t>(number);
  }
  if (request.end) {
    // Today's date is passed in for the forms that count from it, so that +30 means 30 days after
    // today. An empty result is a refusal, not a member without an end date.
    change.end = ParseEndDate(*request.end, platform::ReadDate());
    if (!change.end) return RefusedValue("--end", *request.end, kEndDateForms);
  }
  // Only a renewal has a day count to parse; for --set `days` is not looked at. The least is 1, so
  // --renew with 0 is refused.
  if (request.task == Task::kRenew) {
    if (!ParseWholeNumber(request.days, 1, INT16_MAX, &number)) {
      return RefusedValue("--renew", request.days, "a whole number of days from 1 to 32767");
    }
    change.renew_days = number;
  }
  change.clear_block = request.clear_block;
  return ChangeMember(request.file, request.member, change, request.dry_run);
}

// Level and end date go on as text, not parsed here as Change does it. The defaults stand for an
// option not given: level "0", and an empty end for no end date.
int Add(const Request& request) {
  NewMember member;
  member.name = request.name;
  member.level = request.level.value_or("0");
  member.end = request.end.value_or("");
  member.transliterate = request.transliterate;
  return AddMember(request.file, member, request.dry_run);
}

}  // namespace

// The order matters: the streams are made usable before anything is printed or opened, and the
// arguments are parsed and converted before a task sees them.
int ToolMain(const std::vector<std::string>& words) {
  // On POSIX a newly opened file takes the lowest free descriptor. With standard output closed, a
  // member file could become descriptor 1 and receive the text printed there, so this comes before
  // any file is opened.
  if (!platform::PrepareProcess()) {
    platform::WriteStandardError(
        "lkusers: a standard stream is closed and /dev/null cannot take its place; nothing was "
        "done\n");
    return kExitFailure;
  }
  // The views point into `words`, which has to outlive them; it does, as the caller holds it for
  // the whole call.
  const std::vector<std::string_view> args(words.begin(), words.end());
  Request request;
  if (std::string error = ParseCommandLine(args, &request); !error.empty()) {
    return UsageError(error);
  }
  // Names of files reach the file services in the form those take; names of members stay UTF-8.
  request.file = platform::FileNameArgument(request.file);
  // "-" stands for standard input and is not a file name, so it is passed on unchanged.
  if (request.csv_file != "-") request.csv_file = platform::FileNameArgument(request.csv_file);
  request.new_file = platform::FileNameArgument(request.new_file);
  // Asked only when the option was given, and before any file is touched. It counts as a wrong
  // argument, hence the usage status, since no other input would make it work in this build.
  if (std::string why; request.transliterate && !platform::CanTransliterate(&why)) {
    Complain("--transliterate " + why + "; give the names as code page 437 holds them");
    return kExitUsage;
  }
  // Lists the tasks that work on an existing FILE, for which the notice comes before the task's
  // own output. Help, version and import, which makes a new file, go without it; a new task that
  // reads FILE has to be added here, as the default is silent.
  switch (request.task) {
    case Task::kList:
    case Task::kSet:
    case Task::kRenew:
    case Task::kAdd:
    case Task::kRename:
    case Task::kHistory:
      WarnNightWaiting(request.file);
      break;
    default:
      break;
  }
  switch (request.task) {
    case Task::kHelp:
      // Help that was asked for is a result and goes to standard output, unlike the usage after an
      // error. A failed write, as on a full disk, gives the failure status.
      return platform::WriteStandardOutput(std::string(kUsage) + "\n" + kHelp) == 0 ? kExitSuccess
                                                                                    : kExitFailure;
    case Task::kVersion:
      return platform::WriteStandardOutput(kVersionText) == 0 ? kExitSuccess : kExitFailure;
    case Task::kImport:
      return ImportFile(request.csv_file, request.new_file, request.transliterate);
    case Task::kAdd:
      return Add(request);
    case Task::kRename:
      return RenameMember(request.file, request.member, request.name, request.transliterate,
                          request.dry_run);
    case Task::kHistory:
      return ShowMemberHistory(request.file, request.member);
    case Task::kSet:
    case Task::kRenew:
      return Change(request);
    // Leaves the switch for the return below it, which also gives the function a result on every
    // path.
    case Task::kList:
      break;
  }
  return List(request);
}

// The words are a temporary that lives until the inner call returns, which is long enough for the
// views made from them.
int ToolMain(int argc, char** argv) { return ToolMain(platform::ProgramArguments(argc, argv)); }

}  // namespace lkusers
