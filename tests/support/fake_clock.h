// SPDX-License-Identifier: MIT
// A clock of the test's choosing, linked in place of the real one: a fixed date and a list of
// time-of-day readings handed out in turn (the last one repeats).
#pragma once

#include <vector>

#include "platform/clock.h"

namespace testing_support {

void SetFakeDate(platform::DateReading date);

// Sets the date from "YYYY-MM-DD", as a test variant's --date= gives it; false when malformed.
bool SetFakeDateFrom(const char* text);
void SetFakeTimes(std::vector<platform::TimeReading> readings);

}  // namespace testing_support
