// SPDX-License-Identifier: MIT
#include "lkusers/list_members.h"

#include <algorithm>
#include <string>
#include <vector>

#include "input/member_record.h"
#include "lkusers/exit_status.h"
#include "lkusers/member_listing.h"
#include "lkusers/messages.h"
#include "lkusers/record_reader.h"
#include "lkusers/shown_text.h"
#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/process.h"
#include "rules/calendar.h"

namespace lkusers {
namespace {

// Output is gathered up to this size before it is written.
constexpr size_t kOutputChunk = 65536;

struct Listing {
  std::string_view name;
  bool csv = false;
  MemberFilter filter;
  rules::Calendar calendar;
  std::string output;
  uint16_t output_error = 0;  // the first failure to write standard output
  // Nothing reads standard output any more (`lkusers --csv | head`): the listing ends there, as
  // other tools end, quietly and with success.
  bool no_reader = false;
};

void Flush(Listing& listing) {
  if (listing.output_error == 0) {
    listing.output_error = platform::WriteStandardOutput(listing.output, &listing.no_reader);
  }
  listing.output.clear();
}

// The size is tested after the text is added, so a chunk may exceed kOutputChunk by part of the
// last text. What remains below that size waits for the Flush at the end of ListMembers.
void Emit(Listing& listing, const std::string& text) {
  listing.output += text;
  if (listing.output.size() >= kOutputChunk) Flush(listing);
}

// Reads up to `limit` records from the start of the file, handing each selected member to
// `take`; `*records` and `*part_bytes` receive what the pass found. A file that ends before
// `limit` records (when one is given) has lost records since the first pass: 100. A pass whose
// output nobody reads any more stops early.
template <typename Take>
uint16_t Pass(platform::File& file, const Listing& listing, uint64_t limit, uint64_t* records,
              uint32_t* part_bytes, Take take) {
  if (uint16_t err = platform::Seek(file, 0); err != 0) return err;
  RecordReader reader(file);
  input::MemberRecord record;
  while (reader.records < limit && !listing.no_reader) {
    bool got = false;
    if (uint16_t err = NextRecord(reader, &record, &got); err != 0) return err;
    if (!got) break;
    ListedMember member = ListMember(record, reader.records, listing.calendar);
    if (Selects(listing.filter, member)) take(member);
  }
  *records = reader.records;
  *part_bytes = PartRecordBytes(reader);
  if (limit != UINT64_MAX && reader.records < limit && !listing.no_reader) {
    return platform::kDiskReadError;
  }
  return 0;
}

// A notice only: ListMembers returns success whether or not there is a partial record.
void TellPartRecord(std::string_view name, uint64_t records, uint32_t part_bytes) {
  if (part_bytes == 0) return;
  if (records == 0) {
    Complain(Shown(name) + ": " + std::to_string(part_bytes) +
             " bytes, shorter than one member record of " + std::to_string(input::kRecordSize) +
             ": no members (a run finds none and leaves the bytes as they are)");
    return;
  }
  Complain(Shown(name) + ": the last " + std::to_string(part_bytes) +
           " bytes are a partial record, not shown");
}

}  // namespace

int ListMembers(std::string_view name, bool csv, const MemberFilter& filter) {
  platform::RealDisk disk;
  platform::File file;
  if (uint16_t err = platform::OpenRegular(disk, name, platform::Access::kRead, &file); err != 0) {
    return FileError(name, "cannot open", err);
  }
  Listing listing{name, csv, filter, rules::TakeToday(platform::ReadDate()), "", 0, false};
  uint64_t records = 0;
  uint32_t part_bytes = 0;
  uint16_t err = 0;
  if (filter.expiring_within) {
    std::vector<ListedMember> members;
    err = Pass(file, listing, UINT64_MAX, &records, &part_bytes,
               [&](ListedMember& member) { members.push_back(std::move(member)); });
    // Stored dates sort as the packed numbers do: by date, then by time.
    std::stable_sort(
        members.begin(), members.end(),
        [](const ListedMember& a, const ListedMember& b) { return a.expiry < b.expiry; });
    if (err == 0) {
      if (csv) {
        Emit(listing, CsvHeading());
        for (const ListedMember& member : members) Emit(listing, CsvLine(member));
      } else {
        Emit(listing, FormatTable(members));
      }
    }
  } else if (csv) {
    Emit(listing, CsvHeading());
    err = Pass(file, listing, UINT64_MAX, &records, &part_bytes,
               [&](const ListedMember& member) { Emit(listing, CsvLine(member)); });
  } else {
    TableWidths widths;
    err = Pass(file, listing, UINT64_MAX, &records, &part_bytes,
               [&](const ListedMember& member) { Widen(&widths, member); });
    if (err == 0) {
      Emit(listing, TableHeading(widths));
      uint64_t again = 0;
      uint32_t again_part_bytes = 0;
      err = Pass(file, listing, records, &again, &again_part_bytes,
                 [&](const ListedMember& member) { Emit(listing, TableLine(member, widths)); });
    }
  }
  if (err != 0) return FileError(name, "cannot read", err);
  platform::Close(file);
  Flush(listing);
  if (listing.no_reader) return kExitSuccess;
  if (listing.output_error != 0)
    return FileError("standard output", "cannot write", listing.output_error);
  TellPartRecord(name, records, part_bytes);
  return kExitSuccess;
}

}  // namespace lkusers
