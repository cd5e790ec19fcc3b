// SPDX-License-Identifier: MIT
// The subscription rules for one member record: the free grant, the lapse and the warning, decided
// in that order. Deciding touches no file and no screen; the run acts on the decision, and a
// preview can show it without acting.
#pragma once

#include <cstdint>

#include "input/member_record.h"
#include "input/settings.h"
#include "rules/calendar.h"

namespace rules {

// What happens to one member in a visit.
struct MemberDecision {
  bool grant = false;              // a free subscription ends on `expiry`
  bool lapse = false;              // the level becomes `level`, the lapsed level
  bool clear_lapse_block = false;  // with the lapse: its 8-byte block becomes 0
  bool warn = false;               // the warning notice, with `days_left` and `expiry`
  int16_t level = 0;               // the security level after the visit
  uint32_t expiry = 0;             // the end date after the visit: granted, or as stored
  int16_t days_left = 0;           // from `expiry`, worked out on every visit
};

// True when `level` equals any of the five exempt levels.
bool IsExempt(int16_t level, const input::RunSettings& settings);

// Decides the visit of `record` (the record in hand as read).
MemberDecision DecideMember(const input::MemberRecord& record, const input::RunSettings& settings,
                            const Calendar& calendar);

// Makes the decision's changes to the record in hand: the end date, the level, the lapse block.
void ApplyToRecord(const MemberDecision& decision, input::MemberRecord& record);

}  // namespace rules
