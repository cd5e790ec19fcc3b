// SPDX-License-Identifier: MIT
// Member notices: for each lapse or warning, an ANSI ".CLR" and a plain ".BBS" file addressed to
// the member by name, named OutputDir + RecordNumber. The .CLR file is written and closed before
// the .BBS file is created.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/status.h"
#include "base/steps.h"
#include "input/settings.h"
#include "platform/file.h"
#include "rules/calendar.h"

namespace bulletins {

// Where making the notices fails: the expired notice's unit, then the warning notice's; .CLR,
// then .BBS. A notice's text goes to the disk when it is closed, so its writing has no step of
// its own (steps 0002 and 0004 of either unit are not used).
constexpr uint16_t kExpiredNoticeUnit = 0x0006;
constexpr uint16_t kWarningNoticeUnit = 0x0007;
constexpr base::Where kExpiredClrCreate = base::At(kExpiredNoticeUnit, 0x0001);
constexpr base::Where kExpiredBbsCreate = base::At(kExpiredNoticeUnit, 0x0003);
constexpr base::Where kWarningClrCreate = base::At(kWarningNoticeUnit, 0x0001);
constexpr base::Where kWarningBbsCreate = base::At(kWarningNoticeUnit, 0x0003);

// What the steps above do, one row each.
std::span<const base::Step> NoticeSteps();

base::Status WriteExpiredNotice(platform::Disk& disk, int16_t record_number, std::string_view name,
                                const input::RunSettings& settings);

// `expiry` holds the month, day and year of the member's end date as ComputeDaysLeft unpacked
// them.
base::Status WriteWarningNotice(platform::Disk& disk, int16_t record_number, std::string_view name,
                                const rules::DateRecord& expiry, int16_t days_left,
                                const input::RunSettings& settings);

}  // namespace bulletins
