// SPDX-License-Identifier: MIT
#include "lkusers/member_history.h"

#include <algorithm>
#include <vector>

#include "lkusers/change_member.h"
#include "lkusers/exit_status.h"
#include "lkusers/member_match.h"
#include "lkusers/member_target.h"
#include "lkusers/messages.h"
#include "lkusers/shown_text.h"
#include "lkusers/whole_number.h"
#include "platform/board_lock.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/process.h"
#include "rules/calendar.h"

namespace lkusers {
namespace {

// Tells what the board's nights did to one member by comparing the copies of its record from
// before and after each night. ShowMemberHistory finds the member's record number, has
// ReadBoardNights gather the nights for it, and prints the words NightChangeWords makes of each
// pair of copies. FindLevelBeforeLapse searches such nights from the back, so both depend on the
// list running from oldest to newest.
std::string EndWords(uint32_t expiry) { return expiry == 0 ? "none" : rules::DateText(expiry); }

bool BlockClear(const input::MemberRecord& record) {
  const auto begin = record.bytes.begin() + input::MemberRecord::kLapseBlockOffset;
  return std::all_of(begin, begin + input::MemberRecord::kLapseBlockSize,
                     [](uint8_t byte) { return byte == 0; });
}

// Compares the raw bytes of the block, so any difference in it counts, whatever field it falls in.
bool SameBlock(const input::MemberRecord& a, const input::MemberRecord& b) {
  const auto offset = input::MemberRecord::kLapseBlockOffset;
  return std::equal(a.bytes.begin() + offset,
                    a.bytes.begin() + offset + input::MemberRecord::kLapseBlockSize,
                    b.bytes.begin() + offset);
}

std::string Joined(const std::vector<std::string>& parts, const std::string& between) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : between) + part;
  return text;
}

}  // namespace

std::string NightChangeWords(const input::MemberRecord& before, const input::MemberRecord& after) {
  // A run changes the end date only to grant one, and the level only to lapse a member.
  std::vector<std::string> what;
  // The kinds of change go before the colon and the field values after it. A night that moves the
  // end from 0 and the level from 50 to 10 reads "granted and lapsed: level 50 -> 10, end none ->
  // ...".
  std::vector<std::string> fields;
  const int16_t level_before = input::SecurityLevel(before);
  const int16_t level_after = input::SecurityLevel(after);
  const uint32_t end_before = input::Expiry(before);
  const uint32_t end_after = input::Expiry(after);
  if (end_before != end_after) {
    what.push_back(end_before == 0 ? "granted" : "end changed");
    fields.push_back("end " + EndWords(end_before) + " -> " + EndWords(end_after));
  }
  if (level_before != level_after) {
    what.push_back("lapsed");
    // Put at the front so that the level is read before the end date, although the end date is
    // compared first.
    fields.insert(fields.begin(),
                  "level " + std::to_string(level_before) + " -> " + std::to_string(level_after));
  }
  if (!SameBlock(before, after)) {
    // The block is named as a change of its own only when neither end nor level moved; otherwise
    // it just adds to the fields.
    if (what.empty()) what.push_back("changed");
    fields.push_back(BlockClear(after) ? "lapse block cleared" : "lapse block changed");
  }
  if (fields.empty()) return "";
  return Joined(what, " and ") + ": " + Joined(fields, ", ");
}

std::optional<LevelBeforeLapse> FindLevelBeforeLapse(const BoardNights& nights, int16_t lapsed) {
  for (auto night = nights.nights.rbegin(); night != nights.nights.rend(); ++night) {
    // An undone night no longer stands, so the search goes on to an older one.
    if (night->undone) continue;
    const std::optional<input::MemberRecord>& before = night->before;
    const std::optional<input::MemberRecord>& after = night->after;
    if (!before || !after) continue;
    // Both tests are needed: a member already at the lapsed level before the night did not lapse
    // in it. With `lapsed` 10 and nights of 50 -> 10 and then 10 -> 10, the newer is passed by and
    // 50 is returned.
    if (input::SecurityLevel(*after) == lapsed && input::SecurityLevel(*before) != lapsed) {
      return LevelBeforeLapse{input::SecurityLevel(*before), night->date};
    }
  }
  return std::nullopt;
}

int ShowMemberHistory(std::string_view file_name, std::string_view member) {
  const std::string shown_file = Shown(file_name);
  std::string folded_name;
  if (int status = FoldMember(member, &folded_name); status != kExitSuccess) return status;
  // Read as a dry run reads: shared, so that no change is met half way.
  OpenMember opened;
  if (int status = OpenTheMember(file_name, shown_file, member, folded_name, true, &opened);
      status != kExitSuccess) {
    return status;
  }
  // A reference into `opened`, which must therefore live as long as the target is used.
  const Found& target = opened.target;
  const BoardNights nights = ReadBoardNights(file_name, target.number);
  if (!nights.trouble.empty()) {
    Complain(nights.trouble);
    return kExitFailure;
  }
  for (const PassedOverNight& passed : nights.passed_over) {
    Complain(Shown(nights.backups) + "/" + passed.name + ": " + passed.why + "; passed over");
  }
  // Gathered without a heading first, because whether any line came out decides between the
  // heading and the "no night" sentence.
  std::string lines;
  for (const BoardNight& night : nights.nights) {
    if (!night.before || !night.after) continue;
    const std::string words = NightChangeWords(*night.before, *night.after);
    if (words.empty()) continue;
    lines += night.date + "  " + words;
    // Undone nights are still listed, marked as such, unlike in FindLevelBeforeLapse.
    if (night.undone) lines += "; undone" + (night.undone_at.empty() ? "" : " " + night.undone_at);
    lines += "\n";
  }
  if (lines.empty()) {
    // Counts all nights read, including those skipped above for lacking a copy or changing
    // nothing.
    const size_t count = nights.nights.size();
    lines = MemberLabel(target) + ": no night of the board's changed it (" +
            (count == 0 ? std::string("no") : std::to_string(count)) + " night" +
            (count == 1 ? "" : "s") + " of the job's in " + Shown(nights.backups) + ")\n";
  } else {
    lines = MemberLabel(target) + ", as the board's nights changed it:\n" + lines;
  }
  if (uint16_t err = platform::WriteStandardOutput(lines); err != 0) {
    return FileError("standard output", "cannot write", err);
  }
  return kExitSuccess;
}

}  // namespace lkusers
