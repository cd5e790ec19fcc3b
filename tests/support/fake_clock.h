// A clock of the test's choosing, linked in place of the real one: a fixed date and a list of
// time-of-day readings handed out in turn (the last one repeats).
#pragma once

#include <vector>

#include "platform/clock.h"

namespace testing_support {

void SetFakeDate(platform::DateReading date);
void SetFakeTimes(std::vector<platform::TimeReading> readings);

}  // namespace testing_support
