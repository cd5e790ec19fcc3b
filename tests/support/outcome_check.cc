// SPDX-License-Identifier: MIT
#include "support/outcome_check.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace testing_support {
namespace {

constexpr size_t kRecord = input::kRecordSize;
// Shorter than one record, so the division in CheckMembers leaves it out of the record count and
// it is compared on its own.
const char kTail[] = "a partial record: never read, never written";

std::string Number(size_t n) { return std::to_string(n); }

// The record number a notice's name gives, or 0 for any other name.
size_t NoticeRecord(const std::string& name) {
  const size_t dot = name.find('.');
  // A name that starts with its dot has no digits, and std::stoul below would throw on the empty
  // text.
  if (dot == 0 || dot == std::string::npos) return 0;
  // The extension runs from the first dot: "12.CLR" gives 12, but "1.2.CLR" has the extension
  // ".2.CLR" and gives 0.
  const std::string ext = name.substr(dot);
  if (ext != ".CLR" && ext != ".BBS") return 0;
  if (name.substr(0, dot).find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoul(name.substr(0, dot));
}

}  // namespace

Bytes BusyBoard(size_t records) {
  struct Kind {
    int16_t level;
    uint32_t expiry;
  };
  const Kind kinds[] = {
      {20, 0},                         // granted
      {60, PackedDate(2026, 12, 1)},   // lapses
      {60, PackedDate(2026, 12, 25)},  // warned
      {100, PackedDate(2026, 1, 1)},   // exempt
      {10, PackedDate(2026, 1, 1)},    // lapsed before
      {5, PackedDate(2026, 12, 22)},   // lapses today
      {60, PackedDate(2027, 6, 1)},    // untouched
  };
  std::vector<input::MemberRecord> members;
  for (size_t i = 0; i < records; ++i) {
    const Kind& kind = kinds[i % std::size(kinds)];
    input::MemberRecord record = MakeMember("Member " + Number(i + 1), kind.level, kind.expiry);
    // A byte of its own in every record, so that a record written at another's place shows.
    record.bytes[300] = static_cast<uint8_t>(i);
    // The index is split over two bytes: index 300 stores 44 and then 1. The pair repeats only
    // after 65536 records.
    record.bytes[301] = static_cast<uint8_t>(i >> 8);
    members.push_back(record);
  }
  return MemberFileBytes(members) + kTail;
}

FinishedRun TakeFinishedRun(const Bytes& original, const Bytes& processed,
                            std::map<std::string, Bytes> made, const std::string& report) {
  FinishedRun run{original, processed, std::move(made), {}};
  for (const auto& [name, bytes] : run.made) {
    if (name != report) run.notices.push_back(name);
  }
  // The map yields names in text order, where "10.CLR" comes before "2.CLR", so they are sorted by
  // number. Within one record only .CLR against .BBS compares as less, which keeps the ordering
  // strict for equal names.
  std::sort(run.notices.begin(), run.notices.end(), [](const std::string& a, const std::string& b) {
    const size_t ra = NoticeRecord(a), rb = NoticeRecord(b);
    if (ra != rb) return ra < rb;
    return a.substr(a.find('.')) == ".CLR" && b.substr(b.find('.')) == ".BBS";
  });
  return run;
}

// Returns before setting `*in_hand` when the length or the tail is wrong, so a caller may use it
// only after an empty result.
std::string CheckMembers(const FinishedRun& run, const Bytes& now, bool prefix_allowed,
                         size_t* in_hand) {
  if (now.size() != run.original.size()) {
    return "the member file is " + Number(now.size()) + " bytes, not " +
           Number(run.original.size());
  }
  const size_t count = run.original.size() / kRecord;
  const size_t whole = count * kRecord;
  if (now.compare(whole, Bytes::npos, run.original, whole) != 0) return "the tail changed";
  auto record = [](const Bytes& file, size_t i) { return file.substr(i * kRecord, kRecord); };
  // An unchanged record equals its processed form too, so k runs on past it: if the run stopped at
  // index 3 and records 3 and 4 need no change, k becomes at least 5.
  size_t k = 0;
  while (k < count && record(now, k) == record(run.processed, k)) ++k;
  *in_hand = k;
  if (k == count) return "";
  const Bytes got = record(now, k), was = record(run.original, k), to = record(run.processed, k);
  if (got != was) {
    // The search above stopped because this record differs from its processed form, so a differing
    // byte exists and the loop ends inside the record. From p on, the bytes must be those first
    // read.
    size_t p = 0;
    while (got[p] == to[p]) ++p;
    if (!prefix_allowed || got.compare(p, Bytes::npos, was, p) != 0) {
      return "record " + Number(k) + " is neither as read nor processed (" + Number(p) +
             " bytes processed)";
    }
  }
  for (size_t i = k + 1; i < count; ++i) {
    if (record(now, i) != record(run.original, i)) {
      return "record " + Number(i) + ", after the one in hand (" + Number(k) + "), changed";
    }
  }
  return "";
}

std::string CheckMadeFiles(const FinishedRun& run, const std::map<std::string, Bytes>& made,
                           size_t in_hand, const std::string& report) {
  for (const auto& [name, bytes] : made) {
    if (run.made.count(name) == 0) return "the run made " + name;
  }
  // The loop above has shown that run.made holds every name in `made`, so at() finds the report. A
  // report not there at all passes.
  if (auto found = made.find(report);
      found != made.end() && !IsPrefix(found->second, run.made.at(report))) {
    return "the report is not a prefix of the finished run's";
  }
  size_t present = 0;
  while (present < run.notices.size() && made.count(run.notices[present]) != 0) ++present;
  // With 1.CLR, 1.BBS and 5.CLR expected but only 1.CLR and 5.CLR there, `present` is 1 and 5.CLR
  // is reported as out of turn.
  for (size_t i = present; i < run.notices.size(); ++i) {
    if (made.count(run.notices[i]) != 0) {
      return run.notices[i] + " is there but " + run.notices[present] + " before it is not";
    }
  }
  // A notice whose closing failed leaves the failure pending: its twin is still created, but
  // nothing is written to it.
  size_t cut_at = present == 0 ? 0 : present - 1;
  // Notices before cut_at must be whole. With four present, the last two being 5.CLR and an empty
  // 5.BBS, cut_at drops from 3 to 2 and both may be cut short.
  if (present >= 2 && made.at(run.notices[present - 1]).empty() &&
      NoticeRecord(run.notices[present - 1]) == NoticeRecord(run.notices[present - 2])) {
    cut_at = present - 2;
  }
  for (size_t i = 0; i < present; ++i) {
    const Bytes& got = made.at(run.notices[i]);
    const Bytes& whole = run.made.at(run.notices[i]);
    if (i < cut_at ? got != whole : !IsPrefix(got, whole)) {
      return run.notices[i] + " is not as the finished run wrote it";
    }
  }
  // A changed record before the one in hand was written back, and so were the notices of every
  // record up to it closed.
  size_t written = 0;
  // Goes backwards to the last record that the run changes, since an unchanged one is no proof of
  // a write-back. With in_hand 6 and changes at indexes 1 and 4, `written` becomes 5.
  for (size_t j = in_hand; j > 0; --j) {
    if (run.original.compare((j - 1) * kRecord, kRecord, run.processed, (j - 1) * kRecord,
                             kRecord) != 0) {
      written = j;
      break;
    }
  }
  for (size_t i = 0; i < run.notices.size(); ++i) {
    // Notices count records from 1 and in_hand from 0, so 1.CLR has index 0. The notice of the
    // record in hand itself may be there, whole or not.
    const size_t index = NoticeRecord(run.notices[i]) - 1;
    if (i < present && index > in_hand) return run.notices[i] + " is of a record not yet read";
    if (index < written &&
        (i >= present || made.at(run.notices[i]) != run.made.at(run.notices[i]))) {
      return run.notices[i] + " is missing or cut short though its record was written back";
    }
  }
  return "";
}

std::string CheckReportLists(const FinishedRun& run, const Bytes& report, size_t in_hand) {
  // The header's eight lines, then the event lines; a line cut short at the kill does not count.
  constexpr size_t kHeaderLines = 8;
  size_t lines = 0;
  for (size_t at = report.find("\r\n"); at != Bytes::npos; at = report.find("\r\n", at + 2)) {
    ++lines;
  }
  // Both counts are unsigned, so a report cut off within its header must give 0 here instead of
  // wrapping round.
  const size_t events = lines > kHeaderLines ? lines - kHeaderLines : 0;
  size_t changed = 0;
  for (size_t j = 0; j < in_hand; ++j) {
    changed += run.original.compare(j * kRecord, kRecord, run.processed, j * kRecord, kRecord) != 0;
  }
  // Extra event lines pass. Eleven complete lines are three events, enough for three changed
  // records but not for four.
  if (events >= changed) return "";
  return "the report lists " + Number(events) + " events, but " + Number(changed) +
         " records before record " + Number(in_hand + 1) + " were written back changed";
}

int SoakFactor() {
  const char* soak = std::getenv("LAPSEKEEPER_SOAK");
  const int factor = soak == nullptr ? 1 : std::atoi(soak);
  // Text that is no number becomes 0 in atoi, so it counts as 1, as do zero and negative values.
  return factor < 1 ? 1 : factor;
}

}  // namespace testing_support
