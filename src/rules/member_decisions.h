// The subscription rules applied to each member record: the free grant, the lapse and the
// warning, in that order, with the outputs of each event.
#pragma once

#include <string_view>

#include "input/member_record.h"
#include "input/settings.h"
#include "platform/file.h"
#include "rules/calendar.h"
#include "run/failure.h"
#include "run/run_state.h"

namespace rules {

// What a visit works on besides the record in hand.
struct Visit {
  const input::RunSettings& settings;
  Calendar& calendar;
  run::RunState& state;
  platform::File& report;
  std::string_view display_name;
};

// True when `level` equals any of the five exempt levels.
bool IsExempt(int16_t level, const input::RunSettings& settings);

// Applies the rules to `record` (the record in hand, not yet written back). Fails when one of
// the event's outputs fails.
run::Status VisitMember(input::MemberRecord& record, Visit& visit);

}  // namespace rules
