// SPDX-License-Identifier: MIT
// Fuzz target: any 315 bytes as the record in hand, any settings and any date of the clock's
// range. Deciding and applying change only the level, the lapse block and the end date, each
// only as the decision names it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "input/member_record.h"
#include "input/settings.h"
#include "rules/calendar.h"
#include "rules/member_decisions.h"

namespace {

int16_t TakeNumber(const uint8_t*& data, size_t& size) {
  if (size < 2) return 0;
  int16_t value = static_cast<int16_t>(data[0] | (data[1] << 8));
  data += 2;
  size -= 2;
  return value;
}

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < input::kRecordSize + 4) return 0;
  input::MemberRecord record;
  std::memcpy(record.bytes.data(), data, input::kRecordSize);
  data += input::kRecordSize;
  size -= input::kRecordSize;
  // Dates the DOS clock gives: 1980 to 2107, months 1 to 12, days 1 to 31.
  const uint16_t date = static_cast<uint16_t>(data[0] | (data[1] << 8));
  const uint8_t clear = data[2];
  data += 4;
  size -= 4;
  platform::DateReading today{static_cast<uint16_t>(1980 + (date >> 9)),
                              static_cast<uint16_t>(((date >> 5) & 0x0F) % 12 + 1),
                              static_cast<uint16_t>((date & 0x1F) % 31 + 1)};
  input::RunSettings settings;
  settings.expired_level = TakeNumber(data, size);
  settings.free_level = TakeNumber(data, size);
  settings.free_days = TakeNumber(data, size);
  settings.warn_days = TakeNumber(data, size);
  for (int16_t& level : settings.exempt_levels) level = TakeNumber(data, size);
  settings.clear_on_expiry = (clear & 1) ? "TRUE" : (clear & 2) ? "true" : "TRUE ";

  const rules::Calendar calendar = rules::TakeToday(today);
  const input::MemberRecord before = record;
  const rules::MemberDecision decision = rules::DecideMember(record, settings, calendar);
  rules::ApplyToRecord(decision, record);

  const int16_t level = input::SecurityLevel(before);
  const uint32_t expiry = input::Expiry(before);
  for (size_t i = 0; i < input::kRecordSize; ++i) {
    const bool level_byte = i == 114 || i == 115;
    const bool block_byte = i >= 116 && i < 124;
    const bool expiry_byte = i >= 152 && i < 156;
    if (!level_byte && !block_byte && !expiry_byte) Check(record.bytes[i] == before.bytes[i]);
    if (block_byte) {
      Check(record.bytes[i] ==
            ((decision.lapse && settings.clear_on_expiry == "TRUE") ? 0 : before.bytes[i]));
    }
  }
  // The grant: only a member at the free level with no end date, and never an end date of 0.
  Check(decision.grant == (level == settings.free_level && expiry == 0));
  Check(input::Expiry(record) == (decision.grant ? decision.expiry : expiry));
  if (decision.grant) {
    Check(decision.expiry != 0);
    const rules::DateRecord end = rules::UnpackDateTime(decision.expiry);
    Check(end.month >= 1 && end.month <= 12);
  }
  // The lapse sets the lapsed level; nothing else moves the level.
  Check(input::SecurityLevel(record) == (decision.lapse ? settings.expired_level : level));
  if (decision.lapse) {
    Check(level != settings.expired_level && !rules::IsExempt(level, settings));
    Check(rules::ExpiryHasCome(input::Expiry(record), calendar));
  }
  // A warning changes nothing and never comes with a lapse.
  if (decision.warn) {
    Check(!decision.lapse && !rules::IsExempt(level, settings) && level > settings.expired_level);
    Check(decision.days_left <= settings.warn_days);
  }
  return 0;
}
