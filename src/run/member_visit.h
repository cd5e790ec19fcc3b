// SPDX-License-Identifier: MIT
// One member's visit as the run makes it: the rules decide, then the visit acts on the decision
// in a fixed order: the counters raised and shown, the report lines, the record's changes, the
// notices.
#pragma once

#include "base/status.h"
#include "input/member_record.h"
#include "input/settings.h"
#include "platform/file.h"
#include "rules/calendar.h"
#include "run/preview.h"
#include "run/run_state.h"
#include "run/status_screen.h"

namespace run {

// What a visit works on besides the record in hand.
struct Visit {
  StatusScreen& screen;
  platform::Disk& disk;  // the run's disk, on which the notices are made
  const input::RunSettings& settings;
  const rules::Calendar& calendar;
  RunState& state;
  platform::File& report;
  PreviewLines* preview = nullptr;  // a preview's lines, which take the record's events
};

// Applies the rules to `record` (the record in hand, not yet written back) and makes the outputs
// of its events. Returns the first failed output; the record may then hold changes that the run
// will not write back.
base::Status VisitMember(input::MemberRecord& record, Visit& visit);
// The same as the run makes it for every record: true when every output went well, else
// `failed` holds the Status of the first that failed; a quiet record makes no Status.
bool VisitMember(input::MemberRecord& record, Visit& visit, base::Status* failed);

}  // namespace run
