#include "rules/member_decisions.h"

#include "bulletins/member_notices.h"
#include "bulletins/run_report.h"
#include "run/status_screen.h"

namespace rules {
namespace {

// The whole stored value, case and blanks included: "true" or "TRUE " keep the block.
bool ClearsLapseBlock(const input::RunSettings& settings) {
  return settings.clear_on_expiry == "TRUE";
}

// The notices' base name. int16_t arithmetic, wrapping on purpose like the counters it comes
// from: the run refuses more than 32,767 records, so it stays positive in practice.
int16_t RecordNumber(const run::RunState& state) {
  return static_cast<int16_t>(state.record_index + 1);
}

// Steps of the grant and the lapse, each returning the first failed output at once.
run::Status GrantFree(input::MemberRecord& record, Visit& visit) {
  run::Status status = run::ShowFreeGiven(visit.state);
  if (!status.ok()) return status;
  status = bulletins::ReportFreeGrant(visit.report, visit.display_name, visit.settings.free_days);
  if (!status.ok()) return status;
  input::SetExpiry(record, GrantEndDate(visit.settings.free_days, visit.calendar));
  return run::Ok();
}

run::Status Lapse(input::MemberRecord& record, Visit& visit) {
  const input::RunSettings& settings = visit.settings;
  if (ClearsLapseBlock(settings)) input::ClearLapseBlock(record);
  run::Status status = run::ShowExpiredCount(visit.state);
  if (!status.ok()) return status;
  input::SetSecurityLevel(record, settings.expired_level);
  status = bulletins::ReportLapse(visit.report, visit.display_name, settings.expired_level);
  if (!status.ok()) return status;
  return bulletins::WriteExpiredNotice(RecordNumber(visit.state), input::Name(record), settings);
}

}  // namespace

bool IsExempt(int16_t level, const input::RunSettings& settings) {
  // Every slot counts; no value marks one as empty, so a slot of 0 exempts level 0.
  for (int16_t exempt : settings.exempt_levels) {
    if (level == exempt) return true;
  }
  return false;
}

run::Status VisitMember(input::MemberRecord& record, Visit& visit) {
  const input::RunSettings& settings = visit.settings;

  // The grant looks at neither the exempt levels nor the lapsed level.
  if (input::SecurityLevel(record) == settings.free_level && input::Expiry(record) == 0) {
    run::Status status = GrantFree(record, visit);
    if (!status.ok()) return status;
  }

  // The lapse tests the end date a grant has just set, so a grant dated today lapses at once.
  if (input::SecurityLevel(record) != settings.expired_level && input::Expiry(record) != 0 &&
      ExpiryHasCome(input::Expiry(record), visit.calendar) &&
      !IsExempt(input::SecurityLevel(record), settings)) {
    run::Status status = Lapse(record, visit);
    if (!status.ok()) return status;
  }

  // Every visit, whatever came before: this also leaves the end date in the working record,
  // where the warning notice finds the date it prints.
  const uint32_t expiry = input::Expiry(record);
  const int16_t days_left = ComputeDaysLeft(expiry, visit.calendar);

  // A lapsed member is never warned in the same visit: the level now equals the lapsed level,
  // and a warning needs one strictly above it.
  const int16_t level = input::SecurityLevel(record);
  if (expiry != 0 && days_left <= settings.warn_days && !IsExempt(level, settings) &&
      level > settings.expired_level) {
    return bulletins::WriteWarningNotice(RecordNumber(visit.state), input::Name(record),
                                         visit.calendar.working, days_left, settings);
  }
  return run::Ok();
}

}  // namespace rules
