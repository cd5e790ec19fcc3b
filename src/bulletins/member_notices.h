// SPDX-License-Identifier: MIT
// Member notices: for each lapse or warning, an ANSI ".CLR" and a plain ".BBS" file addressed to
// the member by name, named OutputDir + RecordNumber. The .CLR file is written and closed before
// the .BBS file is created.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/status.h"
#include "input/settings.h"
#include "platform/file.h"
#include "rules/calendar.h"

namespace bulletins {

base::Status WriteExpiredNotice(platform::Disk& disk, int16_t record_number, std::string_view name,
                                const input::RunSettings& settings);

// `expiry` holds the month, day and year of the member's end date as ComputeDaysLeft unpacked
// them.
base::Status WriteWarningNotice(platform::Disk& disk, int16_t record_number, std::string_view name,
                                const rules::DateRecord& expiry, int16_t days_left,
                                const input::RunSettings& settings);

}  // namespace bulletins
