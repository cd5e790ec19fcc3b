// SPDX-License-Identifier: MIT
#include "rules/member_decisions.h"

namespace rules {
namespace {

// The whole stored value, case and blanks included: "true" or "TRUE " keep the block.
bool ClearsLapseBlock(const input::RunSettings& settings) {
  return settings.clear_on_expiry == "TRUE";
}

}  // namespace

bool IsExempt(int16_t level, const input::RunSettings& settings) {
  // Every slot counts; no value marks one as empty, so a slot of 0 exempts level 0.
  for (int16_t exempt : settings.exempt_levels) {
    if (level == exempt) return true;
  }
  return false;
}

MemberDecision DecideMember(const input::MemberRecord& record, const input::RunSettings& settings,
                            const Calendar& calendar) {
  MemberDecision d;
  d.level = input::SecurityLevel(record);
  d.expiry = input::Expiry(record);

  // The grant looks at neither the exempt levels nor the lapsed level.
  if (d.level == settings.free_level && d.expiry == 0) {
    d.grant = true;
    d.expiry = GrantEndDate(settings.free_days, calendar);
  }

  // The lapse tests the end date a grant has just set, so a grant dated today lapses at once.
  if (d.level != settings.expired_level && d.expiry != 0 && ExpiryHasCome(d.expiry, calendar) &&
      !IsExempt(d.level, settings)) {
    d.lapse = true;
    d.clear_lapse_block = ClearsLapseBlock(settings);
    d.level = settings.expired_level;
  }

  // Every visit, whatever came before. A lapsed member is never warned in the same visit: the
  // level now equals the lapsed level, and a warning needs one strictly above it.
  d.days_left = ComputeDaysLeft(d.expiry, calendar);
  d.warn = d.expiry != 0 && d.days_left <= settings.warn_days && !IsExempt(d.level, settings) &&
           d.level > settings.expired_level;
  return d;
}

void ApplyToRecord(const MemberDecision& decision, input::MemberRecord& record) {
  if (decision.grant) input::SetExpiry(record, decision.expiry);
  if (decision.lapse) {
    if (decision.clear_lapse_block) input::ClearLapseBlock(record);
    input::SetSecurityLevel(record, decision.level);
  }
}

}  // namespace rules
