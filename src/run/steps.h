// SPDX-License-Identifier: MIT
// The table of every step a run can fail at, gathered from the rooms that make them (the screen,
// the settings, the member file, its pieces, the report, the notices): what the closing log line
// says of a failed step, and what lapsekeeper(1)'s list of locations holds.
#pragma once

#include <span>
#include <string_view>

#include "base/steps.h"
#include "platform/file.h"

namespace run {

// Every step, in the order of their locations.
std::span<const base::Step> Steps();

// The row of `where`, or nullptr for a location no step has.
const base::Step* StepAt(base::Where where);

// The file role in words: "the member file", "the run report", "the expired notice".
std::string_view RoleWords(platform::FileRole role);

}  // namespace run
