// SPDX-License-Identifier: MIT
#include "run/member_visit.h"

#include "bulletins/member_notices.h"
#include "bulletins/run_report.h"
#include "rules/member_decisions.h"
#include "run/status_screen.h"

namespace run {
namespace {

// The notices' base name. int16_t arithmetic, wrapping on purpose like the counters it comes
// from: the run refuses more than 32,767 records, so it stays positive in practice.
int16_t RecordNumber(const RunState& state) { return static_cast<int16_t>(state.record_index + 1); }

}  // namespace

bool VisitMember(input::MemberRecord& record, Visit& visit, base::Status* failed) {
  const input::RunSettings& settings = visit.settings;
  const rules::MemberDecision decision = rules::DecideMember(record, settings, visit.calendar);
  RunState& state = visit.state;
  if (visit.preview != nullptr)
    PreviewEvents(*visit.preview, RecordNumber(state), record, decision);

  // The name as the report shows it, made only for a record with a line there.
  bulletins::DisplayNameText display_name;
  if (decision.grant || decision.lapse) {
    display_name = bulletins::MakeDisplayName(input::Name(record));
  }
  if (decision.grant) {
    ++state.free_given;
    *failed = ShowFreeGiven(visit.screen, state.free_given);
    if (!failed->ok()) return false;
    *failed = bulletins::ReportFreeGrant(visit.report, display_name.view(), settings.free_days);
    if (!failed->ok()) return false;
  }
  if (decision.lapse) {
    ++state.expired_count;
    *failed = ShowExpiredCount(visit.screen, state.expired_count);
    if (!failed->ok()) return false;
    *failed = bulletins::ReportLapse(visit.report, display_name.view(), settings.expired_level);
    if (!failed->ok()) return false;
  }
  if (decision.grant || decision.lapse) {
    // A changed record's lines reach the report file before the record can be written back, so
    // that a run killed at any moment leaves no change in the member file that the report does
    // not list. A quiet record has no line, so no step of the report to fail at.
    if (!base::ErrorTest(platform::Flush(visit.report),
                         decision.lapse ? bulletins::kReportLapse : bulletins::kReportFreeGrant,
                         visit.report, failed)) {
      return false;
    }
  }
  rules::ApplyToRecord(decision, record);
  if (decision.lapse) {
    *failed = bulletins::WriteExpiredNotice(visit.disk, RecordNumber(state), input::Name(record),
                                            settings);
    return failed->ok();
  }
  if (decision.warn) {
    ++state.warned_count;
    *failed = bulletins::WriteWarningNotice(visit.disk, RecordNumber(state), input::Name(record),
                                            rules::UnpackDateTime(decision.expiry),
                                            decision.days_left, settings);
    return failed->ok();
  }
  return true;
}

base::Status VisitMember(input::MemberRecord& record, Visit& visit) {
  base::Status failed;
  VisitMember(record, visit, &failed);
  return failed;
}

}  // namespace run
