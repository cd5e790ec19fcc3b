// SPDX-License-Identifier: MIT
#include "lkusers/import_file.h"

#include <algorithm>
#include <string>
#include <vector>

#include "input/member_record.h"
#include "lkusers/exit_status.h"
#include "lkusers/member_import.h"
#include "lkusers/messages.h"
#include "lkusers/root_warning.h"
#include "lkusers/shown_text.h"
#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/rename.h"

namespace lkusers {
namespace {

constexpr char kStandardInput[] = "-";
constexpr uint32_t kReadSize = 65536;

// Temporary names tried beside the new file, should one be taken: NAME.tmp, NAME.tmp1, ...
constexpr int kTemporaryNames = 100;

// Reads `name`, or standard input for "-", to the end of its data: a pipe, a terminal or a
// device tells its length only by ending.
uint16_t ReadToEnd(std::string_view name, std::string* text) {
  platform::RealDisk disk;
  platform::File file;
  const bool standard_input = name == kStandardInput;
  if (!standard_input) {
    if (uint16_t err = platform::OpenExisting(disk, name, platform::Access::kRead, &file);
        err != 0) {
      return err;
    }
  }
  for (;;) {
    const size_t had = text->size();
    text->resize(had + kReadSize);
    uint32_t got = 0;
    const uint16_t err = standard_input
                             ? platform::ReadStandardInput(text->data() + had, kReadSize, &got)
                             : platform::ReadSome(file, text->data() + had, kReadSize, &got);
    text->resize(had + got);
    if (err != 0) return err;
    if (got == 0) break;
  }
  return standard_input ? 0 : platform::Close(file);
}

std::string SourceName(std::string_view csv_name) {
  return csv_name == kStandardInput ? "(standard input)" : Shown(csv_name);
}

int RefuseRows(std::string_view csv_name, const std::vector<RowError>& errors, bool transliterate) {
  const std::string source = SourceName(csv_name);
  std::string lines;
  for (size_t i = 0; i < errors.size() && i < kRowErrorsShown; ++i) {
    lines += source + ":" + std::to_string(errors[i].line) + ": " + errors[i].message + "\n";
  }
  platform::WriteStandardError(lines);
  std::string count =
      std::to_string(errors.size()) + (errors.size() == 1 ? " row refused" : " rows refused");
  if (errors.size() > kRowErrorsShown) {
    count += " (the first " + std::to_string(kRowErrorsShown) + " shown)";
  }
  Complain(source + ": " + count + "; nothing was written");
  const bool spellable = std::any_of(errors.begin(), errors.end(),
                                     [](const RowError& error) { return error.name_spellable; });
  if (spellable && !transliterate) {
    Complain(
        "--import --transliterate writes a name that code page 437 cannot hold as its nearest "
        "spelling in it");
  }
  return kExitFailure;
}

// Creates a temporary file beside `new_name`, named after it.
uint16_t CreateTemporary(platform::Disk& disk, std::string_view new_name, platform::File* file,
                         std::string* name) {
  uint16_t err = 0;
  for (int i = 0; i < kTemporaryNames; ++i) {
    *name = std::string(new_name) + ".tmp" + (i == 0 ? "" : std::to_string(i));
    err = platform::CreateNew(disk, *name, file);
    if (err != platform::kFileExists) return err;
  }
  return err;
}

// Writes `bytes` into a temporary file, given to `owner` when there is one, syncs it and gives it
// the name `new_name`, so that the name never leads to a part of the members; on failure the
// temporary file is gone. Returns 0 or the DOS error, and what was being done.
uint16_t WriteNewFile(std::string_view new_name, const std::string& bytes,
                      const platform::BoardOwner* owner, const char** doing) {
  platform::RealDisk disk;
  platform::File file;
  std::string temporary;
  *doing = "cannot create";
  if (uint16_t err = CreateTemporary(disk, new_name, &file, &temporary); err != 0) return err;
  uint16_t err = 0;
  // Given before it has its name, so that the board never sees a member file of root's.
  if (owner != nullptr) {
    *doing = "cannot give it to the board's user, so it was not made";
    err = platform::GiveFileTo(file, *owner);
  }
  if (err == 0) {
    *doing = "cannot write, so it was not made";
    err = platform::WriteBytes(file, bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
  platform::ClosingFailure failed;
  if (err == 0) err = platform::Sync(disk, &failed);
  const uint16_t close_err = platform::Close(file);
  if (err == 0) err = close_err;
  if (err == 0) {
    *doing = "cannot create";
    err = platform::RenameNew(temporary, new_name);
  }
  if (err != 0) platform::Remove(temporary);
  return err;
}

}  // namespace

int ImportFile(std::string_view csv_name, std::string_view new_name, bool transliterate) {
  std::string csv;
  if (uint16_t err = ReadToEnd(csv_name, &csv); err != 0) {
    return FileError(SourceName(csv_name), "cannot read", err);
  }
  std::vector<input::MemberRecord> records;
  std::vector<RowNote> notes;
  const std::vector<RowError> errors =
      ImportMembers(csv, platform::ReadDate(), &records, transliterate, &notes);
  if (!errors.empty()) return RefuseRows(csv_name, errors, transliterate);
  std::string bytes;
  bytes.reserve(records.size() * input::kRecordSize);
  for (const input::MemberRecord& record : records) {
    bytes.append(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
  }
  platform::BoardOwner owner;
  const bool give = WarnRootMaking(new_name, Shown(new_name), &owner);
  const char* doing = "";
  if (uint16_t err = WriteNewFile(new_name, bytes, give ? &owner : nullptr, &doing); err != 0) {
    return FileError(new_name, doing, err);
  }
  // What was done to the rows is said once the file is whole: with their line numbers, which the
  // operator mends the CSV by.
  std::string lines;
  const std::string source = SourceName(csv_name);
  for (const RowNote& note : notes) {
    lines += source + ":" + std::to_string(note.line) + ": " + note.message + "\n";
  }
  if (!lines.empty()) platform::WriteStandardError(lines);
  const std::string wrote = "wrote " + std::to_string(records.size()) +
                            (records.size() == 1 ? " member to " : " members to ") +
                            Shown(new_name) + "\n";
  if (uint16_t err = platform::WriteStandardOutput(wrote); err != 0) {
    return FileError("standard output", "cannot write", err);
  }
  return kExitSuccess;
}

}  // namespace lkusers
