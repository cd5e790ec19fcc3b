// SPDX-License-Identifier: MIT
#include "run/lapse_guard.h"

#include <vector>

#include "input/digits.h"
#include "input/member_file.h"
#include "rules/member_decisions.h"
#include "run/record_pieces.h"

namespace run {
namespace {

// Digits only, at most `max`; false for an empty text, a sign or any other byte.
bool ReadWhole(std::string_view text, int32_t max, int32_t* value) {
  uint64_t n = 0;
  // The length is tested first, so padding counts too: "000050" reads as 50, but "0000050" is
  // refused for its seven characters.
  if (text.size() > 6 || !input::ReadDigits(text, 10, static_cast<uint64_t>(max), &n)) {
    return false;
  }
  *value = static_cast<int32_t>(n);
  return true;
}

}  // namespace

bool ParseLapseLimit(std::string_view text, LapseLimit* limit) {
  // Filled apart from `*limit`, so that a text refused halfway leaves the caller's limit as it
  // was.
  LapseLimit read;
  read.set = true;
  // Splits at the first comma: "10%,10" puts 10 in or_count and leaves "10%" to be read below. In
  // "10%,10,5" the second part is "10,5", which ReadWhole refuses for its comma.
  if (const size_t comma = text.find(','); comma != std::string_view::npos) {
    if (!ReadWhole(text.substr(comma + 1), 32767, &read.or_count)) return false;
    text = text.substr(0, comma);
    // Only a share may have a count beside it, so "50,10" ends here.
    if (text.empty() || text.back() != '%') return false;
  }
  read.share = !text.empty() && text.back() == '%';
  if (read.share) text.remove_suffix(1);
  // A lone "%" is empty by now, and ReadWhole refuses it. A share may reach 100, a count 32,767.
  if (!ReadWhole(text, read.share ? 100 : 32767, &read.value)) return false;
  *limit = read;
  return true;
}

std::string LimitText(const LapseLimit& limit) {
  std::string text = std::to_string(limit.value);
  if (limit.share) text += '%';
  if (limit.or_count >= 0) {
    text += ',';
    text += std::to_string(limit.or_count);
  }
  return text;
}

bool WithinLimit(const LapseLimit& limit, int32_t lapses, int32_t records) {
  if (!limit.share) return lapses <= limit.value;
  // With "10%,10" on 40 records, 10 lapses pass here although the share allows only 4; 11 go on to
  // the share, where 1,100 is more than 400, and are refused.
  if (limit.or_count >= 0 && lapses <= limit.or_count) return true;
  // In whole numbers: lapses / records <= value / 100.
  return int64_t{lapses} * 100 <= int64_t{limit.value} * records;
}

base::Status CountLapses(platform::File& members, int16_t record_count,
                         const input::RunSettings& settings, const rules::Calendar& calendar,
                         int32_t* lapses) {
  std::vector<input::MemberRecord> piece;
  int32_t count = 0;
  for (int16_t next = 0; next < record_count;) {
    // `*lapses` is set only after the last piece, so a failed read leaves it untouched and no
    // partial count gets out.
    base::Status status = ReadNextPiece(members, record_count, &next, &piece);
    if (!status.ok()) return status;
    for (const input::MemberRecord& record : piece) {
      // The decision is counted but not applied, so the records stay as read and the run can
      // decide them afresh.
      count += rules::DecideMember(record, settings, calendar).lapse;
    }
  }
  *lapses = count;
  return base::Ok();
}

std::string LapseCountWords(const LapseLimit& limit, int32_t lapses, int32_t records) {
  return base::GroupedDecimal(lapses) + " of " + base::Counted(records, "record") +
         " would lapse, " + (WithinLimit(limit, lapses, records) ? "within" : "more than") +
         " --max-lapses " + LimitText(limit);
}

std::string RefusalWords(const LapseLimit& limit, int32_t lapses, int32_t records) {
  return "refused: " + LapseCountWords(limit, lapses, records) +
         "; nothing was written; lapsekeeper --dry-run lists them";
}

base::Status GuardAgainstMassLapse(platform::File& members, const input::RunSettings& settings,
                                   const rules::Calendar& calendar, const LapseLimit& limit,
                                   LapseCount* count, std::string* refusal) {
  base::Status status = input::CountRecords(members, &count->records);
  if (!status.ok()) return status;
  status = CountLapses(members, count->records, settings, calendar, &count->lapses);
  if (!status.ok()) return status;
  // `*count` is filled by now whichever way the guard ends, so the caller has both numbers after a
  // refusal too.
  if (WithinLimit(limit, count->lapses, count->records)) return base::Ok();
  *refusal = RefusalWords(limit, count->lapses, count->records);
  return base::Status::Refused();
}

}  // namespace run
