#include "lkusers/tool.h"

#include <string>
#include <string_view>
#include <vector>

#include "input/member_file.h"
#include "input/member_record.h"
#include "lkusers/exit_status.h"
#include "lkusers/member_import.h"
#include "lkusers/member_listing.h"
#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/process.h"
#include "rules/calendar.h"

namespace lkusers {
namespace {

constexpr char kUsageLine[] =
    "usage: lkusers [--csv] [FILE] | lkusers --import CSV NEWFILE | lkusers --help | --version";

constexpr char kHelp[] =
    "Usage: lkusers [--csv] [FILE]\n"
    "       lkusers --import CSV NEWFILE\n"
    "       lkusers --help | --version\n"
    "\n"
    "Shows a Lapsekeeper member file, or makes a new one. FILE defaults to\n"
    "LKUSERS.DAT, found as lapsekeeper finds it: \\ and / both separate\n"
    "directories, and letter case does not matter. lkusers never writes to a\n"
    "file it reads.\n"
    "\n"
    "  (no option)  a table of every whole record: record number, name, level,\n"
    "               end date and time as stored (\"none\" for no end date), and\n"
    "               the days left as a run today counts them. Names are code\n"
    "               page 437 shown as UTF-8, control characters as their glyphs.\n"
    "  --csv        the same as CSV (RFC 4180) with the header row\n"
    "               record,name,level,end,time,days_left; end, time and\n"
    "               days_left are empty for no end date.\n"
    "  --import     makes NEWFILE, which must not exist in any letter case, from\n"
    "               rows of name, level and end date: YYYY-MM-DD, +N or -N days\n"
    "               from today (true calendar days), or empty for none. A first\n"
    "               row starting with \"record\" or \"name\" is a header naming\n"
    "               the columns, so --csv output imports as it is (its record,\n"
    "               time and days_left are ignored). Names are UTF-8, turned\n"
    "               back into code page 437; every other byte is 0 and the end\n"
    "               time 00:00:00. A row that cannot be read is named by its\n"
    "               line, and then nothing is written.\n"
    "\n"
    "A partial record at the end of FILE is not shown; standard error gives its\n"
    "size. Exit status: 0 done; 1 a file could not be read or made, or a row was\n"
    "refused; 64 wrong arguments.\n";

constexpr char kVersionText[] = "lkusers " LKUSERS_VERSION "\n";

void Complain(const std::string& text) { platform::WriteStandardError("lkusers: " + text + "\n"); }

int UsageError(const std::string& text) {
  Complain(text);
  platform::WriteStandardError(std::string(kUsageLine) + "\n");
  return kExitUsage;
}

std::string DescribeDosError(uint16_t error) {
  std::string what;
  switch (error) {
    case platform::kFileNotFound:
      what = "no such file";
      break;
    case platform::kPathNotFound:
      what = "no such directory";
      break;
    case platform::kTooManyOpenFiles:
      what = "too many open files";
      break;
    case platform::kAccessDenied:
      what = "access denied";
      break;
    case platform::kFileExists:
      what = "the file exists; lkusers never replaces a file";
      break;
    case platform::kDiskReadError:
      what = "the file ended early";
      break;
    case platform::kDiskWriteError:
      what = "the disk is full";
      break;
    case platform::kWriteProtected:
      what = "the disk is read-only";
      break;
    default:
      what = "input/output error";
      break;
  }
  return what + " (DOS error " + std::to_string(error) + ")";
}

int FileError(std::string_view name, std::string_view doing, uint16_t error) {
  Complain(std::string(name) + ": " + std::string(doing) + ": " + DescribeDosError(error));
  return kExitFailure;
}

// Reads the whole of `name`, opened for reading only.
uint16_t ReadWholeFile(std::string_view name, std::string* text) {
  platform::Disk disk;
  platform::File file;
  if (uint16_t err = platform::OpenExisting(disk, name, platform::Access::kRead, &file); err != 0) {
    return err;
  }
  uint32_t length = 0;
  if (uint16_t err = platform::Length(file, &length); err != 0) return err;
  text->resize(length);
  if (uint16_t err = platform::ReadBytes(file, text->data(), length); err != 0) return err;
  return platform::Close(file);
}

int List(std::string_view name, bool csv) {
  platform::Disk disk;
  platform::File file;
  if (uint16_t err = platform::OpenExisting(disk, name, platform::Access::kRead, &file); err != 0) {
    return FileError(name, "cannot open", err);
  }
  uint32_t length = 0;
  if (uint16_t err = platform::Length(file, &length); err != 0) {
    return FileError(name, "cannot read", err);
  }
  const uint32_t whole = length / input::kRecordSize;
  const uint32_t rest = length % input::kRecordSize;
  if (whole == 0 && rest != 0) {
    Complain(std::string(name) + ": " + std::to_string(rest) +
             " bytes, shorter than one member record of " + std::to_string(input::kRecordSize) +
             "; not a member file");
    return kExitFailure;
  }
  const rules::Calendar calendar = rules::TakeToday(platform::ReadDate());
  std::vector<ListedMember> members;
  members.reserve(whole);
  for (uint32_t i = 0; i < whole; ++i) {
    input::MemberRecord record;
    if (uint16_t err = platform::ReadBytes(file, record.bytes.data(), input::kRecordSize);
        err != 0) {
      return FileError(name, "cannot read", err);
    }
    members.push_back(ListMember(record, i + 1, calendar));
  }
  platform::Close(file);
  platform::WriteStandardOutput(csv ? FormatCsv(members) : FormatTable(members));
  if (rest != 0) {
    Complain(std::string(name) + ": the last " + std::to_string(rest) +
             " bytes are a partial record, not shown");
  }
  return kExitSuccess;
}

int Import(std::string_view csv_name, std::string_view new_name) {
  std::string csv;
  if (uint16_t err = ReadWholeFile(csv_name, &csv); err != 0) {
    return FileError(csv_name, "cannot read", err);
  }
  std::vector<input::MemberRecord> records;
  if (std::string error = ImportMembers(csv, platform::ReadDate(), &records); !error.empty()) {
    Complain(error);
    return kExitFailure;
  }
  std::string bytes;
  bytes.reserve(records.size() * input::kRecordSize);
  for (const input::MemberRecord& record : records) {
    bytes.append(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
  }
  platform::Disk disk;
  platform::File file;
  if (uint16_t err = platform::CreateNew(disk, new_name, &file); err != 0) {
    return FileError(new_name, "cannot create", err);
  }
  uint16_t err = platform::WriteBytes(file, bytes.data(), static_cast<uint32_t>(bytes.size()));
  const uint16_t close_err = platform::Close(file);
  if (err == 0) err = close_err;
  if (err != 0) return FileError(new_name, "cannot write, left incomplete", err);
  return kExitSuccess;
}

}  // namespace

int ToolMain(int argc, char** argv) {
  platform::PrepareProcess();
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--help") {
    platform::WriteStandardOutput(kHelp);
    return kExitSuccess;
  }
  if (args.size() == 1 && args[0] == "--version") {
    platform::WriteStandardOutput(kVersionText);
    return kExitSuccess;
  }
  if (!args.empty() && args[0] == "--import") {
    if (args.size() != 3) return UsageError("--import takes a CSV file and a new member file");
    return Import(args[1], args[2]);
  }
  bool csv = false;
  size_t at = 0;
  if (at < args.size() && args[at] == "--csv") {
    csv = true;
    ++at;
  }
  if (at < args.size() && args[at] == "--") {
    ++at;
  } else if (at < args.size() && args[at].size() > 1 && args[at][0] == '-') {
    return UsageError("unknown option '" + std::string(args[at]) + "'");
  }
  if (args.size() - at > 1) return UsageError("one member file at a time");
  const std::string_view name = at < args.size() ? args[at] : input::kMemberFileName;
  return List(name, csv);
}

}  // namespace lkusers
